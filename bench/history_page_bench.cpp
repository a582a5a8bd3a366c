// bench-libs: brindlow_speech brindlow_stores
// The history page's first read: the newest 21 entries
// (get_history_entries_paginated(21, 0), newest first, on a fresh connection
// as every command opens one) at 10,000 and 100,000 rows, beside the newest
// 21 rows by id on a fresh connection over the same file: what 21 rows cost
// to fetch at all. The figure to watch is "page/by_id" at each size, and
// whether it stays the same from 10,000 to 100,000 rows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "common/clock.h"
#include "common/sqlite/connection.h"
#include "stores/history.h"
#include "support/scratch.h"

namespace {

using namespace brindlow;

constexpr std::int64_t START_S = 1'750'000'000;
constexpr std::uint64_t PAGE_ROWS = 21;

struct Fixture {
  std::filesystem::path dir;
  std::shared_ptr<stores::HistoryManager> manager;
};

// The files made, removed when the program ends.
struct Made {
  std::map<std::int64_t, Fixture> by_rows;
  ~Made() {
    std::error_code ec;
    for (const auto& [rows, f] : by_rows) std::filesystem::remove_all(f.dir, ec);
  }
};

// One file per size, made once and shared by the repetitions.
const Fixture& fixture(std::int64_t rows) {
  static Made made_files;
  auto& made = made_files.by_rows;
  if (auto it = made.find(rows); it != made.end()) return it->second;
  Fixture f;
  f.dir = brindlow::bench::make_scratch_dir("history-page");
  stores::HistoryManagerOptions options;
  options.data_dir = f.dir;
  auto manager = stores::HistoryManager::create(options);
  if (manager.is_ok()) {
    f.manager = *manager;
    auto db = sqlite::Connection::open(f.manager->db_path());
    auto tx = sqlite::Transaction::begin(*db);
    auto insert = db->prepare(
        "INSERT INTO transcription_history (file_name, timestamp, saved, title, transcription_text, model_name) "
        "VALUES ('', ?1, 0, 'June 15, 2025 -  4:06PM', 'a dictated sentence of ordinary length for the table', "
        "'parakeet')");
    // Timestamps out of id order now and then, as a clock set back leaves.
    for (std::int64_t i = 0; i < rows; ++i) {
      insert->reset();
      (void)insert->bind_all(START_S + i - (i % 97 == 0 ? 3600 : 0));
      (void)insert->run();
    }
    (void)tx->commit();
  }
  return made.emplace(rows, std::move(f)).first->second;
}

// The 21 newest rows by id, read the way the page reads (fresh connection,
// every column): the reference. Answers its own duration in seconds.
double newest_by_id_seconds(const std::filesystem::path& db_path) {
  const auto start = std::chrono::steady_clock::now();
  auto db = sqlite::Connection::open(db_path);
  auto statement = db->prepare(
      "SELECT id, file_name, timestamp, saved, title, transcription_text, post_processed_text, "
      "post_process_prompt, post_process_action_key, model_name, confidence_payload_json "
      "FROM transcription_history ORDER BY id DESC LIMIT 21");
  std::size_t n = 0;
  while (statement->step().value_or(false)) {
    benchmark::DoNotOptimize(statement->get_text(5));
    ++n;
  }
  if (n != PAGE_ROWS) std::abort();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_first_page(benchmark::State& state) {
  const Fixture& f = fixture(state.range(0));
  if (!f.manager) {
    state.SkipWithError("the history could not be made");
    return;
  }
  double reference_seconds = 0;
  std::int64_t n = 0;
  brindlow::bench::measure_beside_reference(
      state,
      [&] {
        auto page = f.manager->get_history_entries_paginated(PAGE_ROWS, 0);
        if (page.is_err() || page->size() != PAGE_ROWS) std::abort();
        benchmark::DoNotOptimize(page);
      },
      [&] {
        const double s = newest_by_id_seconds(f.manager->db_path());
        reference_seconds += s;
        ++n;
        return s;
      },
      "page/by_id");
  state.counters["rows"] = static_cast<double>(state.range(0));
  state.counters["by_id_ms"] = n > 0 ? reference_seconds * 1000.0 / static_cast<double>(n) : 0;
}

BENCHMARK(BM_first_page)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(0.5);

}  // namespace
