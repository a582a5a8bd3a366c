// bench-libs: brindlow_settings
// What every settings read costs before the store's own work: the stored
// value read into the record, then the three normalisers on a record that
// already conforms (the common case, which must stay cheap and change
// nothing). Target: the whole read under 100 microseconds.

#include <benchmark/benchmark.h>

#include "common/json/json.h"
#include "settings/defaults.h"

namespace {

using namespace brindlow;

void BM_ReadStoredValue(benchmark::State& state) {
  const nlohmann::json stored = json::to_value(settings::get_default_settings());
  for (auto _ : state) {
    auto s = json::from_value<settings::AppSettings>(stored);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_ReadStoredValue);

void BM_NormaliseConformingRecord(benchmark::State& state) {
  settings::AppSettings s = settings::get_default_settings();
  for (auto _ : state) {
    bool changed = settings::ensure_post_process_defaults(s);
    changed |= settings::ensure_cloud_transcription_defaults(s);
    changed |= settings::ensure_selected_language_default(s);
    benchmark::DoNotOptimize(changed);
  }
}
BENCHMARK(BM_NormaliseConformingRecord);

void BM_WritePrettyText(benchmark::State& state) {
  const settings::AppSettings s = settings::get_default_settings();
  for (auto _ : state) {
    auto text = json::to_pretty(s);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_WritePrettyText);

}  // namespace
