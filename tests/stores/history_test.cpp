/*
 * Runs the dictation history store against real SQLite files in a temporary folder and reads the
 * results back through separate sqlite calls, so stored rows, schema and version are checked apart
 * from the store's own reading. The fixture supplies the clock, the settings, the event callback
 * and the time zone through the options, and tests change those fixture members to steer a
 * manager. The tests go through schema steps and set-aside files, reading and paging, titles,
 * saving with recordings, failed saves and retention. Tests that need a full or read-only disk run
 * their body under private mounts and hand findings back through an exit status and files outside
 * the faulted folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <atomic>
#include <functional>
#include <set>
#include <thread>

#include "common/sqlite/connection.h"
#include "stores/history.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/private_mounts.h"
#include "support/sqlite_cli.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "speech/set_aside_checks.h"

namespace brindlow::stores {
namespace {

using testing::sqlite_cli;

constexpr std::int64_t NOW = 1'750'000'000;  // a fixed "now", Unix seconds
constexpr std::int64_t DAY = 86400;

using testing::sqlite_cli_out;

// The remaining fields keep their defaults; a test that needs a model name or a post-processed
// text sets it on the returned value.
TranscriptionToSave to_save(std::vector<float> samples, std::string text) {
  TranscriptionToSave input;
  input.samples = std::move(samples);
  input.transcription_text = std::move(text);
  return input;
}

// Gives the two bytes a sample should have in a WAV file, low byte first. For 0.5 the product
// 16383.5 is cut to 16383, which is 0x3fff, so the bytes are ff 3f. There is no clamping here, so
// the value has to lie between -1 and 1.
std::string wav_sample(float value) {
  const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(value * 32767.0f));
  return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
}

// Compared character by character with the output of .schema, so spacing and line breaks count.
// The later columns sit behind a line break and a comma because SQLite appends the text of an
// added column to the stored CREATE statement. SQLite makes sqlite_sequence itself for the
// AUTOINCREMENT key.
const char* FRESH_SCHEMA =
    "CREATE TABLE transcription_history (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    file_name TEXT NOT NULL,\n"
    "    timestamp INTEGER NOT NULL,\n"
    "    saved BOOLEAN NOT NULL DEFAULT 0,\n"
    "    title TEXT NOT NULL,\n"
    "    transcription_text TEXT NOT NULL\n"
    ", post_processed_text TEXT, post_process_prompt TEXT, post_process_action_key INTEGER, model_name TEXT, "
    "confidence_payload_json TEXT);\n"
    "CREATE TABLE sqlite_sequence(name,seq);\n"
    "CREATE INDEX transcription_history_timestamp ON transcription_history (timestamp);\n"
    "CREATE INDEX transcription_history_unsaved_timestamp ON transcription_history (timestamp) WHERE saved = 0;\n";

// The managers live as locals in the test bodies and are gone before these members are destroyed,
// which matters because the option callbacks point back into the fixture.
class HistoryTest : public ::testing::Test {
 protected:
  // The time is set before a manager exists, so timestamps, titles and recording names come from
  // NOW until a test advances the clock.
  HistoryTest() {
    clock_->set_system_time(Clock::SystemTime{} + std::chrono::seconds(NOW));
  }

  // Returns a fresh copy, so a test can change the folder or add callbacks for one manager. The
  // lambdas capture the fixture by pointer: settings_ and fail_emit_ are looked up when the
  // callback runs, and a change after the manager was created still takes effect there.
  HistoryManagerOptions options() {
    HistoryManagerOptions o;
    o.data_dir = dir_.path() / "data";
    o.clock = clock_;
    o.read_settings = [this] { return settings_; };
    // The count goes up before the failure is chosen, so a refused announcement is counted too.
    o.emit_history_updated = [this]() -> Result<void> {
      ++events_;
      if (fail_emit_) return err("no window");
      return ok();
    };
    o.to_local_time = [](std::int64_t ts) -> std::optional<std::tm> {
      // UTC+1 without daylight saving, so titles do not depend on the machine.
      std::time_t t = static_cast<std::time_t>(ts + 3600);
      std::tm tm{};
      // gmtime_r gives null when the year does not fit its field; the empty result then leads to
      // the plain "Recording" title instead of a date.
      if (!gmtime_r(&t, &tm)) return std::nullopt;
      return tm;
    };
    return o;
  }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. On failure the
  // caller gets null, so a test that goes on to use the pointer should assert it first.
  std::shared_ptr<HistoryManager> make() {
    auto m = HistoryManager::create(options());
    EXPECT_TRUE(m.is_ok()) << m.error();
    return m.is_ok() ? *m : nullptr;
  }

  std::filesystem::path db() const { return dir_.path() / "data" / "history.db"; }
  std::filesystem::path recordings() const { return dir_.path() / "data" / "recordings"; }

  // Writes past the manager, so no retention, recording or event goes with the row. The table must
  // exist already, which means calling make() first. The file name is pasted into the SQL as it
  // is, so a name with a single quote would break the statement.
  void insert_row(std::int64_t ts, const std::string& file_name, bool saved = false) {
    sqlite_cli_out(db(), "INSERT INTO transcription_history (file_name, timestamp, saved, title, transcription_text) "
                  "VALUES ('" + file_name + "', " + std::to_string(ts) + ", " + (saved ? "1" : "0") + ", 't', 'x');");
  }

  // Declared first and therefore destroyed last among the members.
  testing::TempDir dir_;
  // Shared with the managers, so advancing it in a test moves the time they see.
  std::shared_ptr<testing::FakeClock> clock_ = std::make_shared<testing::FakeClock>();
  HistorySettings settings_;
  int events_ = 0;
  bool fail_emit_ = false;
};

// The pointer from make() is a temporary that is dropped within its statement, so the second start
// opens files left by a finished first one. It has to find everything in place and take no step.
TEST_F(HistoryTest, FirstStartCreatesTheFoldersAndTheFullSchema) {
  testing::LogCapture logs;
  ASSERT_TRUE(make());
  EXPECT_TRUE(std::filesystem::is_directory(recordings()));
  EXPECT_EQ(sqlite_cli_out(db(), ".schema"), FRESH_SCHEMA);
  // The version equals the number of schema steps applied, so a new step changes this number, the
  // two log texts here and the schema text above.
  EXPECT_EQ(sqlite_cli_out(db(), "PRAGMA user_version;"), "7\n");
  EXPECT_TRUE(logs.contains("Created recordings directory: \"" + recordings().string() + "\""));
  EXPECT_TRUE(logs.contains("Database version before migration: 0"));
  EXPECT_TRUE(logs.contains("Database migrated from version 0 to 7"));

  // A second capture is needed because the first already holds the creation message that must be
  // absent now.
  testing::LogCapture second;
  ASSERT_TRUE(make());
  EXPECT_FALSE(second.contains("Created recordings directory"));
  EXPECT_TRUE(second.contains("Database already at latest version 7"));
}

// A newer build's history does not stop the start: it is never moved nor
// written, the notice names it, and a dictation of this session is kept
// beside it (in the pending file) and listed.
TEST_F(HistoryTest, StartsBesideADatabaseFromANewerBuildAndLeavesItAlone) {
  std::filesystem::create_directories(db().parent_path());
  // Version 99 is above the newest known 7. The file also lacks the transcription_history table,
  // which at version 4 would get it set aside as another kind of database, so the test shows as
  // well that a newer version is settled before the table is looked for.
  sqlite_cli_out(db(), "CREATE TABLE future (x); INSERT INTO future VALUES ('kept'); PRAGMA user_version = 99;");
  // Taken before the manager opens the file, so that the later comparison covers its whole content
  // and not just its rows.
  const std::string before = testing::read_file(db());
  auto made = HistoryManager::create(options());
  ASSERT_TRUE(made.is_ok()) << made.error();
  auto m = *made;
  ASSERT_TRUE(m->newer_database_notice().has_value());
  EXPECT_NE(m->newer_database_notice()->find(db().string()), std::string::npos) << *m->newer_database_notice();
  EXPECT_NE(m->newer_database_notice()->find("newer"), std::string::npos) << *m->newer_database_notice();
  EXPECT_FALSE(m->set_aside_database().has_value());

  // The save answers with an error because no row reached the table, although the text is kept.
  // The list then still has one entry, which can only come from what waits beside the database.
  EXPECT_TRUE(m->save_transcription(to_save({}, "said while the newer file was here")).is_err());
  auto listed = m->get_history_entries();
  ASSERT_TRUE(listed.is_ok()) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_NE(testing::read_file(dir_.path() / "data" / "history_pending.json").find("said while the newer file was here"),
            std::string::npos);
  // Readable, so not damaged: it stays where it is, unmoved and unchanged.
  EXPECT_TRUE(testing::read_file(db()) == before);
  EXPECT_EQ(sqlite_cli_out(db(), "PRAGMA user_version;"), "99\n");
  EXPECT_EQ(sqlite_cli_out(db(), ".schema"), "CREATE TABLE future (x);\n");
  EXPECT_TRUE(testing::set_aside_copies(db()).empty());
}

// A history file that SQLite cannot read no longer stops every start: it is
// kept aside whole, the recordings stay, and a new history starts.
TEST_F(HistoryTest, ADamagedDatabaseIsSetAsideAndANewOneStarts) {
  // One way to spoil the file: make_fixture puts it at db(), and reason is the text expected in
  // the report about it.
  struct Case {
    const char* name;
    std::function<void()> make_fixture;
    const char* reason;
  };
  // The lambdas capture by reference and are run in the loop below, after the folder has been
  // emptied.
  const Case cases[] = {
      {"bytes that are no database", [&] { testing::write_file(db(), std::string(8192, 'x')); },
       "file is not a database"},
      {"a database whose first page is overwritten",
       [&] {
         // SQLite tells this apart from the first case: bytes without a valid header are "not a
         // database", while a broken structure behind a readable header is "malformed".
         testing::write_database_with_its_first_page_overwritten(
             db(), "CREATE TABLE transcription_history (id INTEGER PRIMARY KEY, t TEXT); "
                   "INSERT INTO transcription_history VALUES (1, 'kept');");
       },
       "malformed"},
      {"a folder in its place", [&] { std::filesystem::create_directories(db() / "inside"); },
       "a folder is in its place"},
      // The meetings store copied over the history: readable, but not a
      // history, so no history step can apply to it.
      {"a database of another kind",
       [&] {
         std::filesystem::create_directories(db().parent_path());
         sqlite_cli_out(db(), "CREATE TABLE meetings (id INTEGER PRIMARY KEY, title TEXT); "
                              "CREATE TABLE meeting_segments (id INTEGER PRIMARY KEY); "
                              "INSERT INTO meetings VALUES (1, 'kept'); PRAGMA user_version = 4;");
       },
       "it is another kind of database, without the table \"transcription_history\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before left, above all its set-aside copy; otherwise the count of one
    // copy at the end of the round would fail from the second case on.
    std::filesystem::remove_all(dir_.path() / "data");
    // Written before the fixture, so the recording is in place when the spoiled file is found, and
    // the data folder exists for fixtures that write straight into it.
    testing::write_file(recordings() / "brindlow-1.wav", "an older recording");
    c.make_fixture();
    const bool folder = std::filesystem::is_directory(db());
    // Read before make(), which moves the file away. A folder has no bytes of its own to compare,
    // so its text stays empty.
    const std::string before = folder ? std::string() : testing::read_file(db());
    testing::LogCapture logs;
    auto m = make();
    ASSERT_TRUE(m);
    const std::filesystem::path aside = speech::testing_checks::expect_set_aside_whole(*m, db(), folder, before, c.reason);
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(testing::read_file(recordings() / "brindlow-1.wav"), "an older recording");
    EXPECT_EQ(sqlite_cli_out(db(), ".schema"), FRESH_SCHEMA);
    EXPECT_TRUE(logs.contains("moved it aside to \"" + aside.string() + "\" and started a new one"));
    // A save that succeeds shows the replacement is usable and not merely present.
    ASSERT_TRUE(m->save_transcription(to_save({}, "after")).is_ok());
    // The next start finds a sound file and moves nothing.
    auto again = make();
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->set_aside_database());
    EXPECT_EQ(testing::set_aside_copies(db()).size(), 1u);
  }
}

// Only in use by another connection: not damaged, so the start fails with
// the lock's error, as before, and the file is neither moved nor changed.
TEST_F(HistoryTest, ADatabaseLockedAtTheStartIsNeverMoved) {
  // Creates a proper history and lets go of it, so the lock below is the sole reason for the next
  // start to fail.
  ASSERT_TRUE(make());
  sqlite_cli_out(db(), "INSERT INTO transcription_history (file_name, timestamp, title, transcription_text) "
                       "VALUES ('', 1, 't', 'kept');");
  auto holder = sqlite::Connection::open(db());
  ASSERT_TRUE(holder.is_ok());
  // The exclusive transaction stays open until the COMMIT further down. That COMMIT has to come
  // before the closing SELECT, which would otherwise run into the same lock.
  ASSERT_TRUE(holder->execute_batch("BEGIN EXCLUSIVE;").is_ok());
  testing::LogCapture logs;
  auto locked = HistoryManager::create(options());
  ASSERT_TRUE(locked.is_err());
  EXPECT_EQ(locked.error(), "database is locked");
  EXPECT_TRUE(logs.contains("is in use by another process"));
  ASSERT_TRUE(holder->execute_batch("COMMIT;").is_ok());
  EXPECT_TRUE(testing::set_aside_copies(db()).empty());
  EXPECT_EQ(sqlite_cli_out(db(), "SELECT transcription_text FROM transcription_history;"), "kept\n");
}

// A file of the previous schema takes the indexes at its next start, and the
// page, the newest entry and the retention scan are then served by them
// instead of reading every row.
TEST_F(HistoryTest, AnExistingHistoryTakesTheIndexesThatKeepPagesAndRetentionIndependentOfItsSize) {
  std::filesystem::create_directories(db().parent_path());
  std::string steps;
  // Builds a version 6 file from the store's own first six steps. The loop bound and the
  // user_version below belong together: a higher version would skip a step that was not run, a
  // lower one would run a step twice.
  for (std::size_t i = 0; i < 6; ++i) steps += std::string(HISTORY_SCHEMA_STEPS[i]) + "\n";
  sqlite_cli_out(db(), steps + "PRAGMA user_version = 6;"
                       "INSERT INTO transcription_history (file_name, timestamp, title, transcription_text) "
                       "VALUES ('', 5, 't', 'old');");
  ASSERT_TRUE(make());
  // The old row comes through the added step unchanged, next to the new version number.
  EXPECT_EQ(sqlite_cli_out(db(), "PRAGMA user_version; SELECT transcription_text FROM transcription_history;"),
            "7\nold\n");
  // Pairs a query with the index whose name must show up in its plan.
  struct Query {
    const char* sql;
    const char* index;
  };
  // The plans are asked for these literal texts, so a query changed in the store has to be changed
  // here too. The index on timestamp alone can serve "timestamp DESC, id DESC" because SQLite ends
  // index entries with the rowid, and id is the rowid. The partial index can serve the second
  // query because it states saved = 0, the condition the index was built with.
  const Query queries[] = {
      {"SELECT * FROM transcription_history ORDER BY timestamp DESC, id DESC LIMIT 21 OFFSET 0",
       "transcription_history_timestamp"},
      {"SELECT id, file_name FROM transcription_history WHERE saved = 0 AND timestamp < 100 ORDER BY timestamp "
       "LIMIT 256",
       "transcription_history_unsaved_timestamp"},
  };
  for (const auto& q : queries) {
    SCOPED_TRACE(q.sql);
    const auto plan = sqlite_cli_out(db(), std::string("EXPLAIN QUERY PLAN ") + q.sql + ";");
    EXPECT_NE(plan.find(q.index), std::string::npos) << plan;
    // SQLite prints TEMP B-TREE for a separate sort. Without one the rows leave the index in order
    // and LIMIT can stop the scan early; with one, the matching rows would be read before the
    // first is returned.
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
  }
}

// Within one second the later save comes first, and the pages split the
// history the same way however it is cut.
TEST_F(HistoryTest, PagesAreNewestFirstWithTheLaterOfOneSecondFirst) {
  auto m = make();
  // The ids follow the order of insertion: 20 gets 1, 10 gets 2, 20 gets 3, 30 gets 4 and 10 gets
  // 5. Newest first with the higher id ahead in a tie gives 4, then 3 and 1, then 5 and 2.
  for (std::int64_t ts : {20, 10, 20, 30, 10}) insert_row(ts, "");
  auto all = m->get_history_entries();
  ASSERT_TRUE(all.is_ok());
  std::vector<std::int64_t> ids;
  for (const auto& e : *all) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{4, 3, 1, 5, 2}));
  std::vector<std::int64_t> paged;
  // Offsets 0, 2 and 4 give the pages {4,3}, {1,5} and {2}. Both cuts fall between two rows of the
  // same second, so an order that left ties open could repeat or lose a row here.
  for (std::uint64_t offset = 0; offset < 5; offset += 2) {
    auto page = m->get_history_entries_paginated(2, offset);
    ASSERT_TRUE(page.is_ok());
    for (const auto& e : *page) paged.push_back(e.id);
  }
  EXPECT_EQ(paged, ids);
  auto latest = m->get_latest_entry();
  ASSERT_TRUE(latest.is_ok() && *latest);
  EXPECT_EQ((*latest)->id, 4);
}

// An empty folder path is refused outright; the database and recordings would otherwise be looked
// for relative to the working directory.
TEST_F(HistoryTest, FailsWithoutADataFolder) {
  auto o = options();
  o.data_dir.clear();
  EXPECT_TRUE(HistoryManager::create(o).is_err());
}

// A history file as the earlier SQL plug-in left it: its own tracking table,
// the first four steps applied, user_version never set.
void make_legacy_file(const std::filesystem::path& db, int user_version, const std::string& successes) {
  std::filesystem::create_directories(db.parent_path());
  auto r = sqlite_cli(db,
                      "CREATE TABLE _sqlx_migrations (version BIGINT PRIMARY KEY, description TEXT, success BOOLEAN);"
                      "CREATE TABLE transcription_history (id INTEGER PRIMARY KEY AUTOINCREMENT, file_name TEXT NOT "
                      "NULL, timestamp INTEGER NOT NULL, saved BOOLEAN NOT NULL DEFAULT 0, title TEXT NOT NULL, "
                      "transcription_text TEXT NOT NULL, post_processed_text TEXT, post_process_prompt TEXT, "
                      "post_process_action_key INTEGER);"
                      "INSERT INTO transcription_history (file_name, timestamp, title, transcription_text) "
                      "VALUES ('', 1, 'old', 'kept');" +
                          successes + "PRAGMA user_version = " + std::to_string(user_version) + ";");
  // ASSERT returns from this helper alone; the calling test carries on and is marked as failed.
  ASSERT_EQ(r.exit_code, 0) << r.err;
}

// Four tracked steps succeeded and the fifth is marked as failed, so the version becomes 4 and
// steps 5 to 7 are applied. The failed fifth must not be counted, or its change to the table would
// be skipped.
TEST_F(HistoryTest, ConvertsTheEarlierPluginsTrackingAndAppliesTheRest) {
  make_legacy_file(db(), 0,
                   "INSERT INTO _sqlx_migrations VALUES (1,'a',1),(2,'b',1),(3,'c',1),(4,'d',1),(5,'e',0);");
  testing::LogCapture logs;
  auto m = make();
  ASSERT_TRUE(m);
  EXPECT_TRUE(logs.contains("Migration tracking converted: user_version set to 4"));
  EXPECT_TRUE(logs.contains("Database migrated from version 4 to 7"));
  // The old tracking table keeps its five rows: its state is read and then left as it was.
  EXPECT_EQ(sqlite_cli_out(db(), "PRAGMA user_version; SELECT COUNT(*) FROM _sqlx_migrations;"), "7\n5\n");
  auto entries = m->get_history_entries();
  ASSERT_TRUE(entries.is_ok()) << entries.error();
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].transcription_text, "kept");
  // The legacy table has no model_name column. That the row reads back at all shows the later
  // steps added it, and an old row has no value there.
  EXPECT_EQ((*entries)[0].model_name, std::nullopt);
}

// Conversion needs both a user_version of 0 and at least one successful tracked step. The first
// half breaks the one condition with version 4, the second breaks the other with a single failed
// step.
TEST_F(HistoryTest, LeavesTrackingAloneWhenAlreadyConvertedOrNothingSucceeded) {
  make_legacy_file(db(), 4, "INSERT INTO _sqlx_migrations VALUES (1,'a',1),(2,'b',1),(3,'c',1),(4,'d',1);");
  {
    testing::LogCapture logs;
    ASSERT_TRUE(make());
    EXPECT_FALSE(logs.contains("Migration tracking converted"));
    EXPECT_TRUE(logs.contains("Database version before migration: 4"));
  }
  // A folder of its own, because the fixture's database has already been brought to version 7 by
  // the first half.
  testing::TempDir other;
  const auto fresh = other / "history.db";
  ASSERT_EQ(sqlite_cli(fresh, "CREATE TABLE _sqlx_migrations (version BIGINT, success BOOLEAN);"
                              "INSERT INTO _sqlx_migrations VALUES (1, 0);").exit_code, 0);
  auto o = options();
  o.data_dir = other.path();
  testing::LogCapture logs;
  ASSERT_TRUE(HistoryManager::create(o).is_ok());
  EXPECT_FALSE(logs.contains("Migration tracking converted"));
  EXPECT_TRUE(logs.contains("Database migrated from version 0 to 7"));
}

// Nothing found is a success that carries an empty list or an empty optional. Errors are left to
// queries that fail.
TEST_F(HistoryTest, EmptyTableReadsAsEmptyAndAbsent) {
  auto m = make();
  EXPECT_TRUE(m->get_history_entries()->empty());
  EXPECT_TRUE(m->get_history_entries_paginated(10, 0)->empty());
  EXPECT_EQ(*m->get_latest_entry(), std::nullopt);
  EXPECT_EQ(*m->get_entry_by_id(1), std::nullopt);
}

TEST_F(HistoryTest, MapsRowsAndDropsValuesThatDoNotFit) {
  auto m = make();
  // Row A is sound apart from an unknown "extra" key. In the others, 300 and -1 do not fit the
  // 8-bit action key, and the payloads fail in three ways: an object without its fields, text that
  // is not JSON, and a null overall confidence.
  sqlite_cli_out(db(),
          "INSERT INTO transcription_history (file_name, timestamp, saved, title, transcription_text, "
          "post_process_action_key, confidence_payload_json, model_name) VALUES "
          "('a.wav', 10, 1, 'A', 'one', 7, '{\"engine\":\"e\",\"overall_confidence\":0.5,\"mapping_stable\":true,"
          "\"words\":[],\"extra\":1}', 'm'),"
          "('', 30, 0, 'B', 'two', 300, '{}', NULL),"
          "('', 20, 0, 'C', 'three', -1, 'not json', NULL),"
          "('', 25, 0, 'D', 'four', NULL, '{\"engine\":\"e\",\"overall_confidence\":null,"
          "\"mapping_stable\":true,\"words\":[]}', NULL);");
  auto all = m->get_history_entries();
  ASSERT_TRUE(all.is_ok()) << all.error();
  ASSERT_EQ(all->size(), 4u);
  // The timestamps 30, 25, 20 and 10 put the rows in the order B, D, C, A, which differs from the
  // order of insertion.
  EXPECT_EQ((*all)[0].title, "B");  // newest first
  EXPECT_EQ((*all)[1].title, "D");
  EXPECT_EQ((*all)[2].title, "C");
  EXPECT_EQ((*all)[3].title, "A");
  // Indexes 0 to 2 are B, D and C. A value that does not fit reads as absent, while its row stays
  // in the list with title and text.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ((*all)[i].post_process_action_key, std::nullopt) << i;
    EXPECT_EQ((*all)[i].confidence_payload.has_value(), false) << i;
  }
  const auto& a = (*all)[3];
  EXPECT_TRUE(a.saved);
  EXPECT_EQ(a.post_process_action_key, 7);
  ASSERT_TRUE(a.confidence_payload);
  EXPECT_EQ(a.confidence_payload->overall_confidence, 0.5f);
  EXPECT_EQ(a.model_name, "m");

  // Two rows after skipping one: B is passed over and D and C remain.
  auto page = m->get_history_entries_paginated(2, 1);
  ASSERT_EQ(page->size(), 2u);
  EXPECT_EQ((*page)[0].title, "D");
  EXPECT_EQ((*page)[1].title, "C");
  EXPECT_EQ((*m->get_latest_entry())->title, "B");
  // Id 1 belongs to A, inserted first although it is the oldest by timestamp.
  EXPECT_EQ((*m->get_entry_by_id(1))->title, "A");

  // Fixes the order of the keys and the shape of absent values: they are written as null and not
  // left out. The unknown "extra" key is gone, since the payload is written from its mapped fields
  // and not from the stored text.
  EXPECT_EQ(to_json(a).dump(),
            "{\"id\":1,\"file_name\":\"a.wav\",\"timestamp\":10,\"saved\":true,\"title\":\"A\","
            "\"transcription_text\":\"one\",\"post_processed_text\":null,\"post_process_prompt\":null,"
            "\"post_process_action_key\":7,\"model_name\":\"m\",\"confidence_payload\":{\"engine\":\"e\","
            "\"overall_confidence\":0.5,\"mapping_stable\":true,\"words\":[]}}");
}

TEST_F(HistoryTest, AnUnreadableColumnFailsTheWholeQuery) {
  auto m = make();
  // Row 1 has a proper title and serves as the readable neighbour of the broken row 2.
  insert_row(5, "");
  // NOT NULL cannot be broken through SQL, so the fixture rebuilds the
  // table without it, as a damaged or hand-edited file might be.
  sqlite_cli_out(db(), "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'title TEXT NOT NULL', "
                "'title TEXT') WHERE name = 'transcription_history'; PRAGMA writable_schema = OFF;");
  sqlite_cli_out(db(), "INSERT INTO transcription_history (file_name, timestamp, title, transcription_text) "
                "VALUES ('', 6, NULL, 'x');");
  // The error takes the place of the whole list, so row 1 is not handed out as if it were the full
  // history. Index 4 counts from zero: id, file_name, timestamp, saved, title.
  auto all = m->get_history_entries();
  ASSERT_TRUE(all.is_err());
  EXPECT_EQ(all.error(), "Invalid column type Null at index: 4, name: title");
  // Fetching by id touches a single row, so the broken one fails and its neighbour can still be
  // read.
  EXPECT_TRUE(m->get_entry_by_id(2).is_err());
  EXPECT_TRUE(m->get_entry_by_id(1).is_ok());
}

TEST_F(HistoryTest, StoresTheConfidencePayloadCompactlyAndClearsItOnEdit) {
  auto m = make();
  // The quotes in the first word test the escaping. The value 0.9f must come out as 0.9; widened
  // to a double first it would print as 0.8999999761581421.
  speech::TranscriptionConfidencePayload payload{"parakeet", 0.9f, true, {{"hi \"you\"", 0.25f}, {"x", 0.1f}}};
  ASSERT_TRUE(m->save_to_database("", NOW, "T", "hi", "Hi.", "p", std::uint8_t{3}, "model", payload).is_ok());
  EXPECT_EQ(sqlite_cli_out(db(), "SELECT confidence_payload_json FROM transcription_history;"),
            "{\"engine\":\"parakeet\",\"overall_confidence\":0.9,\"mapping_stable\":true,\"words\":"
            "[{\"text\":\"hi \\\"you\\\"\",\"confidence\":0.25},{\"text\":\"x\",\"confidence\":0.1}]}\n");
  auto back = m->get_entry_by_id(1);
  ASSERT_TRUE(back.is_ok() && *back);
  ASSERT_TRUE((*back)->confidence_payload);
  // Compared exactly: the short decimal text has to read back as the same float.
  EXPECT_EQ((*back)->confidence_payload->words[1].confidence, 0.1f);
  EXPECT_EQ((*back)->post_process_action_key, 3);

  // JSON has no way to write infinity, so the number is stored as null. On reading, a null overall
  // confidence makes the whole payload absent, as for row D in the mapping test, although the
  // column itself still holds text.
  payload.overall_confidence = std::numeric_limits<float>::infinity();
  ASSERT_TRUE(m->update_transcription_text(1, "edited", payload, std::string("m2")).is_ok());
  EXPECT_EQ(sqlite_cli_out(db(), "SELECT json_extract(confidence_payload_json, '$.overall_confidence') IS NULL, "
                          "model_name FROM transcription_history;"), "1|m2\n");
  EXPECT_EQ((*m->get_entry_by_id(1))->confidence_payload, std::nullopt);

  // Empty optionals clear the stored values and do not mean "leave as it is". The old confidences
  // and model belonged to the text being replaced.
  ASSERT_TRUE(m->update_transcription_text(1, "manual", std::nullopt, std::nullopt).is_ok());
  EXPECT_EQ(sqlite_cli_out(db(), "SELECT transcription_text, confidence_payload_json IS NULL, model_name IS NULL "
                          "FROM transcription_history;"), "manual|1|1\n");
  // An unknown id changes no row, yet the call succeeds and is announced once like a real edit.
  const int before = events_;
  EXPECT_TRUE(m->update_transcription_text(99, "nobody", std::nullopt, std::nullopt).is_ok());
  EXPECT_EQ(events_, before + 1);
}

TEST_F(HistoryTest, AcceptsOnlyPlainRelativeRecordingNames) {
  auto m = make();
  // A null error marks a name that must be accepted.
  struct Case { const char* name; const char* error; };
  // A ".." is refused at the front and in the middle, and so are an absolute path and a leading
  // ".". A "." or doubled slash further in is let through, as "x//./y.wav" shows.
  const Case cases[] = {
      {"brindlow-1700000000.wav", nullptr}, {"x/y.wav", nullptr}, {"x//./y.wav", nullptr},
      {"", "Recording file name cannot be empty"},
      {"/tmp/a.wav", "Recording file name contains invalid path components"},
      {"../a.wav", "Recording file name contains invalid path components"},
      {"./a.wav", "Recording file name contains invalid path components"},
      {"x/../../a.wav", "Recording file name contains invalid path components"},
  };
  for (const auto& c : cases) {
    auto path = m->get_audio_file_path(c.name);
    if (c.error) {
      ASSERT_TRUE(path.is_err()) << c.name;
      EXPECT_EQ(path.error(), c.error) << c.name;
    } else {
      ASSERT_TRUE(path.is_ok()) << c.name;
      // No recording exists in this test, so the answer is a matter of the name alone. The path is
      // the folder joined with the name as given, with its inner "." still there.
      EXPECT_EQ(*path, recordings() / c.name);
    }
  }
}

TEST(HistoryTitle, FormatsLocalTimeInEnglishWithPaddedFields) {
  auto utc = [](std::int64_t ts) -> std::optional<std::tm> {
    std::time_t t = static_cast<std::time_t>(ts);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
  };
  struct Case { std::int64_t ts; const char* title; };
  // Day and hour are filled to two places with a space, so 5 becomes " 5" and 15:07 becomes "
  // 3:07PM", while 15 and 11 need no filling. Hours 0 and 12 both show as 12 and differ in AM and
  // PM.
  const Case cases[] = {
      {1741187220, "March  5, 2025 -  3:07PM"},     // 15:07
      {1764579900, "December  1, 2025 -  9:05AM"},  // 09:05
      {1764549000, "December  1, 2025 - 12:30AM"},  // just after midnight
      {1764590400, "December  1, 2025 - 12:00PM"},  // noon
      {1765796400, "December 15, 2025 - 11:00AM"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_history_title(c.ts, utc), c.title);
  // Without a local time the title falls back to the raw number of seconds.
  EXPECT_EQ(format_history_title(123, [](std::int64_t) { return std::optional<std::tm>{}; }), "Recording 123");
  // The largest value lies some 292 billion years ahead, beyond what the year field of a tm can
  // hold, so the real conversion fails and the same fallback applies.
  EXPECT_EQ(format_history_title(INT64_MAX, system_local_time), "Recording 9223372036854775807");
}

TEST(HistoryTitle, FollowsTheProcessTimeZone) {
  const char* old = std::getenv("TZ");
  // Copied into a string at once, because the pointer from getenv may no longer be valid after
  // setenv.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("TZ", "XST-5", 1);  // five hours east of UTC, no rules file needed
  tzset();
  const auto title = format_history_title(1741187220, system_local_time);
  // The zone is put back before the check, so a failing expectation cannot leave later tests in
  // the wrong zone. The tzset calls make the C library take up the changed variable.
  if (saved) setenv("TZ", saved->c_str(), 1); else unsetenv("TZ");
  tzset();
  // In the POSIX form of TZ the sign is reversed, so -5 lies east of UTC: 15:07 plus five hours is
  // 20:07.
  EXPECT_EQ(title, "March  5, 2025 -  8:07PM");
}

TEST_F(HistoryTest, SaveWithoutAudioWritesOnlyTheRow) {
  auto m = make();
  // Samples are passed on purpose: with the setting left at its default they must not reach the
  // disk, and the row's file name stays empty.
  auto input = to_save({0.1f, 0.2f}, "hello");
  input.model_name = "parakeet";
  ASSERT_TRUE(m->save_transcription(input).is_ok());
  EXPECT_TRUE(std::filesystem::is_empty(recordings()));
  // NOW is 15:06:40 UTC on 15 June 2025; the fixture's zone is UTC+1.
  EXPECT_EQ(sqlite_cli_out(db(), "SELECT file_name, timestamp, saved, title, transcription_text, model_name, "
                          "post_processed_text IS NULL FROM transcription_history;"),
            "|1750000000|0|June 15, 2025 -  4:06PM|hello|parakeet|1\n");
  EXPECT_EQ(events_, 1);
}

TEST_F(HistoryTest, SaveWithAudioKeepsARecordingNamedAfterTheSecond) {
  settings_.save_audio_recordings = true;
  auto m = make();
  testing::LogCapture logs;
  // The last two samples lie outside the range and must be limited instead of wrapping round.
  // Scaled by 32767, 1.0 gives 7fff, -1.0 gives 8001 and 0.5 gives 3fff; 2.0 stops at 7fff and
  // -3.0 at 8000.
  ASSERT_TRUE(m->save_transcription(to_save({1.0f, -1.0f, 0.5f, 2.0f, -3.0f}, "a")).is_ok());
  bool logged = false;
  // The log target is compared as well as the text, so moving or renaming the logger's target
  // breaks this check.
  for (const auto& r : logs.records())
    logged |= r.target == "brindlow_app_lib::audio_toolkit::audio::utils" &&
              r.message == "Saved WAV file: \"" + (recordings() / "brindlow-1750000000.wav").string() + "\"";
  EXPECT_TRUE(logged);
  // The clock has not moved, so the plain name is taken and a "-1" is added. With no samples a
  // recording is still written, holding just the 44 header bytes.
  ASSERT_TRUE(m->save_transcription(to_save({}, "b")).is_ok());  // same second
  EXPECT_EQ(sqlite_cli_out(db(), "SELECT file_name FROM transcription_history ORDER BY id;"),
            "brindlow-1750000000.wav\nbrindlow-1750000000-1.wav\n");
  const auto first = testing::read_file(recordings() / "brindlow-1750000000.wav");
  // 44 bytes of header and five samples of two bytes.
  ASSERT_EQ(first.size(), 54u);
  // The length is given because the expected bytes contain a zero, at which a plain C string would
  // end.
  EXPECT_EQ(first.substr(44), std::string("\xff\x7f\x01\x80\xff\x3f\xff\x7f\x00\x80", 10));
  EXPECT_EQ(testing::read_file(recordings() / "brindlow-1750000000-1.wav").size(), 44u);

  // Reads the file with an independent parser, which checks the header as well: one channel, 16000
  // samples a second, two bytes a sample, five frames.
  auto python = testing::run_process(
      {"/usr/bin/python3", "-c",
       "import sys, wave\nw = wave.open(sys.argv[1])\n"
       "print(w.getnchannels(), w.getframerate(), w.getsampwidth(), w.getnframes(), w.readframes(5).hex())",
       (recordings() / "brindlow-1750000000.wav").string()});
  EXPECT_EQ(python.out, "1 16000 2 5 ff7f0180ff3fff7f0080\n") << python.err;
}

// The clock stands still, so thirty saves from six threads compete for the same base name. Two
// saves settling on one name would show as a repeated file name or as a row whose recording holds
// another save's sample.
TEST_F(HistoryTest, OverlappingSavesInOneSecondEachKeepTheirOwnRecording) {
  settings_.save_audio_recordings = true;
  auto m = make();
  std::vector<std::thread> threads;
  // Failures are counted here and checked after the join, which keeps the assertions on the main
  // thread.
  std::atomic<int> failures{0};
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        // The number t * 5 + i, from 0 to 29, goes into both the sample and the text, so a row can
        // later be matched with its audio.
        const float level = static_cast<float>(t * 5 + i) / 100.0f;
        if (m->save_transcription(to_save({level}, std::to_string(t * 5 + i))).is_err()) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  auto entries = m->get_history_entries();
  ASSERT_TRUE(entries.is_ok());
  ASSERT_EQ(entries->size(), 30u);
  std::set<std::string> names;
  for (const auto& e : *entries) {
    names.insert(e.file_name);
    // Each row's recording holds that save's own sample.
    const auto bytes = testing::read_file(recordings() / e.file_name);
    ASSERT_EQ(bytes.size(), 46u) << e.file_name;
    // Repeats the division used when saving, so the same float and the same rounding result. Text
    // "7" gives 0.07, then 2293, which is 0x08f5, and the bytes f5 08.
    const auto expected = wav_sample(static_cast<float>(std::stoi(e.transcription_text)) / 100.0f);
    EXPECT_EQ(bytes.substr(44), expected) << e.file_name;
  }
  EXPECT_EQ(names.size(), 30u);
  // One of the saves must get the name without a suffix; the others are told apart by theirs.
  EXPECT_TRUE(names.count("brindlow-1750000000.wav"));
}

// Whatever keeps the row out of the table, the recording stays and the text
// waits in the pending file, which the next save that succeeds empties into
// the history; the person is told where both are.
TEST_F(HistoryTest, AFailedInsertKeepsTheRecordingAndTheTextUntilTheNextSave) {
  // The three causes need different cures further down: drop the trigger, release the lock, or
  // start again.
  enum class Cause { WriteRefused, LockedByAnotherConnection, DamagedFile };
  struct Case {
    const char* what;
    Cause cause;
    const char* error;
  };
  const Case cases[] = {
      {"a write refused", Cause::WriteRefused, "disk says no"},
      {"locked past the busy timeout", Cause::LockedByAnotherConnection, "database is locked"},
      {"damaged under the running program", Cause::DamagedFile, "file is not a database"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for the case alone, since a spoiled database or a leftover pending file would carry
    // over into the next round.
    testing::TempDir dir;
    auto o = options();
    o.data_dir = dir.path() / "data";
    std::vector<std::string> told;
    o.report_problem = [&](const std::string& message) { told.push_back(message); };
    settings_.save_audio_recordings = true;
    // The fixture is shared by the cases, so the count of the previous round has to go.
    events_ = 0;
    auto made = HistoryManager::create(o);
    ASSERT_TRUE(made.is_ok()) << made.error();
    auto m = *made;
    // Optional, so that the lock can be released in the middle of the test by destroying the
    // connection: closing it rolls the open transaction back.
    std::optional<sqlite::Connection> holder;
    switch (c.cause) {
      case Cause::WriteRefused:
        // The trigger refuses inserts alone; the database can still be opened and read. RAISE
        // supplies the error text that the message must repeat.
        sqlite_cli_out(m->db_path(), "CREATE TRIGGER refuse BEFORE INSERT ON transcription_history BEGIN "
                                     "SELECT RAISE(ABORT, 'disk says no'); END;");
        break;
      case Cause::LockedByAnotherConnection: {
        auto opened = sqlite::Connection::open(m->db_path());
        ASSERT_TRUE(opened.is_ok());
        holder.emplace(std::move(*opened));
        ASSERT_TRUE(holder->execute_batch("BEGIN EXCLUSIVE;").is_ok());
        break;
      }
      case Cause::DamagedFile:
        // Overwritten after the manager was created, so the damage is met by the save and not by
        // the check at the start.
        testing::write_file(m->db_path(), std::string(4096, 'x'));
        break;
    }
    auto input = to_save({0.5f}, "the words said");
    input.model_name = "parakeet";
    input.post_processed_text = "The words said.";
    auto saved = m->save_transcription(input);
    ASSERT_TRUE(saved.is_err());
    const auto wav = o.data_dir / "recordings" / "brindlow-1750000000.wav";
    const auto pending = o.data_dir / "history_pending.json";
    // The message has to hold the cause, the path of the pending file and the path of the
    // recording.
    EXPECT_NE(saved.error().find(c.error), std::string::npos) << saved.error();
    EXPECT_NE(saved.error().find(pending.string()), std::string::npos) << saved.error();
    EXPECT_NE(saved.error().find(wav.string()), std::string::npos) << saved.error();
    // Exactly one report, with the same text as the returned error.
    EXPECT_EQ(told, std::vector<std::string>{saved.error()});
    EXPECT_EQ(saved.error().find("the words said"), std::string::npos) << "no dictated words in the message";
    EXPECT_EQ(testing::read_file(wav).size(), 46u);
    EXPECT_NE(testing::read_file(pending).find("the words said"), std::string::npos);
    // No row was added, so no update is announced.
    EXPECT_EQ(events_, 0);

    // The cause goes away; a damaged file goes at the next start.
    holder.reset();
    if (c.cause == Cause::WriteRefused) sqlite_cli_out(m->db_path(), "DROP TRIGGER refuse;");
    // A running manager does not replace a damaged database; the next start sets it aside. The
    // test therefore goes on with a second manager, and the pending text must end up in the new
    // database.
    if (c.cause == Cause::DamagedFile) {
      auto again = HistoryManager::create(o);
      ASSERT_TRUE(again.is_ok()) << again.error();
      m = *again;
      EXPECT_TRUE(m->set_aside_database());
    }
    ASSERT_TRUE(m->save_transcription(to_save({0.25f}, "later")).is_ok());
    auto entries = m->get_history_entries();
    ASSERT_TRUE(entries.is_ok()) << entries.error();
    // The kept text and the new one. The fields checked below show that the pending file carried
    // the whole entry and not just its words.
    ASSERT_EQ(entries->size(), 2u);
    const auto kept = std::find_if(entries->begin(), entries->end(),
                                   [](const HistoryEntry& e) { return e.transcription_text == "the words said"; });
    ASSERT_NE(kept, entries->end());
    EXPECT_EQ(kept->file_name, "brindlow-1750000000.wav");
    EXPECT_EQ(kept->timestamp, NOW);
    EXPECT_EQ(kept->title, "June 15, 2025 -  4:06PM");
    EXPECT_EQ(kept->model_name, "parakeet");
    EXPECT_EQ(kept->post_processed_text, "The words said.");
    EXPECT_FALSE(std::filesystem::exists(pending));
    EXPECT_TRUE(std::filesystem::exists(wav));
  }
}

// A recording that cannot be written never costs the words: the row is
// written without its audio (or, when the database refuses it too, the text
// waits in the pending file), the person hears what was not saved and why,
// and a recordings folder removed while the program runs is made again.
TEST_F(HistoryTest, ARecordingThatCannotBeWrittenStillKeepsTheText) {
  // The first four faults touch the recording alone; the last one keeps the row out of the table
  // as well.
  enum class Fault { FullDisk, ReadOnlyFolder, FolderRemoved, FileInItsPlace, FullDiskAndReadOnlyDatabase };
  struct Case {
    const char* what;
    Fault fault;
    const char* told;  // empty: nothing to tell
    // True just for the removed folder, which can be made again; a file in its place or a refusing
    // disk leaves the row without a recording.
    bool audio_kept;
    // Also decides the expected status: 0 when the save succeeded, 4 when it answered with an
    // error.
    bool row_in_table;
  };
  const Case cases[] = {
      {"a full disk", Fault::FullDisk, "No space left on device", false, true},
      {"a read-only folder", Fault::ReadOnlyFolder, "Read-only file system", false, true},
      {"the folder removed while running", Fault::FolderRemoved, "", true, true},
      {"a file where the folder was", Fault::FileInItsPlace, "could not be created", false, true},
      {"a full disk and a read-only database", Fault::FullDiskAndReadOnlyDatabase, "No space left on device", false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    auto o = options();
    o.data_dir = dir.path() / "data";
    settings_.save_audio_recordings = true;
    const auto recordings = o.data_dir / "recordings";
    // Lies beside the data folder, out of reach of the mounts made for the fault, so it can be
    // written while the fault lasts.
    const auto told_file = dir.path() / "told.txt";
    const int status = testing::run_with_private_mounts([&] {
      // Made before the fault, as in the running program.
      std::string told;
      auto in_child = o;
      in_child.report_problem = [&](const std::string& message) { told += message + "\n"; };
      auto made = HistoryManager::create(in_child);
      // A status of its own, so a store that did not start is not taken for a save that failed.
      if (made.is_err()) return 3;
      switch (c.fault) {
        case Fault::FullDisk:
          if (!testing::mount_full_tmpfs(recordings)) return testing::NO_PRIVATE_MOUNTS;
          break;
        case Fault::ReadOnlyFolder:
          if (!testing::mount_read_only(recordings)) return testing::NO_PRIVATE_MOUNTS;
          break;
        case Fault::FolderRemoved: std::filesystem::remove_all(recordings); break;
        case Fault::FileInItsPlace:
          std::filesystem::remove_all(recordings);
          testing::write_file(recordings, "not a folder");
          break;
        case Fault::FullDiskAndReadOnlyDatabase:
          // Just the database file is made read-only, not the folder around it, so the pending
          // file can still be written next to it.
          if (!testing::mount_full_tmpfs(recordings) || !testing::mount_read_only(o.data_dir / "history.db"))
            return testing::NO_PRIVATE_MOUNTS;
          break;
      }
      // Ten seconds at 16000 samples a second, which makes a recording of 320044 bytes.
      auto saved = (*made)->save_transcription(to_save(std::vector<float>(16000 * 10, 0.25f), "the words said"));
      // The collected messages leave the private mounts through this file, as the checks are made
      // after the body has ended.
      testing::write_file(told_file, told);
      return saved.is_ok() ? 0 : 4;
    });
    // Without private mounts the test ends here and the remaining cases are skipped as well.
    if (status == testing::NO_PRIVATE_MOUNTS) GTEST_SKIP() << "no mount namespace for this test";
    EXPECT_EQ(status, c.row_in_table ? 0 : 4);
    const std::string told = testing::read_file(told_file);
    if (*c.told) {
      EXPECT_NE(told.find("The recording of the last dictation could not be saved"), std::string::npos) << told;
      EXPECT_NE(told.find(c.told), std::string::npos) << told;
      EXPECT_NE(told.find(recordings.string()), std::string::npos) << told;
      EXPECT_EQ(told.find("the words said"), std::string::npos) << "no dictated words in the message";
    } else {
      EXPECT_EQ(told, "");
    }
    if (c.row_in_table) {
      // The row's file name is empty when the audio was lost, so the history does not point to a
      // recording that is not there.
      EXPECT_EQ(sqlite_cli_out(o.data_dir / "history.db", "SELECT file_name, transcription_text FROM transcription_history;"),
                std::string(c.audio_kept ? "brindlow-1750000000.wav" : "") + "|the words said\n");
    } else {
      EXPECT_NE(told.find(o.data_dir.string() + "/history_pending.json"), std::string::npos) << told;
      EXPECT_NE(testing::read_file(o.data_dir / "history_pending.json").find("the words said"), std::string::npos);
    }
    EXPECT_EQ(std::filesystem::exists(recordings / "brindlow-1750000000.wav"), c.audio_kept);
  }
}

// A full or read-only data folder takes neither the row, nor the pending
// file, nor the recording: the dictation is held in memory with its audio,
// listed first as not saved yet (a negative id), told truthfully, and saved
// with its recording once the folder takes writes again: by the next
// dictation, by the retry thread, or by the last try at exit. Made real with
// a full tmpfs or a read-only bind mount in a mount namespace of the test's
// own.
TEST_F(HistoryTest, ADictationTheFolderRefusesIsHeldListedAndSavedOnceTheFolderTakesIt) {
  enum class Fault { FullDisk, ReadOnlyFolder };
  // The three ways a held entry can reach the disk; each has one case below.
  enum class Saver { NextDictation, RetryThread, LastTry };
  struct Case {
    const char* what;
    Fault fault;
    Saver saver;
  };
  const Case cases[] = {
      {"a read-only folder, saved by the next dictation", Fault::ReadOnlyFolder, Saver::NextDictation},
      {"a full disk, saved by the retry thread", Fault::FullDisk, Saver::RetryThread},
      {"a read-only folder, saved by the last try", Fault::ReadOnlyFolder, Saver::LastTry},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    const auto data = dir.path() / "data";
    // Kept outside the data folder, which is full or read-only for part of the body.
    const auto problems = dir.path() / "problems.txt";
    std::filesystem::create_directories(data);
    settings_.save_audio_recordings = true;
    const int status = testing::run_with_private_mounts([&] {
      std::string wrong;
      // Collects what went wrong as text; outside the private mounts the test compares that text
      // with an empty string, so a failure shows its description.
      auto expect = [&](bool holds, const std::string& what) {
        if (!holds) wrong += what + "\n";
      };
      // Mounted before the store is created, so that the database and recordings live on the small
      // disk. The read-only mount comes after creation instead, because the store has to write its
      // files first.
      if (c.fault == Fault::FullDisk && ::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=1m") != 0) {
        return testing::NO_PRIVATE_MOUNTS;
      }
      std::string told;
      int withdrawn = 0;
      auto o = options();
      o.data_dir = data;
      o.report_problem = [&](const std::string& message) { told += message + "\n"; };
      o.held_entries_saved = [&] { ++withdrawn; };
      // Shortened just for the case that waits for the thread, so the test does not sit through
      // the normal interval.
      if (c.saver == Saver::RetryThread) o.retry_interval = std::chrono::milliseconds(20);
      auto made = HistoryManager::create(o);
      if (made.is_err()) return 3;
      auto& m = **made;
      switch (c.fault) {
        case Fault::FullDisk: {
          std::ofstream fill(data / ".fill", std::ios::binary);
          const std::string block(4096, '\0');
          // Writes blocks until the disk takes no more and the stream fails.
          while (fill.write(block.data(), static_cast<std::streamsize>(block.size()))) {
          }
          break;
        }
        case Fault::ReadOnlyFolder:
          if (!testing::mount_read_only(data)) return testing::NO_PRIVATE_MOUNTS;
          break;
      }
      const bool first_saved = m.save_transcription(to_save(std::vector<float>(16000, 0.25f), "the first words")).is_ok();
      // Five seconds apart, the two dictations get different recording names and a clear order.
      clock_->advance(std::chrono::seconds(5));
      const bool second_saved = m.save_transcription(to_save(std::vector<float>(16000, 0.5f), "the second words")).is_ok();
      expect(!first_saved && !second_saved, "a save answered success under the fault");
      expect(told.find("held in memory") != std::string::npos, "not told that the text is held in memory: " + told);
      expect(told.find("not saved yet") != std::string::npos, "not told how History shows it: " + told);
      // That wording would be untrue here, since the audio is held in memory together with the
      // text.
      expect(told.find("kept without the audio") == std::string::npos, "told what did not happen: " + told);
      expect(told.find("words") == std::string::npos, "dictated words in the message");
      // Held entries count downwards from -1, so their ids cannot meet those of table rows. The
      // second dictation has -2 and stands first as the newer one.
      const auto held = m.unsaved_entries();
      expect(held.size() == 2 && held[0].id == -2 && held[0].transcription_text == "the second words" &&
                 held[1].id == -1 && held[1].transcription_text == "the first words",
             "the held entries are not listed newest first under negative ids");
      // Held entries take part in paging: skipping one passes over -2 and leaves -1.
      auto page = m.get_history_entries_paginated(1, 1);
      expect(page.is_ok() && page->size() == 1 && (*page)[0].id == -1, "the second page does not hold the older one");
      // The result is the number of entries still held, so 2 means that nothing was saved and
      // nothing was lost.
      expect(m.save_held_entries() == 2, "a retry under the fault saved");

      switch (c.fault) {
        case Fault::FullDisk: std::filesystem::remove(data / ".fill"); break;
        case Fault::ReadOnlyFolder:
          // Remounting without the read-only flag makes the folder writable again. A failure gets
          // its own status, because the rest would then fail for the wrong reason.
          if (::mount(nullptr, data.c_str(), nullptr, MS_BIND | MS_REMOUNT, nullptr) != 0) return 5;
          break;
      }
      clock_->advance(std::chrono::seconds(5));
      switch (c.saver) {
        case Saver::NextDictation:
          expect(m.save_transcription(to_save({}, "the third words")).is_ok(), "the next dictation failed");
          break;
        // The result of the wait is dropped because the check after the switch reports entries
        // that are still held.
        case Saver::RetryThread:
          (void)testing::wait_for([&] { return m.unsaved_entries().empty(); });
          break;
        case Saver::LastTry: expect(m.save_held_entries() == 0, "the last try left some held"); break;
      }
      expect(m.unsaved_entries().empty(), "entries still held");
      // One withdrawal for both entries together, not one for each.
      expect(withdrawn == 1, "the message was withdrawn " + std::to_string(withdrawn) + " times");
      // Read while the private mounts are still in place; the small disk and its database cannot
      // be seen from outside.
      const std::string rows = sqlite_cli_out(data / "history.db",
                                              "SELECT transcription_text, file_name FROM transcription_history "
                                              "ORDER BY timestamp, id;");
      // The entries keep the time of the dictation, not of the late save: the names end in 000 and
      // 005 although the clock now stands at 010.
      std::string wanted = "the first words|brindlow-1750000000.wav\nthe second words|brindlow-1750000005.wav\n";
      if (c.saver == Saver::NextDictation) wanted += "the third words|brindlow-1750000010.wav\n";
      expect(rows == wanted, "the table holds: " + rows);
      for (const char* name : {"brindlow-1750000000.wav", "brindlow-1750000005.wav"}) {
        std::error_code ec;
        // One second of audio is 16000 samples of two bytes plus the header, 32044 bytes. The
        // overload with an error code does not throw; for a missing file it returns the largest
        // value, which fails the comparison and is noted.
        expect(std::filesystem::file_size(data / "recordings" / name, ec) == 44 + 2 * 16000, "no whole recording " +
                                                                                                std::string(name));
      }
      testing::write_file(problems, wrong);
      return 0;
    });
    if (status == testing::NO_PRIVATE_MOUNTS) GTEST_SKIP() << "no mount namespace for this test";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testing::read_file(problems), "");
  }
}

// The pending file is the only copy of those words: an entry already in the
// table (a crash between the insert and the file's rewrite) goes in once, a
// start adds what waits, and a file that cannot be read is kept aside.
TEST_F(HistoryTest, ThePendingFileAddsEachEntryOnceAndKeepsAnUnreadableOneAside) {
  const auto pending = dir_.path() / "data" / "history_pending.json";
  // Matches the row inserted below in file name, time and text but carries an action key that the
  // row lacks. It must still count as the same dictation.
  const std::string entry_a =
      R"({"file_name":"","timestamp":1749990000,"title":"t","transcription_text":"already in",)"
      R"("post_processed_text":null,"post_process_prompt":null,"post_process_action_key":3,"model_name":null,)"
      R"("confidence_payload":null})";
  const std::string entry_b =
      R"({"file_name":"brindlow-1749990001.wav","timestamp":1749990001,"title":"t","transcription_text":"waiting",)"
      R"("post_processed_text":null,"post_process_prompt":null,"post_process_action_key":null,"model_name":"m",)"
      R"("confidence_payload":null})";
  {
    // The block ends this manager before the pending file is written, so the file is first met by
    // the start that follows.
    auto m = make();
    ASSERT_TRUE(m);
    sqlite_cli_out(db(), "INSERT INTO transcription_history (file_name, timestamp, saved, title, transcription_text) "
                         "VALUES ('', 1749990000, 0, 't', 'already in');");
  }
  testing::write_file(pending, "[" + entry_a + "," + entry_b + "]");
  testing::LogCapture logs;
  auto m = make();
  ASSERT_TRUE(m);
  EXPECT_EQ(sqlite_cli_out(db(), "SELECT transcription_text, file_name, model_name FROM transcription_history "
                                 "ORDER BY timestamp;"),
            "already in||\nwaiting|brindlow-1749990001.wav|m\n");
  EXPECT_FALSE(std::filesystem::exists(pending));
  // One, not two: the entry already in the table is dropped from the file without being counted as
  // added.
  EXPECT_TRUE(logs.contains("Added 1 kept dictation(s) from"));

  // The second element has a number as its title and lacks the other fields, which makes the file
  // unreadable as a whole. The call still succeeds, with nothing added.
  testing::write_file(pending, "[" + entry_b + ", {\"title\": 5}]");
  auto added = m->add_pending_entries();
  ASSERT_TRUE(added.is_ok()) << added.error();
  EXPECT_EQ(*added, 0u);
  EXPECT_FALSE(std::filesystem::exists(pending));
  std::vector<std::string> aside;
  for (const auto& f : std::filesystem::directory_iterator(pending.parent_path())) {
    // Searching backwards from position 0 finds the text just there, so this tests for a name that
    // starts with the prefix.
    if (f.path().filename().string().rfind("history_pending.json.corrupt-", 0) == 0) aside.push_back(f.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  // The copy still holds the sound entry too, so nothing in the file is lost to the broken one.
  EXPECT_NE(testing::read_file(aside[0]).find("waiting"), std::string::npos);
}

// The row is already written when the announcement fails, so the failure is logged and the save
// still reports success.
TEST_F(HistoryTest, AFailedAnnouncementDoesNotFailTheSave) {
  fail_emit_ = true;
  auto m = make();
  testing::LogCapture logs;
  EXPECT_TRUE(m->save_transcription(to_save({}, "a")).is_ok());
  EXPECT_TRUE(logs.contains("Failed to emit history-updated event: no window"));
}

TEST_F(HistoryTest, RetentionDeletesOnlyUnsavedEntriesPastThePeriod) {
  struct Case {
    // An entry of exactly keep_age stays and one of drop_age, a second older, goes. For two weeks
    // the limit is NOW - 1209600 = 1748790400: that timestamp is kept and 1748790399 is deleted.
    RecordingRetentionPeriod period;
    std::int64_t keep_age, drop_age;
  };
  const Case cases[] = {
      {RecordingRetentionPeriod::Weeks2, 14 * DAY, 14 * DAY + 1},
      {RecordingRetentionPeriod::Days3, 3 * DAY, 3 * DAY + 1},
      {RecordingRetentionPeriod::Months3, 90 * DAY, 90 * DAY + 1},
      {RecordingRetentionPeriod::PreserveLimit, 90 * DAY, 90 * DAY + 1},
  };
  auto m = make();
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.period));
    // One manager serves the cases, so the rows of the round before are cleared and the files
    // written anew.
    sqlite_cli_out(db(), "DELETE FROM transcription_history;");
    testing::write_file(recordings() / "keep.wav", "k");
    testing::write_file(recordings() / "drop.wav", "d");
    testing::write_file(recordings() / "saved.wav", "s");
    insert_row(NOW - c.keep_age, "keep.wav");
    insert_row(NOW - c.drop_age, "drop.wav");
    // Far older than any of the periods; the saved mark alone keeps both the row and its file.
    insert_row(NOW - 1000 * DAY, "saved.wav", true);
    ASSERT_TRUE(m->cleanup_by_time(c.period).is_ok());
    EXPECT_EQ(sqlite_cli_out(db(), "SELECT file_name FROM transcription_history ORDER BY id;"), "keep.wav\nsaved.wav\n");
    EXPECT_TRUE(std::filesystem::exists(recordings() / "keep.wav"));
    EXPECT_FALSE(std::filesystem::exists(recordings() / "drop.wav"));
    EXPECT_TRUE(std::filesystem::exists(recordings() / "saved.wav"));
  }
}

TEST_F(HistoryTest, SaveAppliesTheRetentionPeriodReadFromTheSettings) {
  settings_.recording_retention_period = RecordingRetentionPeriod::Days3;
  auto m = make();
  // Inserted after the manager has started, so it is the save that has to remove the four-day-old
  // row. The two-day-old one is within the three days and stays.
  insert_row(NOW - 4 * DAY, "");
  insert_row(NOW - 2 * DAY, "");
  ASSERT_TRUE(m->save_transcription(to_save({}, "new")).is_ok());
  EXPECT_EQ(sqlite_cli_out(db(), "SELECT timestamp FROM transcription_history ORDER BY id;"),
            std::to_string(NOW - 2 * DAY) + "\n" + std::to_string(NOW) + "\n");
}

TEST_F(HistoryTest, RetentionRemovesOnlyFilesInsideTheRecordingsFolder) {
  auto m = make();
  const auto outside = dir_.path() / "outside";
  testing::write_file(outside / "victim.wav", "v");
  testing::write_file(dir_.path() / "data" / "history-sibling.wav", "s");
  // "link/victim.wav" looks like a plain name inside the folder and leads outside only once the
  // link is followed, so checking the text of the name would not be enough.
  std::filesystem::create_symlink(outside, recordings() / "link");
  // Timestamp 1 makes the four rows old. The rows go in any case; the name decides only whether a
  // file is removed, and an empty name or a missing file is no failure.
  for (const char* name : {"link/victim.wav", "../history-sibling.wav", "", "gone.wav"}) insert_row(1, name);
  testing::LogCapture logs;
  ASSERT_TRUE(m->cleanup_by_time(RecordingRetentionPeriod::Weeks2).is_ok());
  EXPECT_EQ(sqlite_cli_out(db(), "SELECT COUNT(*) FROM transcription_history;"), "0\n");
  EXPECT_TRUE(std::filesystem::exists(outside / "victim.wav"));
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "data" / "history-sibling.wav"));
  EXPECT_FALSE(logs.contains("WAV file"));
  EXPECT_TRUE(logs.contains("Cleaned up 4 old history entries based on retention period"));
}

// A change of period can make thousands of entries old at once: the bounded
// batches go on until every one of them is gone, and nothing newer is taken.
TEST_F(HistoryTest, RetentionDeletesEveryOldEntryAcrossSeveralBatches) {
  auto m = make();
  // One transaction around the inserts spares a commit to disk for each of the 700 rows.
  std::string rows = "BEGIN;";
  // With the LIMIT 256 of the retention query checked above, 700 rows take three rounds: 256, 256
  // and 188. The three rows with recordings are the newest of the old ones, so a scan from the
  // oldest reaches them last.
  for (int i = 0; i < 700; ++i) {
    rows += "INSERT INTO transcription_history (file_name, timestamp, saved, title, transcription_text) VALUES ('" +
            (i < 3 ? "old-" + std::to_string(i) + ".wav" : std::string()) + "', " + std::to_string(NOW - 20 * DAY - i) +
            ", 0, 't', 'x');";
  }
  rows += "COMMIT;";
  sqlite_cli_out(db(), rows);
  for (int i = 0; i < 3; ++i) testing::write_file(recordings() / ("old-" + std::to_string(i) + ".wav"), "o");
  // Two rows that must survive: one that is unsaved but a day old, and one past the period but
  // marked as saved.
  insert_row(NOW - DAY, "");
  insert_row(NOW - 30 * DAY, "", true);
  testing::LogCapture logs;
  ASSERT_TRUE(m->cleanup_by_time(RecordingRetentionPeriod::Weeks2).is_ok());
  EXPECT_EQ(sqlite_cli_out(db(), "SELECT timestamp, saved FROM transcription_history ORDER BY id;"),
            std::to_string(NOW - DAY) + "|0\n" + std::to_string(NOW - 30 * DAY) + "|1\n");
  EXPECT_TRUE(std::filesystem::is_empty(recordings()));
  // The log gives the total over the batches, not the size of the last one.
  EXPECT_TRUE(logs.contains("Cleaned up 700 old history entries based on retention period"));
}

}  // namespace
}  // namespace brindlow::stores
