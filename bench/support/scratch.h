#pragma once
// What several benchmarks share: a scratch folder of their own, and timing
// a body beside a reference measured right after it in the same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace brindlow::bench {

// A new empty folder under the temporary folder, "brindlow-<tag>-XXXXXX";
// the benchmark ends when none can be made.
inline std::filesystem::path make_scratch_dir(const char* tag) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string("brindlow-") + tag + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

// Times `body` each iteration (manual time) and, outside the timing, the
// reference right after it, so both see the same cache and load; reports
// body over reference as the counter `ratio_name`. `reference` answers its
// own duration in seconds.
template <class Body, class Reference>
void measure_beside_reference(benchmark::State& state, Body body, Reference reference,
                              const char* ratio_name = "ratio_to_read") {
  double body_seconds = 0;
  double reference_seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    body();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    body_seconds += elapsed;
    state.PauseTiming();
    reference_seconds += reference();
    state.ResumeTiming();
  }
  state.counters[ratio_name] = reference_seconds > 0 ? body_seconds / reference_seconds : 0;
}

}  // namespace brindlow::bench
