// bench-libs: brindlow::gtk3 brindlow::webkit2gtk brindlow_test_support
// From exec to the main window shown with its page: the built program as a
// user starts it (a home of its own, settled by one unmeasured first run),
// up to its line "Frontend reported ready" (the page has loaded, run and
// reported, and the window is being shown). Beside it, in the same run, the
// floor: a plain GTK window with a WebKit view, shown at once, loading an
// empty page, from exec to the end of that load; this program itself,
// started again as that window. The floor draws on the processor as the
// program's pages do ("ratio_to_plain_window", goal: within 2x); the same
// window with the engine's default drawing, whose GL set-up is slow on a
// display without a GPU, is reported beside it for comparison only. Needs
// the display, sound server and bus of scripts/test-env.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/build_paths.h"
#include "support/launched_program.h"
#include "support/plain_window.h"
#include "support/scratch.h"

namespace {

using namespace brindlow;

constexpr const char* PLAIN_WINDOW_VARIABLE = "BRINDLOW_BENCH_PLAIN_WINDOW";

const bool PLAIN_WINDOW_STARTED = [] {
  if (const char* drawing = std::getenv(PLAIN_WINDOW_VARIABLE)) {
    bench::run_plain_window(bench::AfterLoad::End, drawing);
  }
  return false;
}();

// Seconds from exec to the plain window's loaded page; negative on failure.
double plain_window_seconds(bench::Drawing drawing) {
  bench::PlainWindow window(PLAIN_WINDOW_VARIABLE, drawing);
  return window.loaded();
}

void BM_start_to_shown_window_beside_plain_window(benchmark::State& state) {
  if (!std::getenv("BRINDLOW_TEST_DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    state.SkipWithError("needs the display and session bus of scripts/test-env");
    return;
  }
  const auto home = bench::make_scratch_dir("startup");
  {
    // The first run makes the settings, the history and the keyring items;
    // the measured ones start as a user's every later launch does.
    bench::LaunchedProgram first(BRINDLOW_EXECUTABLE, home);
    if (!first.wait_for_output("Frontend reported ready", std::chrono::seconds(60))) {
      state.SkipWithError("the first run did not show its window");
      return;
    }
  }
  bool failed = false;
  double program_seconds = 0;
  double plain_seconds = 0;
  double plain_default_seconds = 0;
  for (auto _ : state) {
    double elapsed = 0;
    {
      const auto start = std::chrono::steady_clock::now();
      bench::LaunchedProgram program(BRINDLOW_EXECUTABLE, home);
      if (!program.wait_for_output("Frontend reported ready", std::chrono::seconds(60))) failed = true;
      elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // Its end (SIGTERM and the wait for it) is not part of the start.
    }
    state.SetIterationTime(elapsed);
    program_seconds += elapsed;
    const double plain = plain_window_seconds(bench::Drawing::Processor);
    const double plain_default = plain_window_seconds(bench::Drawing::EngineDefault);
    if (plain < 0 || plain_default < 0) failed = true;
    plain_seconds += plain;
    plain_default_seconds += plain_default;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["plain_window_ms"] = 1000.0 * plain_seconds / n;
  state.counters["ratio_to_plain_window"] = plain_seconds > 0 ? program_seconds / plain_seconds : 0;
  state.counters["plain_window_engine_default_ms"] = 1000.0 * plain_default_seconds / n;
  state.counters["ratio_to_plain_window_engine_default"] =
      plain_default_seconds > 0 ? program_seconds / plain_default_seconds : 0;
  if (failed) state.SkipWithError("a launch did not reach its window");
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_start_to_shown_window_beside_plain_window)
    ->Iterations(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
