// bench-libs: brindlow_settings brindlow_security brindlow_os
// One settings read of a stored default record with the in-memory secret
// store: digest read and comparison, reading the record, the seven
// normalisers and the key hydration. Nothing is written (the record already
// conforms). Target: p50 below 200 µs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "common/clock.h"
#include "os/fake/memory_secret_store.h"
#include "settings/persistence.h"

namespace {

using namespace brindlow;

class StaticSystemInfo final : public os::SystemInfo {
 public:
  std::vector<std::string> processor_brands() const override { return {"Bench CPU"}; }
  std::uint64_t total_memory_bytes() const override { return 16ull << 30; }
  std::optional<std::int64_t> processors_online() const override { return 8; }
};

double p50(const std::vector<double>& v) {
  std::vector<double> sorted(v);
  std::sort(sorted.begin(), sorted.end());
  return sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
}

void BM_get_settings_default_record(benchmark::State& state) {
  char pattern[] = "/tmp/settings-bench-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  if (!made) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  const std::filesystem::path dir(made);
  auto clock = std::make_shared<SystemClock>();
  auto secure = std::make_shared<security::SecureStore>(std::make_shared<os::MemorySecretStore>(), clock);
  settings::SettingsStore store(settings::SettingsStoreContext{
      std::make_shared<os::JsonStoreRegistry>(dir / "data", clock), secure, AppPaths::under_root(dir),
      std::make_shared<StaticSystemInfo>(), clock, "1.0.0", nullptr});
  store.get_settings();  // first start: defaults, profile, written once
  store.get_settings();

  for (auto _ : state) {
    benchmark::DoNotOptimize(store.get_settings());
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_get_settings_default_record)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(30)
    ->ComputeStatistics("p50", p50)
    ->ReportAggregatesOnly(true);

}  // namespace
