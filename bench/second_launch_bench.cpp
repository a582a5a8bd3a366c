// bench-libs: brindlow_common brindlow_test_support
// What a second launch costs the user while the application runs: the
// launch claims the name on the session bus before it builds anything
// heavy, hands its arguments to the running instance and ends. Measured
// beside a bare `--help` of the same program in the same run (the floor:
// loading the program and its libraries), as "ratio_to_read". Needs the
// display, sound server and bus of scripts/test-env.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "support/build_paths.h"
#include "support/launched_program.h"
#include "support/scratch.h"

namespace {

using namespace brindlow;

void BM_forwarded_launch_beside_help(benchmark::State& state) {
  if (!std::getenv("BRINDLOW_TEST_DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    state.SkipWithError("needs the display and session bus of scripts/test-env");
    return;
  }
  const auto home = bench::make_scratch_dir("second-launch");
  {
    bench::LaunchedProgram first(BRINDLOW_EXECUTABLE, home);
    if (!first.wait_for_output("Frontend reported ready", std::chrono::seconds(60))) {
      state.SkipWithError("the first instance did not start");
      return;
    }
    bool failed = false;
    // A bare launch is forwarded and brings the main window forward.
    bench::measure_beside_reference(
        state,
        [&] {
          if (bench::run_to_end_seconds({BRINDLOW_EXECUTABLE}, home) < 0) failed = true;
        },
        [&] { return bench::run_to_end_seconds({BRINDLOW_EXECUTABLE, "--help"}, home); });
    if (failed) state.SkipWithError("a forwarded launch failed");
  }
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_forwarded_launch_beside_help)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
