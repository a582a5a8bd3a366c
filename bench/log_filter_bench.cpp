// bench-libs: brindlow_common
// The console filter runs for every record of every thread.
#include <benchmark/benchmark.h>

#include "common/log_filter.h"

namespace {

using brindlow::logging::Level;

// The filter is parsed once before the loop, so parsing isn't timed. Each iteration makes two
// decisions: one target lies under the managers directive, the other under neither named
// directive, which leaves only the bare warn.
void BM_console_filter_decision(benchmark::State& state) {
  auto filter = brindlow::logging::console_filter_from_env(
      std::string("warn,brindlow_app_lib::managers=trace,brindlow_app_lib::actions=info"));
  for (auto _ : state) {
    benchmark::DoNotOptimize(filter.accepts("brindlow_app_lib::managers::audio", Level::Debug));
    benchmark::DoNotOptimize(filter.accepts("brindlow_app_lib::settings::persistence", Level::Info));
  }
}
BENCHMARK(BM_console_filter_decision);

// One decision per iteration, so this figure stands against two in BM_console_filter_decision.
void BM_file_filter_decision(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(brindlow::logging::file_accepts(Level::Debug));
}
BENCHMARK(BM_file_filter_decision);

}  // namespace
