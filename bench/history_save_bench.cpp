// bench-libs: brindlow_speech brindlow_stores
// Saving a finished dictation: a 10 s recording written as WAV, the row
// insert and the retention scan, on a fresh connection each, as after every
// dictation, against 10,000 and 100,000 rows. Each repetition times one
// save; the p50 lines are the figures to watch, the 100,000 one beside the
// 10,000 one: the scan goes through the index of unsaved entries, so the
// two should match.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "common/clock.h"
#include "common/sqlite/connection.h"
#include "stores/history.h"
#include "support/scratch.h"

namespace {

using namespace brindlow;

constexpr std::int64_t START_S = 1'750'000'000;

// One second later at every reading, so each save gets its own file name.
class SteppingClock final : public Clock {
 public:
  SteadyTime now() const override { return std::chrono::steady_clock::now(); }
  SystemTime system_now() const override { return SystemTime{} + std::chrono::seconds(START_S + seconds_++); }
  void sleep_for(std::chrono::nanoseconds) override {}

 private:
  mutable std::atomic<std::int64_t> seconds_{0};
};

std::filesystem::path make_temp_dir() { return brindlow::bench::make_scratch_dir("bench"); }

void fill_history(const std::filesystem::path& db_path, std::int64_t rows) {
  auto db = sqlite::Connection::open(db_path);
  auto tx = sqlite::Transaction::begin(*db);
  auto insert = db->prepare(
      "INSERT INTO transcription_history (file_name, timestamp, saved, title, transcription_text, model_name) "
      "VALUES ('', ?1, ?2, 'June 15, 2025 -  4:06PM', 'a dictated sentence of ordinary length for the table', "
      "'parakeet')");
  for (std::int64_t i = 0; i < rows; ++i) {
    insert->reset();
    // Spread over the last ten days, inside the two-week period, so the
    // retention deletes none (a scan without an index reads them all); one
    // in ten is marked saved.
    (void)insert->bind_all(START_S - (i % (10 * 86400)), i % 10 == 0);
    (void)insert->run();
  }
  (void)tx->commit();
}

double p50(const std::vector<double>& v) {
  std::vector<double> sorted(v);
  std::sort(sorted.begin(), sorted.end());
  return sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
}

void BM_save_transcription(benchmark::State& state) {
  const auto dir = make_temp_dir();
  stores::HistoryManagerOptions options;
  options.data_dir = dir;
  options.clock = std::make_shared<SteppingClock>();
  options.read_settings = [] {
    return stores::HistorySettings{true, stores::RecordingRetentionPeriod::Weeks2};
  };
  auto manager = stores::HistoryManager::create(options);
  if (manager.is_err()) {
    state.SkipWithError(manager.error().c_str());
    return;
  }
  fill_history((*manager)->db_path(), state.range(0));

  stores::TranscriptionToSave input;
  input.samples.resize(10 * 16000);
  for (std::size_t i = 0; i < input.samples.size(); ++i) input.samples[i] = static_cast<float>(i % 100) / 100.0f;
  input.transcription_text = "a dictated sentence of ordinary length for the table";
  input.model_name = "parakeet";
  input.confidence_payload = speech::TranscriptionConfidencePayload{"parakeet", 0.93f, true, {{"a", 0.9f}}};

  for (auto _ : state) {
    auto saved = (*manager)->save_transcription(input);
    if (saved.is_err()) {
      state.SkipWithError(saved.error().c_str());
      break;
    }
  }
  state.counters["rows"] = static_cast<double>(state.range(0));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_save_transcription)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(30)
    ->ComputeStatistics("p50", p50)
    ->ReportAggregatesOnly(true);

}  // namespace
