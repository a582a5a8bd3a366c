// bench-libs: brindlow_settings brindlow_security brindlow_os
// One settings read of a stored default record: the file's stamp compared
// with the one the record was checked under, the seven normalisers and the
// key hydration. Nothing is written (the record already conforms). Target:
// p50 below 200 µs with the in-memory secret store. Reference in the same
// run: the digest and the reading of the stored value, which a read repeats
// only when the file changed.
//
// The "keyring" variants run over the desktop's Secret Service (under
// scripts/test-env, BRINDLOW_TEST_KEYRING set; skipped otherwise), beside the
// cost of one bare keyring lookup measured in the same run, so the read's
// figure can be given as a ratio of round trips on any machine.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/clock.h"
#include "os/fake/memory_secret_store.h"
#include "os/secret_store.h"
#include "common/json/codec.h"
#include "security/settings_digest.h"
#include "settings/defaults.h"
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

// A service of its own per run, so a run never reads another's items.
std::string bench_service() { return "com.brindlow.desktop.secure.v3.bench." + std::to_string(::getpid()); }

std::shared_ptr<os::SecretStore> keyring_or_skip(benchmark::State& state) {
  if (!std::getenv("BRINDLOW_TEST_KEYRING")) {
    state.SkipWithError("needs a Secret Service: run under scripts/test-env");
    return nullptr;
  }
  return os::make_system_secret_store(bench_service());
}

void read_unchanged_file(benchmark::State& state, std::shared_ptr<os::SecretStore> backend) {
  char pattern[] = "/tmp/settings-bench-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  if (!made) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  const std::filesystem::path dir(made);
  auto clock = std::make_shared<SystemClock>();
  auto secure = std::make_shared<security::SecureStore>(backend, clock);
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

void BM_get_settings_default_record(benchmark::State& state) {
  read_unchanged_file(state, std::make_shared<os::MemorySecretStore>());
}
BENCHMARK(BM_get_settings_default_record)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(30)
    ->ComputeStatistics("p50", p50)
    ->ReportAggregatesOnly(true);

// The reference: checking the stored value's digest and reading it into the
// record, the work a read saves while the file is unchanged.
void BM_check_and_read_stored_value_reference(benchmark::State& state) {
  const nlohmann::json value = json::to_value(settings::get_default_settings());
  for (auto _ : state) {
    benchmark::DoNotOptimize(security::settings_payload_digest(value));
    benchmark::DoNotOptimize(json::from_value<settings::AppSettings>(value));
  }
}
BENCHMARK(BM_check_and_read_stored_value_reference)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(30)
    ->ComputeStatistics("p50", p50)
    ->ReportAggregatesOnly(true);

void BM_get_settings_keyring(benchmark::State& state) {
  auto backend = keyring_or_skip(state);
  if (!backend) return;
  read_unchanged_file(state, backend);
  for (const char* account : {"settings.integrity.sha256", "settings.integrity.sha256.previous"}) {
    (void)backend->remove(account);
  }
}
BENCHMARK(BM_get_settings_keyring)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(10)
    ->ComputeStatistics("p50", p50)
    ->ReportAggregatesOnly(true);

// The reference: one lookup of an item that exists, the unit a settings read
// used to pay several times over.
void BM_keyring_lookup_reference(benchmark::State& state) {
  auto backend = keyring_or_skip(state);
  if (!backend) return;
  (void)backend->write("bench.reference", "x");
  for (auto _ : state) {
    benchmark::DoNotOptimize(backend->read("bench.reference"));
  }
  (void)backend->remove("bench.reference");
}
BENCHMARK(BM_keyring_lookup_reference)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(10)
    ->ComputeStatistics("p50", p50)
    ->ReportAggregatesOnly(true);

}  // namespace
