// The history entry commands on a real database, checked with the sqlite3
// tool: paging, the saved flag under concurrent toggles, deleting and
// clearing with their recordings, reading a recording, the retention period
// and editing a transcript.
#include "commands/history/entries.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "history_commands_fixture.h"
#include "support/log_capture.h"

namespace brindlow::commands::history {
namespace {

using testing_support::FIXTURE_NOW;
using testing_support::HistoryCommandsFixture;
// In seconds, the same unit as FIXTURE_NOW and the timestamp column.
constexpr std::int64_t DAY = 86'400;

class HistoryEntries : public HistoryCommandsFixture {
 protected:
  // Writes only the file. A row refers to it when insert_row is given the same name.
  fs::path recording(const std::string& name, const std::string& bytes = "RIFF....") {
    const auto path = recordings() / name;
    testing::write_file(path, bytes);
    return path;
  }
};

TEST_F(HistoryEntries, PagesFollowTheNewestFirstOrder) {
  // Inserted out of time order on purpose: sorting by descending id would give mid, new, old, so
  // only sorting by timestamp yields new, mid, old.
  const auto old_id = insert_row("", FIXTURE_NOW - 20);
  const auto new_id = insert_row("", FIXTURE_NOW);
  const auto mid_id = insert_row("", FIXTURE_NOW - 10);
  auto ids = [](const Result<std::vector<HistoryEntry>>& entries) {
    std::vector<std::int64_t> out;
    for (const auto& e : entries.value()) out.push_back(e.id);
    return out;
  };
  EXPECT_EQ(ids(history->get_history_entries()), (std::vector<std::int64_t>{new_id, mid_id, old_id}));
  struct Case {
    std::uint64_t limit, offset;
    std::vector<std::int64_t> expected;
  };
  // A limit of 0 means no rows, not unlimited, and an offset equal to the row count gives an empty
  // page. UINT64_MAX does not fit SQLite's signed 64-bit integers: wrapped to -1, the limit would
  // mean "no limit" and the offset would count as 0, returning all three rows instead of none.
  for (const Case& c : std::vector<Case>{{2, 0, {new_id, mid_id}},
                                         {2, 1, {mid_id, old_id}},
                                         {0, 0, {}},
                                         {5, 3, {}},
                                         {UINT64_MAX, UINT64_MAX, {}}}) {
    EXPECT_EQ(ids(history->get_history_entries_paginated(c.limit, c.offset)), c.expected) << c.limit << "/" << c.offset;
  }
}

TEST_F(HistoryEntries, ToggleFlipsAtomicallyAndAnnouncesEachChange) {
  testing::LogCapture logs;
  const auto id = insert_row("");
  ASSERT_TRUE(toggle_history_entry_saved(app, *history, id).is_ok());
  EXPECT_EQ(sql("SELECT saved FROM transcription_history WHERE id = " + std::to_string(id)), "1\n");
  EXPECT_TRUE(logs.contains("Toggled saved status for entry " + std::to_string(id) + ": true"));
  ASSERT_TRUE(toggle_history_entry_saved(app, *history, id).is_ok());
  EXPECT_EQ(sql("SELECT saved FROM transcription_history WHERE id = " + std::to_string(id)), "0\n");
  EXPECT_EQ(updates(), 2u);

  // No row has this id. The toggle reports an error and announces nothing, so the count stays at
  // 2.
  auto missing = toggle_history_entry_saved(app, *history, id + 100);
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error(), "Query returned no rows");
  EXPECT_EQ(updates(), 2u);

  // Two writers toggling at the same moment: an even number of toggles must
  // leave the flag where it started, which a read-then-write loses.
  std::vector<std::thread> writers;
  // Four threads with 25 toggles each make 100 flips, so a flag that starts at 0 must end at 0.
  // One lost flip would leave 99 and a flag of 1.
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&] {
      for (int i = 0; i < 25; ++i) EXPECT_TRUE(toggle_history_entry_saved(app, *history, id).is_ok());
    });
  }
  // The threads use id, app and history by reference, and the flag is final only once all of them
  // are done, so the join must come before the query.
  for (auto& w : writers) w.join();
  EXPECT_EQ(sql("SELECT saved FROM transcription_history WHERE id = " + std::to_string(id)), "0\n");
}

TEST_F(HistoryEntries, DeleteRemovesOnlyRecordingsInsideTheFolder) {
  testing::LogCapture logs;
  const auto kept_wav = recording("brindlow-1.wav");
  // The saved flag does not shield an entry from an explicit delete: both this row and its
  // recording must go.
  const auto with_file = insert_row("brindlow-1.wav", FIXTURE_NOW, /*saved=*/true);
  const auto without = insert_row("");
  const auto imported = insert_row("file::take1.wav");
  // Simply joined to the recordings folder, this name would step up out of it.
  const auto escaping = insert_row("../history.db");
  // A folder inside the recordings folder that leads out of it.
  const fs::path outside = dir.path() / "outside";
  fs::create_directories(outside);
  testing::write_file(outside / "x.wav", "keep");
  // "out/x.wav" has no suspicious component, so a check of the name alone lets it pass. Only
  // resolving the link shows that it leaves the folder, which is why its refusal has a different
  // message from the "../" one.
  fs::create_directory_symlink(outside, recordings() / "out");
  const auto through_link = insert_row("out/x.wav");

  // 9999 matches no row, yet deleting it must succeed like the others.
  for (auto id : {with_file, without, imported, escaping, through_link, std::int64_t{9999}}) {
    ASSERT_TRUE(delete_history_entry(app, *history, id).is_ok()) << id;
  }
  EXPECT_FALSE(fs::exists(kept_wav));
  EXPECT_TRUE(fs::exists(db()));
  EXPECT_TRUE(fs::exists(outside / "x.wav"));
  // Refusing to touch a file does not keep its row: the entries with rejected names are gone too.
  EXPECT_EQ(sql("SELECT COUNT(*) FROM transcription_history"), "0\n");
  // One event per call, including the one for the id that has no row, unlike a failed toggle.
  EXPECT_EQ(updates(), 6u);
  EXPECT_TRUE(logs.contains("Refusing to delete recording for invalid file path '../history.db': Recording file name "
                            "contains invalid path components"));
  EXPECT_TRUE(logs.contains(
      "Refusing to delete recording for invalid file path 'out/x.wav': Recording path escapes the recordings directory"));
  EXPECT_TRUE(logs.contains("Deleted history entry with id: 9999"));
}

TEST_F(HistoryEntries, ClearRemovesEverythingButImportsAndOutsideFiles) {
  testing::LogCapture logs;
  const auto dictated = recording("brindlow-2.wav");
  // An import's name never names a recording, even when such a file exists.
  const auto import_named = recording("file::take1.wav");
  // Clearing ignores the saved flag as well, so this row and its recording are expected to go.
  insert_row("brindlow-2.wav", FIXTURE_NOW, /*saved=*/true);
  insert_row("file::take1.wav");
  insert_row("");
  insert_row("../history.db");
  ASSERT_TRUE(clear_all_history(app, *history).is_ok());
  EXPECT_FALSE(fs::exists(dictated));
  EXPECT_TRUE(fs::exists(import_named));
  EXPECT_TRUE(fs::exists(db()));
  EXPECT_EQ(sql("SELECT COUNT(*) FROM transcription_history"), "0\n");
  // All four rows count, including the import, the one without a file name and the one whose file
  // was refused.
  EXPECT_TRUE(logs.contains("Cleared all history (4 entries)"));
  EXPECT_TRUE(logs.contains("Refusing to delete file with invalid name '../history.db': Recording file name contains "
                            "invalid path components"));
  // A single event covers the whole clear, however many rows it removed.
  EXPECT_EQ(updates(), 1u);
}

TEST_F(HistoryEntries, ReadRecordingAudioRefusesEverythingButAFileInTheFolder) {
  // The explicit length of 7 is needed because the literal holds a zero byte after "RIFF"; built
  // without it, the string would stop at 4 bytes and the test would not cover binary content.
  const std::string bytes("RIFF\x00\xff\x10", 7);
  recording("take.wav", bytes);
  // The target is a valid recording in the same folder, so the refusal can only come from the name
  // being a link.
  fs::create_symlink(recordings() / "take.wav", recordings() / "link.wav");
  fs::create_directory(recordings() / "dir.wav");
  fs::create_directories(dir.path() / "outside");
  testing::write_file(dir.path() / "outside" / "x.wav", "secret");
  fs::create_directory_symlink(dir.path() / "outside", recordings() / "out");

  auto read = read_recording_audio(*history, "take.wav");
  ASSERT_TRUE(read.is_ok()) << read.error();
  EXPECT_EQ(std::string(read->begin(), read->end()), bytes);
  struct Case {
    std::string name, expected;
  };
  // "./take.wav" is refused although it would lead to an existing file: a dot component is enough.
  // The absolute path matters because joining one to a folder with fs::path's / operator discards
  // the folder. The last case passes the name checks and fails with the system's own error for a
  // file that does not exist.
  for (const auto& c : std::vector<Case>{
           {"", "Recording file name cannot be empty"},
           {"../history.db", "Recording file name contains invalid path components"},
           {"/etc/passwd", "Recording file name contains invalid path components"},
           {"./take.wav", "Recording file name contains invalid path components"},
           {"out/x.wav", "Recording path escapes the recordings directory"},
           {"link.wav", "Recording path must be a regular file, not a symbolic link"},
           {"dir.wav", "Recording path must be a regular file, not a symbolic link"},
           {"missing.wav", "No such file or directory (os error 2)"},
       }) {
    auto refused = read_recording_audio(*history, c.name);
    ASSERT_TRUE(refused.is_err()) << c.name;
    EXPECT_EQ(refused.error(), c.expected) << c.name;
  }
}

TEST_F(HistoryEntries, RecordingBytesAnswerIsTheJsonArrayOfTheBytes) {
  EXPECT_EQ(recording_bytes_json({}), "[]");
  std::vector<std::uint8_t> bytes(70'000);
  // The fixed seed yields the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  // Pins both ends of the byte range at the front, one digit and three digits long, and a
  // three-digit number as the last element, just before the closing bracket.
  bytes[0] = 0;
  bytes[1] = 255;
  bytes.back() = 100;
  // nlohmann::json turns a vector of bytes into an array of numbers, and dump() without an indent
  // writes no spaces, so the answer must match this compact form exactly.
  EXPECT_EQ(recording_bytes_json(bytes), nlohmann::json(bytes).dump());
}

TEST_F(HistoryEntries, RetentionPeriodIsStoredAppliedAndAnnouncedWhenRowsGo) {
  // The accepted values below are lowercase, such as "days3"; the enumerator's own spelling is
  // rejected and the stored setting stays as it was.
  auto refused = update_recording_retention_period(app, *history, "Weeks2");
  ASSERT_TRUE(refused.is_err());
  EXPECT_EQ(refused.error(), "Invalid retention period: Weeks2");
  EXPECT_EQ(settings::get_settings(app).recording_retention_period, settings::RecordingRetentionPeriod::Weeks2);

  // The rows at 89 and 91 days stand on either side of the cutoff: timestamps 1,742,310,400 and
  // 1,742,137,600. The saved row is far older than both and must outlast every period tried here.
  const auto recent = insert_row("", FIXTURE_NOW - 89 * DAY);
  insert_row("", FIXTURE_NOW - 91 * DAY);
  const auto kept_saved = insert_row("", FIXTURE_NOW - 200 * DAY, /*saved=*/true);
  ASSERT_TRUE(update_recording_retention_period(app, *history, "never").is_ok());
  // "never" is accepted but stored as PreserveLimit, and it still removes the unsaved row that is
  // 91 days old.
  EXPECT_EQ(settings::get_settings(app).recording_retention_period, settings::RecordingRetentionPeriod::PreserveLimit);
  EXPECT_EQ(sql("SELECT id FROM transcription_history ORDER BY id"),
            std::to_string(recent) + "\n" + std::to_string(kept_saved) + "\n");
  EXPECT_EQ(updates(), 1u);
  // Nothing more to remove: nothing to announce.
  ASSERT_TRUE(update_recording_retention_period(app, *history, "months3").is_ok());
  EXPECT_EQ(updates(), 1u);
  // At 89 days the recent row is now well past the limit and goes, which brings the second event.
  // Only the saved row remains.
  ASSERT_TRUE(update_recording_retention_period(app, *history, "days3").is_ok());
  EXPECT_EQ(sql("SELECT id FROM transcription_history"), std::to_string(kept_saved) + "\n");
  EXPECT_EQ(updates(), 2u);
}

// The edit replaces the text the entry shows and copies: the final text
// when there is one (the transcript under it is kept), else the transcript.
// The model that heard the dictation stays named either way.
TEST_F(HistoryEntries, EditingReplacesTheShownTextAndKeepsTheModel) {
  struct Case {
    const char* name;
    const char* final_text;  // nullptr: no final text stored
    const char* expected;    // transcript|final|model
  };
  // The tool separates columns with "|" and prints NULL as nothing, so the two adjacent bars in
  // the first case mean that no final text was created by the edit.
  const Case cases[] = {
      {"transcript only", nullptr, "fixed text||Old model\n"},
      {"rule or model output", "Some text.", "some text|fixed text|Old model\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The queries below have no WHERE clause, so the previous case's row has to go first.
    sql("DELETE FROM transcription_history");
    const auto id = insert_row("");
    if (c.final_text) {
      sql(std::string("UPDATE transcription_history SET post_processed_text = '") + c.final_text + "' WHERE id = " +
          std::to_string(id));
    }
    // Events add up across the cases, so each one is measured from its own starting count.
    const auto before = updates();
    ASSERT_TRUE(update_history_entry_text(*history, id, "fixed text").is_ok());
    EXPECT_EQ(sql("SELECT transcription_text, post_processed_text, model_name FROM transcription_history"), c.expected);
    // Word confidences belong to the transcript: an edit of it drops them.
    if (!c.final_text) {
      // insert_row stored '{}' here, so a NULL can only come from the edit.
      EXPECT_EQ(sql("SELECT confidence_payload_json IS NULL FROM transcription_history"), "1\n");
    }
    EXPECT_EQ(updates(), before + 1);
  }
  // Editing an id that has no row succeeds, as deleting one does, whereas toggling one is an
  // error.
  EXPECT_TRUE(update_history_entry_text(*history, 987654, "nobody").is_ok());
}

}  // namespace
}  // namespace brindlow::commands::history
