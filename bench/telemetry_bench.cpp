// bench-libs: brindlow_text brindlow_diagnostics brindlow_stores
// One telemetry record serialised, written and flushed to the operating
// system, as the chunk worker pays for it on every chunk.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "observability/telemetry.h"
#include "support/scratch.h"

namespace {

// Each call makes a new folder, so the two benchmarks, and repeated calls of one, do not write
// into the same place.
std::filesystem::path make_temp_dir() { return brindlow::bench::make_scratch_dir("telemetry-bench"); }

void BM_TelemetryChunkResultRecord(benchmark::State& state) {
  const auto dir = make_temp_dir();
  {
    // The inner block ends the telemetry object's life before its folder is removed below.
    auto telemetry = brindlow::observability::TranscriptionTelemetry::open(dir);
    if (!telemetry->is_open()) {
      state.SkipWithError("telemetry file could not be opened");
      return;
    }
    std::uint64_t chunk = 0;
    for (auto _ : state) {
      // The timestamp is a constant, so no clock read here adds to the measured time; only the
      // chunk index changes, 0, 1, 2 and so on, from one record to the next.
      telemetry->log_chunk_result(1'760'000'000'000, {.chunk_idx = chunk++, .latency_ms = 412,
                                                      .chunk_samples = 160'000, .cutoff_secs = 9.87f,
                                                      .words_in = 23, .words_out = 21});
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TelemetryChunkResultRecord);

void BM_TelemetryTextTransformRecord(benchmark::State& state) {
  const auto dir = make_temp_dir();
  {
    auto telemetry = brindlow::observability::TranscriptionTelemetry::open(dir);
    // Both texts are built before the loop, so their allocation is not timed. No filler removal
    // runs here: the result is written out by hand, without the two "euh".
    const std::string before = "euh alors je pense que nous devrions euh commencer la réunion maintenant";
    const std::string after = "Alors je pense que nous devrions commencer la réunion maintenant.";
    for (auto _ : state) telemetry->log_text_transform(1'760'000'000'000, "filler_removal", before, after);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TelemetryTextTransformRecord);

}  // namespace
