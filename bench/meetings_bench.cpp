// bench-libs: brindlow_commands brindlow_speech brindlow_stores
// The meetings page's list: get_meetings over 1,000 meetings of 20 segments
// each, beside a plain read of the same rows (every meeting and every
// segment in one query each, on one connection: what the data itself costs
// to fetch), and the JSON writing of the list the command answers with.
// Figures are printed as ratios to that read, measured in the same run:
// "ratio_to_read".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "common/sqlite/connection.h"
#include "support/scratch.h"
#include "stores/meetings.h"

namespace {

using namespace brindlow;

constexpr int MEETINGS = 1'000;
constexpr int SEGMENTS_PER_MEETING = 20;

struct Fixture {
  std::filesystem::path dir;
  std::shared_ptr<stores::MeetingManager> manager;
};

// Writes through its own connection rather than the manager, and creates no tables, so the manager
// must have set up the database at this path first.
void fill_meetings(const std::filesystem::path& db_path) {
  auto db = sqlite::Connection::open(db_path);
  // One transaction holds all 21,000 inserts (1,000 meetings and 20,000 segments). Without it
  // SQLite would commit each row on its own, and the setup would take far longer.
  auto tx = sqlite::Transaction::begin(*db);
  auto meeting = db->prepare(
      "INSERT INTO meetings (title, app_name, transcript, created_at, updated_at, kind) VALUES (?1, 'Zoom', ?2, ?3, "
      "?3, 'meeting')");
  auto segment = db->prepare(
      "INSERT INTO meeting_segments (meeting_id, timestamp_ms, content, speaker) VALUES (?1, ?2, ?3, 'Speaker 1')");
  const std::string line = "A sentence someone said during the meeting, of ordinary length.\n";
  std::string transcript;
  for (int i = 0; i < SEGMENTS_PER_MEETING; ++i) transcript += line;
  for (int m = 0; m < MEETINGS; ++m) {
    // SQLite refuses new bindings on a statement that has been stepped until it is reset, so both
    // prepared statements are reset before each reuse.
    meeting->reset();
    (void)meeting->bind_all("Weekly sync " + std::to_string(m), transcript,
                            std::int64_t{1'750'000'000'000} + std::int64_t{m} * 3'600'000);
    (void)meeting->run();
    // Taken before the inner loop, because each segment insert changes the connection's last
    // rowid.
    const std::int64_t id = db->last_insert_rowid();
    for (int s = 0; s < SEGMENTS_PER_MEETING; ++s) {
      // Meetings start an hour apart and segments ten seconds apart: m = 2, s = 3 gives
      // 1,750,000,000,000 + 7,200,000 + 30,000 = 1,750,007,230,000. The last segment begins 190 s
      // in, so meetings never overlap.
      segment->reset();
      (void)segment->bind_all(id, std::int64_t{1'750'000'000'000} + std::int64_t{m} * 3'600'000 + s * 10'000, line);
      (void)segment->run();
    }
  }
  (void)tx->commit();
}

// Every meeting row and every segment row, one query each.
double time_read(const stores::MeetingManager& manager) {
  // The clock starts before the open, so connecting and preparing both statements count towards
  // the reference.
  const auto start = std::chrono::steady_clock::now();
  auto db = stores::NoteManager::open(manager.db_path());
  if (db.is_err()) std::abort();
  std::size_t bytes = 0;
  for (const char* sql : {"SELECT id, title, app_name, transcript, category, is_pinned, is_archived, summary, "
                          "action_items, created_at, updated_at FROM meetings WHERE kind = 'meeting'",
                          "SELECT id, meeting_id, timestamp_ms, content, speaker FROM meeting_segments"}) {
    auto statement = db->prepare(sql);
    if (statement.is_err()) std::abort();
    while (statement->step().value_or(false)) {
      // Every column is fetched as text, numbers included, so the reference pays for bringing each
      // value out of SQLite and not just for stepping over rows.
      for (int c = 0; c < statement->column_count(); ++c) {
        if (auto text = statement->get_text(c); text.is_ok()) bytes += text->size();
      }
    }
  }
  benchmark::DoNotOptimize(bytes);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Built on the first call and shared by the three benchmarks, so the database is filled once. They
// only read from it, which keeps their order irrelevant.
Fixture& fixture() {
  static Fixture made = [] {
    Fixture f;
    f.dir = bench::make_scratch_dir("bench");
    auto manager = stores::MeetingManager::create(stores::NotesOptions{f.dir});
    if (manager.is_err()) std::abort();
    f.manager = *manager;
    fill_meetings(f.manager->db_path());
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(fixture().dir, ec);
    });
    return f;
  }();
  return made;
}

template <class Body>
void measure(benchmark::State& state, Body body) {
  // Fetched before the two lambdas run, so creating and filling the database falls in neither
  // measurement.
  Fixture& f = fixture();
  bench::measure_beside_reference(state, [&] { body(f); }, [&] { return time_read(*f.manager); });
  state.counters["meetings"] = MEETINGS;
  state.counters["segments"] = MEETINGS * SEGMENTS_PER_MEETING;
}

void BM_get_meetings(benchmark::State& state) {
  measure(state, [](Fixture& f) {
    auto meetings = f.manager->get_meetings();
    // A list of any other length stops the run, so a partly filled database can't yield a
    // flattering time.
    if (meetings.is_err() || meetings->size() != MEETINGS) std::abort();
    benchmark::DoNotOptimize(meetings);
  });
}

// The command's whole answer: the list and its JSON text.
void BM_get_meetings_answer(benchmark::State& state) {
  // Repeats the work of BM_get_meetings and adds the JSON, so the difference between the two
  // figures is the cost of building and dumping the list.
  measure(state, [](Fixture& f) {
    auto meetings = f.manager->get_meetings();
    if (meetings.is_err()) std::abort();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& m : *meetings) list.push_back(stores::to_json(m));
    std::string text = list.dump();
    benchmark::DoNotOptimize(text);
  });
}

// The body is the reference itself, so its ratio should come out near 1; how far it strays shows
// the noise to allow for in the other two ratios.
void BM_plain_read(benchmark::State& state) {
  measure(state, [](Fixture& f) { time_read(*f.manager); });
}

// With manual time the library reports only the time handed to it for each iteration, so the
// reference read that runs beside the body needn't count in the body's figure.
BENCHMARK(BM_plain_read)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_get_meetings)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_get_meetings_answer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
