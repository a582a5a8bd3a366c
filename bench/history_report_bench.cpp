// bench-libs: brindlow_commands
// The history export in each layout, the statistics and the weekly report on
// 100,000 rows all dated this week, beside the manager's plain read of every
// row (what the history page costs). Each figure is printed as a ratio to
// that read, measured in the same run: "ratio_to_read".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "commands/history_export.h"
#include "commands/history/stats.h"
#include "commands/report/weekly_report.h"
#include "common/sqlite/connection.h"
#include "support/scratch.h"
#include "stores/history.h"

namespace {

using namespace brindlow;

// The rows are dated back from this fixed moment, and the statistics and the weekly report get it
// as their "now", so the data stays within the week on whatever day the benchmark runs.
constexpr std::int64_t NOW_S = 1'797'422'400;
constexpr std::int64_t ROWS = 100'000;

struct Fixture {
  std::filesystem::path dir;
  std::shared_ptr<stores::HistoryManager> manager;
};

// Writes over its own connection to the manager's file, so HistoryManager::create must have run
// first: the INSERT needs the table to exist. One transaction around the loop spares SQLite a
// commit per row.
void fill_history(const std::filesystem::path& db_path) {
  auto db = sqlite::Connection::open(db_path);
  auto tx = sqlite::Transaction::begin(*db);
  auto insert = db->prepare(
      "INSERT INTO transcription_history (file_name, timestamp, saved, title, transcription_text, "
      "post_processed_text, model_name, confidence_payload_json) VALUES ('', ?1, 0, 'June 15, 2025 -  4:06PM', "
      "'a dictated sentence of ordinary length, with \"quotes\" and a comma', ?2, 'parakeet', ?3)");
  // Each row lies 6 s before the last. The final one, i = 99,999, is 599,994 s before NOW_S, just
  // under seven days (604,800 s). With more rows the modulo would repeat timestamps rather than
  // leave that span.
  for (std::int64_t i = 0; i < ROWS; ++i) {
    // SQLite refuses new bindings on a statement that was stepped and not reset. Old bindings
    // survive a reset, so all three parameters are bound again for each row.
    insert->reset();
    // Row 6 gets both a rewritten text and a confidence payload, row 3 only the text, row 2 only
    // the payload, row 1 neither.
    const bool rewritten = i % 3 == 0;
    (void)insert->bind(1, NOW_S - (i * 6) % 600'000);
    (void)insert->bind(2, rewritten ? std::optional<std::string>("A dictated sentence, rewritten.") : std::nullopt);
    (void)insert->bind(3, i % 2 == 0 ? std::optional<std::string>(
                                           R"({"engine":"parakeet","overall_confidence":0.9,"mapping_stable":true,)"
                                           R"("words":[{"text":"a","confidence":0.9},{"text":"b","confidence":0.8}]})")
                                     : std::nullopt);
    (void)insert->run();
  }
  (void)tx->commit();
}

// The clock is read in the return expression, before the local rows are destroyed, so freeing them
// is not part of the answer.
double time_read(const stores::HistoryManager& manager) {
  const auto start = std::chrono::steady_clock::now();
  auto rows = manager.get_history_entries();
  benchmark::DoNotOptimize(rows);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The first call creates the manager and fills its file; later calls return the same object, so
// the slow filling happens once per run.
Fixture& fixture() {
  static Fixture made = [] {
    Fixture f;
    f.dir = bench::make_scratch_dir("bench");
    stores::HistoryManagerOptions options;
    options.data_dir = f.dir;
    auto manager = stores::HistoryManager::create(options);
    if (manager.is_err()) std::abort();
    f.manager = *manager;
    fill_history(f.manager->db_path());
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(fixture().dir, ec);
    });
    return f;
  }();
  return made;
}

// Runs `body` per iteration and reports its time against a reference read
// taken right after each run, so both see the same cache and load.
template <class Body>
void measure(benchmark::State& state, Body body) {
  // Fetched ahead of the measurement, so that filling the table does not count towards whichever
  // benchmark runs first.
  Fixture& f = fixture();
  bench::measure_beside_reference(state, [&] { body(f); }, [&] { return time_read(*f.manager); });
  state.counters["rows"] = static_cast<double>(ROWS);
}

// Makes the same manager call as the reference, so a ratio far from 1 here points to noise in the
// run.
void BM_get_history_entries(benchmark::State& state) {
  measure(state, [](Fixture& f) {
    auto rows = f.manager->get_history_entries();
    benchmark::DoNotOptimize(rows);
  });
}

void BM_export_history_entries(benchmark::State& state, const char* format) {
  measure(state, [format](Fixture& f) {
    auto text = commands::export_history_entries(*f.manager, format);
    // A failed export may return early; aborting keeps such a time out of the figures.
    if (text.is_err()) std::abort();
    benchmark::DoNotOptimize(text);
  });
}

void BM_get_history_stats(benchmark::State& state) {
  measure(state, [](Fixture& f) {
    auto stats = commands::history::get_history_stats(f.manager->db_path(), NOW_S);
    if (stats.is_err()) std::abort();
    benchmark::DoNotOptimize(stats);
  });
}

void BM_get_weekly_report(benchmark::State& state) {
  measure(state, [](Fixture& f) {
    // The vocabulary figures come from a callback with constants, so gathering them is no part of
    // the measured time.
    auto report = commands::report::get_weekly_report(f.manager->db_path(), NOW_S,
                                              [] { return commands::report::WeeklyVocabularyFigures{3, 12, 4}; });
    if (report.is_err()) std::abort();
    benchmark::DoNotOptimize(report);
  });
}

BENCHMARK(BM_get_history_entries)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_export_history_entries, json, "json")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_export_history_entries, csv, "csv")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_export_history_entries, md, "md")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// The run is named "text" while the exporter is given "txt"; a benchmark filter has to use the
// former.
BENCHMARK_CAPTURE(BM_export_history_entries, text, "txt")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_get_history_stats)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_get_weekly_report)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
