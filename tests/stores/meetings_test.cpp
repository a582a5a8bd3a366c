/*
 * Runs the meeting store against a real SQLite file in a temporary directory, with time supplied
 * by a fake clock that the tests move by hand. A note store is opened on the same directory first,
 * because notes and meetings share one table and are told apart by its kind column. Tests write
 * through the store and then read the result back twice over: through the store's own getters and
 * through the sqlite command line, which bypasses the store's code. The command line is also used
 * to plant rows and triggers that the store's interface cannot produce.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "common/sqlite/connection.h"
#include "stores/meetings.h"
#include "stores/notes.h"
#include "support/fake_clock.h"
#include "support/sqlite_cli.h"
#include "support/temp_dir.h"

namespace brindlow::stores {
namespace {

using testing::sqlite_cli;

constexpr std::int64_t NOW_MS = 1'750'000'000'000;

using testing::sqlite_cli_out;

// Both managers hold the same clock pointer, so one set_now call changes the time for notes and
// meetings alike.
class MeetingsTest : public ::testing::Test {
 protected:
  // The time is set before either manager exists, so nothing they write at start-up carries
  // another time. Checks here are EXPECT because gtest's ASSERT macros return from the function,
  // which a constructor does not allow.
  MeetingsTest() {
    set_now(NOW_MS);
    auto n = NoteManager::create(NotesOptions{dir_.path(), clock_});
    EXPECT_TRUE(n.is_ok()) << n.error();
    notes_ = *n;
    auto m = MeetingManager::create(NotesOptions{dir_.path(), clock_});
    EXPECT_TRUE(m.is_ok()) << m.error();
    meetings_ = *m;
  }
  // A default SystemTime is the clock's epoch, so ms is counted from there and comes back
  // unchanged in created_at and updated_at.
  void set_now(std::int64_t ms) { clock_->set_system_time(Clock::SystemTime{} + std::chrono::milliseconds(ms)); }
  std::filesystem::path db() const { return dir_ / "meetings.db"; }

  // Members are destroyed in reverse order, so the directory object outlives both managers and the
  // database they work on. Keep it first.
  testing::TempDir dir_;
  std::shared_ptr<testing::FakeClock> clock_ = std::make_shared<testing::FakeClock>();
  std::shared_ptr<NoteManager> notes_;
  std::shared_ptr<MeetingManager> meetings_;
};

// Two orders are kept apart here: the transcript grows in the order of the calls, while the
// segments come back by timestamp and, at equal timestamps, by insertion.
TEST_F(MeetingsTest, SegmentsAppendToTheTranscriptAndComeBackInTimeOrder) {
  auto meeting = meetings_->create_meeting("Sync", "Zoom");
  ASSERT_TRUE(meeting.is_ok()) << meeting.error();
  EXPECT_EQ(meeting->created_at, NOW_MS);
  EXPECT_EQ(meeting->updated_at, NOW_MS);
  set_now(NOW_MS + 10);
  auto late = meetings_->append_segment_with_speaker(meeting->id, "later. ", 5000, "Speaker 2");
  ASSERT_TRUE(late.is_ok()) << late.error();
  EXPECT_EQ(late->speaker, "Speaker 2");
  ASSERT_TRUE(meetings_->append_segment_with_speaker(meeting->id, "early. ", 1000, "").is_ok());
  // Third call, same timestamp as "early. ", so the segments read early (1000, id 2), tie (1000,
  // id 3), later (5000, id 1).
  ASSERT_TRUE(meetings_->append_segment_with_speaker(meeting->id, "tie. ", 1000, "Speaker 1").is_ok());

  auto back = meetings_->get_meeting_by_id(meeting->id);
  ASSERT_TRUE(back.is_ok()) << back.error();
  EXPECT_EQ(back->transcript, "later. early. tie. ");
  // Appending moves updated_at from the creation time to the clock's time at the append.
  EXPECT_EQ(back->updated_at, NOW_MS + 10);
  ASSERT_EQ(back->segments.size(), 3u);
  EXPECT_EQ(back->segments[0].content, "early. ");
  EXPECT_EQ(back->segments[1].content, "tie. ");
  EXPECT_EQ(back->segments[2].content, "later. ");
  EXPECT_EQ(to_json(back->segments[1]).dump(),
            "{\"id\":3,\"meeting_id\":1,\"timestamp_ms\":1000,\"content\":\"tie. \",\"speaker\":\"Speaker 1\"}");
  // The text is checked in two pieces, up to the segments key and from the end of that array,
  // which pins the key order without spelling out the array again.
  const auto json = to_json(*back).dump();
  EXPECT_EQ(json.substr(0, json.find("\"segments\"")),
            "{\"id\":1,\"title\":\"Sync\",\"app_name\":\"Zoom\",\"transcript\":\"later. early. tie. \","
            "\"category\":\"\",\"is_pinned\":false,\"is_archived\":false,\"summary\":\"\",\"action_items\":\"\",");
  EXPECT_NE(json.find("],\"created_at\":1750000000000,\"updated_at\":1750000000010}"), std::string::npos);
}

TEST_F(MeetingsTest, ASegmentNeverAttachesToANoteOrToNothing) {
  auto note = notes_->create_note("n", "note text");
  ASSERT_TRUE(note.is_ok());
  // Both ways to miss are tried: the id of a row that exists but is a note, and an id with no row
  // at all.
  for (std::int64_t id : {note->id, std::int64_t{42}}) {
    auto appended = meetings_->append_segment_with_speaker(id, "stray", 1, "");
    ASSERT_TRUE(appended.is_err()) << id;
    EXPECT_EQ(appended.error(), "Query returned no rows");
  }
  // The note's text sits in the transcript column, so a stray append that ignored kind would show
  // up here as "note textstray".
  EXPECT_EQ(sqlite_cli_out(db(), "SELECT COUNT(*) FROM meeting_segments; SELECT transcript FROM meetings;"),
            "0\nnote text\n");
}

TEST_F(MeetingsTest, AFailedSegmentInsertLeavesTheTranscriptAlone) {
  auto meeting = meetings_->create_meeting("m", "");
  // The trigger makes SQLite itself reject the segment row, and RAISE's text becomes the error the
  // store returns.
  sqlite_cli_out(db(), "CREATE TRIGGER refuse BEFORE INSERT ON meeting_segments BEGIN SELECT RAISE(ABORT, 'no'); END;");
  auto appended = meetings_->append_segment_with_speaker(meeting->id, "lost?", 1, "");
  ASSERT_TRUE(appended.is_err());
  EXPECT_EQ(appended.error(), "no");
  // The bar separates columns; nothing before it means the transcript is still empty, so text and
  // segment row are stored together or not at all.
  EXPECT_EQ(sqlite_cli_out(db(), "SELECT transcript, updated_at FROM meetings;"), "|1750000000000\n");
}

TEST_F(MeetingsTest, ABatchStoresWhatOneAppendAtATimeWouldInOneGo) {
  auto one_by_one = meetings_->create_meeting("single", "");
  auto batched = meetings_->create_meeting("batch", "");
  ASSERT_TRUE(one_by_one.is_ok() && batched.is_ok());
  // The two leading zeros are the segment id and meeting id. The store fills them in: the third
  // row comes back with id 6 and meeting_id 2.
  const std::vector<MeetingSegmentEntry> rows = {
      {0, 0, 5000, "later.\n", "Speaker 2"}, {0, 0, 1000, "early.\n", ""}, {0, 0, 1000, "tie.\n", "Speaker 1"}};
  set_now(NOW_MS + 10);
  // These three appends use up segment ids 1 to 3, which is why the batch below gets 4 to 6.
  for (const auto& row : rows) {
    ASSERT_TRUE(meetings_->append_segment_with_speaker(one_by_one->id, row.content, row.timestamp_ms, row.speaker)
                    .is_ok());
  }
  auto stored = meetings_->append_segments_with_speaker(batched->id, rows);
  ASSERT_TRUE(stored.is_ok()) << stored.error();
  ASSERT_EQ(stored->size(), 3u);
  // The returned rows carry their new ids, in the order given.
  EXPECT_EQ(to_json((*stored)[2]).dump(), "{\"id\":6,\"meeting_id\":2,\"timestamp_ms\":1000,\"content\":\"tie.\\n\","
                                          "\"speaker\":\"Speaker 1\"}");
  auto single = meetings_->get_meeting_by_id(one_by_one->id);
  auto batch = meetings_->get_meeting_by_id(batched->id);
  ASSERT_TRUE(single.is_ok() && batch.is_ok());
  EXPECT_EQ(batch->transcript, "later.\nearly.\ntie.\n");
  EXPECT_EQ(batch->transcript, single->transcript);
  EXPECT_EQ(batch->updated_at, NOW_MS + 10);
  ASSERT_EQ(batch->segments.size(), 3u);
  // Whole segments cannot be compared, since ids and meeting ids differ between the two meetings;
  // the fields that must agree are compared one by one.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(batch->segments[i].content, single->segments[i].content) << i;
    EXPECT_EQ(batch->segments[i].speaker, single->segments[i].speaker) << i;
    EXPECT_EQ(batch->segments[i].timestamp_ms, single->segments[i].timestamp_ms) << i;
  }

  // Nothing to add writes nothing, not even updated_at.
  set_now(NOW_MS + 20);
  auto none = meetings_->append_segments_with_speaker(batched->id, {});
  ASSERT_TRUE(none.is_ok()) << none.error();
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(meetings_->get_meeting_by_id(batched->id)->updated_at, NOW_MS + 10);
}

// A batch is not all or nothing: segments stored before a refusal remain, and the caller gets the
// error of the one that failed.
TEST_F(MeetingsTest, ARefusedSegmentEndsTheBatchKeepingTheOnesBeforeIt) {
  auto meeting = meetings_->create_meeting("m", "");
  auto note = notes_->create_note("n", "note text");
  ASSERT_TRUE(meeting.is_ok() && note.is_ok());
  const std::vector<MeetingSegmentEntry> rows = {{0, 0, 1, "kept?\n", ""}, {0, 0, 2, "refused\n", ""},
                                                 {0, 0, 3, "after\n", ""}};
  // These calls fail before storing a row; the final count of 1 would be higher if they had left
  // any behind.
  for (std::int64_t id : {note->id, std::int64_t{42}}) {
    auto stray = meetings_->append_segments_with_speaker(id, rows);
    ASSERT_TRUE(stray.is_err()) << id;
    EXPECT_EQ(stray.error(), "Query returned no rows");
  }
  // The second insert is refused: the first stays with its text in the
  // transcript, as appends one by one would leave it; the third never runs.
  sqlite_cli_out(db(), "CREATE TRIGGER refuse BEFORE INSERT ON meeting_segments WHEN NEW.content = 'refused' || "
                       "char(10) BEGIN SELECT RAISE(ABORT, 'no'); END;");
  set_now(NOW_MS + 10);
  auto refused = meetings_->append_segments_with_speaker(meeting->id, rows);
  ASSERT_TRUE(refused.is_err());
  EXPECT_EQ(refused.error(), "no");
  // The first transcript ends in a newline of its own, so that row spans two lines: "kept?" and
  // then the bar with its time. The note keeps its original text and time.
  EXPECT_EQ(sqlite_cli_out(db(), "SELECT COUNT(*) FROM meeting_segments; SELECT transcript, updated_at FROM meetings "
                                 "ORDER BY id;"),
            "1\nkept?\n|1750000000010\nnote text|1750000000000\n");
}

TEST_F(MeetingsTest, DeletingAMeetingDeletesItsSegments) {
  auto keep = meetings_->create_meeting("keep", "");
  auto drop = meetings_->create_meeting("drop", "");
  ASSERT_TRUE(meetings_->append_segment_with_speaker(keep->id, "a", 1, "").is_ok());
  ASSERT_TRUE(meetings_->append_segment_with_speaker(drop->id, "b", 1, "").is_ok());
  // The local variable hides the fixture's db(), hence this->db() here. SQLite enforces foreign
  // keys per connection and by default leaves them off, so the delete goes through the store's own
  // open; a plain connection could leave the segments behind.
  auto db = NoteManager::open(this->db());
  ASSERT_TRUE(db.is_ok());
  ASSERT_TRUE(db->execute("DELETE FROM meetings WHERE id = ?1 AND kind = 'meeting'", drop->id).is_ok());
  EXPECT_EQ(sqlite_cli_out(this->db(), "SELECT meeting_id FROM meeting_segments;"), std::to_string(keep->id) + "\n");
}

TEST_F(MeetingsTest, ListsOnlyMeetingsWithTheirSegmentsInListOrder) {
  // Ids follow the order of the values: archived 1, plain 2, pinned 3, the note 4. The segment
  // therefore belongs to "plain". Archived rows sort last even when pinned, and pinned beats a
  // newer updated_at: 100 comes before 800.
  sqlite_cli_out(db(), "INSERT INTO meetings (title, is_pinned, is_archived, created_at, updated_at, kind) VALUES "
                "('archived', 1, 1, 0, 900, 'meeting'), ('plain', 0, 0, 0, 800, 'meeting'), "
                "('pinned', 1, 0, 0, 100, 'meeting'), ('a note', 1, 0, 0, 999, 'note');"
                "INSERT INTO meeting_segments (meeting_id, timestamp_ms, content) VALUES (2, 5, 'p');");
  auto list = meetings_->get_meetings();
  ASSERT_TRUE(list.is_ok()) << list.error();
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].title, "pinned");
  EXPECT_EQ((*list)[1].title, "plain");
  EXPECT_EQ((*list)[2].title, "archived");
  ASSERT_EQ((*list)[1].segments.size(), 1u);
  EXPECT_EQ((*list)[1].segments[0].content, "p");
  EXPECT_TRUE((*list)[0].segments.empty());
}

TEST_F(MeetingsTest, ANoteIsNotAMeeting) {
  auto note = notes_->create_note("n", "c");
  auto found = meetings_->get_meeting_by_id(note->id);
  ASSERT_TRUE(found.is_err());
  EXPECT_EQ(found.error(), "Query returned no rows");
  // Edits by a note's id leave the note alone.
  EXPECT_TRUE(meetings_->update_meeting(note->id, "x", "y").is_ok());
  EXPECT_TRUE(meetings_->set_ai_fields(note->id, std::string("s"), std::nullopt).is_ok());
  EXPECT_EQ(sqlite_cli_out(db(), "SELECT title, transcript, summary FROM meetings;"), "n|c|\n");
}

TEST_F(MeetingsTest, EditsKeepWhatTheyDoNotSet) {
  auto meeting = meetings_->create_meeting("t", "app");
  // The clock moves by one before each edit, so the final updated_at of +3 shows that the last
  // edit was stamped too, while created_at stays at the start.
  set_now(NOW_MS + 1);
  ASSERT_TRUE(meetings_->update_meeting(meeting->id, "t2", "text").is_ok());
  set_now(NOW_MS + 2);
  ASSERT_TRUE(meetings_->set_category(meeting->id, "  Sales \n").is_ok());
  set_now(NOW_MS + 3);
  ASSERT_TRUE(meetings_->set_ai_fields(meeting->id, std::nullopt, std::string("todo")).is_ok());
  // The category comes back without its surrounding blanks and newline. The empty field after
  // Sales is the summary, which nullopt left as it was.
  EXPECT_EQ(sqlite_cli_out(db(), "SELECT title, app_name, transcript, category, summary, action_items, created_at, "
                          "updated_at FROM meetings;"),
            "t2|app|text|Sales||todo|1750000000000|1750000000003\n");
}

}  // namespace
}  // namespace brindlow::stores
