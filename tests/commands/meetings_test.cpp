// The meeting commands over a real "meetings.db" (checked with the sqlite3
// tool), the chapters the export groups segments into, and both export
// layouts byte for byte.
#include "commands/meetings/entries.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "support/fake_clock.h"
#include "support/sqlite_cli.h"
#include "support/temp_dir.h"

namespace brindlow::commands::meetings {
namespace {

using stores::MeetingEntry;
using stores::MeetingManager;
using stores::MeetingSegmentEntry;
using testing::sqlite_cli_out;

// Ids run from 1 in list order; the second field is 7 and the last is empty in each segment, so a
// case differs from its neighbours in time and text alone.
std::vector<MeetingSegmentEntry> timed_segments(const std::vector<std::pair<std::int64_t, std::string>>& parts) {
  std::vector<MeetingSegmentEntry> out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    out.push_back(MeetingSegmentEntry{static_cast<std::int64_t>(i + 1), 7, parts[i].first, parts[i].second, ""});
  }
  return out;
}

// Each chapter as "start-end:title|text".
std::vector<std::string> chapter_lines(const std::vector<MeetingChapter>& chapters) {
  std::vector<std::string> out;
  for (const auto& c : chapters) {
    // A negative end puts its own minus sign after the separator, which is why the expected
    // strings for the ends of the range contain "--".
    out.push_back(std::to_string(c.start_ms) + "-" + std::to_string(c.end_ms) + ":" + c.title + "|" + c.text);
  }
  return out;
}

// The split is decided before a segment joins, by looking at the chapter as it stands: four
// segments in it, more than 90,000 ms since the last one, or more than 260 bytes of text each
// start a new chapter. The incoming segment's own length plays no part, so 200 bytes followed by
// 100 stay together and the next segment is the one that moves.
TEST(MeetingChapters, GroupsByGapSizeAndLengthLookingAtTheGroupBeforeEachSegment) {
  // These two strings sit on either side of the length limit. One case pads the 260-byte string
  // with two spaces and a newline, 263 bytes in all, and still expects "z" to join, so the length
  // must be taken after trimming.
  const std::string b260(260, 'x');
  const std::string b261(261, 'y');
  struct Case {
    const char* name;
    std::vector<std::pair<std::int64_t, std::string>> segments;
    std::vector<std::string> chapters;
  };
  const Case cases[] = {
      {"nothing", {}, {}},
      {"five short segments 10 s apart: four, then one",
       {{0, "a"}, {10'000, "b"}, {20'000, "c"}, {30'000, "d"}, {40'000, "e"}},
       {"0-30000:a b c d|a b c d", "40000-40000:e|e"}},
      {"a gap of exactly 90 s stays", {{0, "a"}, {90'000, "b"}}, {"0-90000:a b|a b"}},
      {"a gap of 90,001 ms splits", {{0, "a"}, {90'001, "b"}}, {"0-0:a|a", "90001-90001:b|b"}},
      {"260 bytes after trimming keep the next segment",
       {{0, "  " + b260 + "\n"}, {1, "z"}},
       {"0-1:" + b260 + " z|" + b260 + " z"}},
      {"261 bytes after trimming split", {{0, b261}, {1, "z"}}, {"0-0:" + b261 + "|" + b261, "1-1:z|z"}},
      {"the segment that passes 260 bytes ends its chapter",
       {{0, std::string(200, 'p')}, {1, std::string(100, 'q')}, {2, "r"}},
       {"0-1:" + std::string(200, 'p') + " " + std::string(100, 'q') + "|" + std::string(200, 'p') + " " +
            std::string(100, 'q'),
        "2-2:r|r"}},
      {"blank segments count but say nothing", {{0, "  "}, {5, "\t\n"}}, {"0-5:Chapitre|"}},
      {"blank segments still fill a chapter",
       {{0, " "}, {1, " "}, {2, " "}, {3, " "}, {4, "late"}},
       {"0-3:Chapitre|", "4-4:late|late"}},
      // Timestamps at the ends of the range: the gap saturates instead of
      // wrapping round to a small or negative one.
      {"the widest gap splits",
       {{std::numeric_limits<std::int64_t>::min(), "a"}, {std::numeric_limits<std::int64_t>::max(), "b"}},
       {"-9223372036854775808--9223372036854775808:a|a", "9223372036854775807-9223372036854775807:b|b"}},
      {"a gap below the range stays",
       {{std::numeric_limits<std::int64_t>::max(), "a"}, {std::numeric_limits<std::int64_t>::min(), "b"}},
       {"9223372036854775807--9223372036854775808:a b|a b"}},
      {"eight words give a six-word title",
       {{0, " one two\u00a0three "}, {1, "four  five six\u2003seven eight"}},
       {"0-1:one two three four five six|one two\u00a0three four  five six\u2003seven eight"}},
  };
  for (const Case& c : cases) {
    const auto segments = timed_segments(c.segments);
    // All cases share this assertion, so the name is what tells them apart in a failure.
    EXPECT_EQ(chapter_lines(build_meeting_chapters(segments)), c.chapters) << c.name;
  }
}

// Milliseconds are cut off, not rounded, and negative times become zero. Minutes keep counting
// past 59 because there is no hour field: 7,627,000 ms is 7,627 s, which is 127 minutes and 7
// seconds.
TEST(MeetingChapters, TimesAreMinutesAndSecondsWithoutWrapping) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "00:00"}, {-5'000, "00:00"}, {999, "00:00"}, {95'400, "01:35"}, {7'500'000, "125:00"}, {7'627'000, "127:07"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(chapter_time_text(ms), text) << ms;
}

TEST(MeetingExport, ChapterTimesOfExtremeTimestampsSaturate) {
  MeetingEntry m;
  m.title = "t";
  // The two segments lie far more than 90 s apart, so each gets a chapter of its own. The second
  // chapter's time is the last timestamp minus the first, which does not fit in 64 bits and is
  // held at 9,223,372,036,854,775,807 ms. That is 9,223,372,036,854,775 whole seconds, or
  // 153,722,867,280,912 minutes and 55 seconds.
  m.segments = timed_segments({{std::numeric_limits<std::int64_t>::min(), "first"},
                               {std::numeric_limits<std::int64_t>::max(), "last"}});
  const std::string text = meeting_export_text(m, "MD");
  EXPECT_NE(text.find("[00:00] first\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[153722867280912:55] last\n"), std::string::npos) << text;
}

// Blank fields take two routes: title and application are replaced by "Reunion" and "-", while
// category, chapters, summary and actions drop out together with their headings. The transcript is
// copied untouched, with its leading space, and gets no second newline at the end.
TEST(MeetingExport, BareMeetingGivesTheHeaderThenTheTranscript) {
  MeetingEntry bare;
  bare.title = " ";
  bare.app_name = "";
  bare.transcript = " as stored \n";
  bare.updated_at = 0;
  EXPECT_EQ(meeting_export_text(bare, "md"),
            "# Reunion\n\n*Derniere mise a jour : 1970-01-01 00:00:00*\n\n*Application : -*\n\n as stored \n");
  // "markdown" is not an alias for "md"; it yields the plain layout.
  EXPECT_EQ(meeting_export_text(bare, "markdown"), "Reunion\n1970-01-01 00:00:00\n-\n\n as stored \n");
}

TEST(MeetingExport, FullMeetingInBothLayouts) {
  MeetingEntry m;
  m.title = "  Weekly ";
  m.app_name = " Zoom ";
  m.category = " Team ";
  m.summary = "Done\n";
  m.action_items = " - ship ";
  m.transcript = "Hello everyone\nNext topic\n";
  // The trailing 500 ms vanish in the export, which prints whole seconds in UTC.
  m.updated_at = 1'741'183'620'500;
  // Chapter times count from the first segment: 1,095,400 - 1,000,000 = 95,400 ms, printed as
  // 01:35. The same 95.4 s exceed the 90 s limit, and that is what makes two chapters here.
  m.segments = timed_segments({{1'000'000, " Hello everyone "}, {1'095'400, "Next topic"}});
  // The two spaces before the newline in each chapter item are a Markdown hard line break, so an
  // editor that strips trailing blanks would change the expected bytes.
  const std::string markdown =
      "# Weekly\n\n*Derniere mise a jour : 2025-03-05 14:07:00*\n\n*Application : Zoom*\n\n*Categorie : Team*\n\n"
      "## Chapitres\n\n- **00:00** Hello everyone  \n  Hello everyone\n- **01:35** Next topic  \n  Next topic\n\n"
      "## Resume\n\nDone\n\n## Actions\n\n- ship\n\nHello everyone\nNext topic\n";
  // Each plain chapter ends with a blank line and the section adds another, hence the three
  // newlines in a row before RESUME.
  const std::string plain =
      "Weekly\n2025-03-05 14:07:00\nZoom\n\nCategorie: Team\n\nCHAPITRES\n[00:00] Hello everyone\nHello everyone\n\n"
      "[01:35] Next topic\nNext topic\n\n\nRESUME\nDone\n\nACTIONS\n- ship\n\nHello everyone\nNext topic\n";
  EXPECT_EQ(meeting_export_text(m, "md"), markdown);
  EXPECT_EQ(meeting_export_text(m, "MD"), plain);
}

// Runs a real manager on a database in a temporary folder, with time that moves when a test calls
// at(). Rows are written through the manager or with sql(), and sql() also reads them back, so a
// test sees what was stored and not just what a call returned.
class MeetingCommandsTest : public ::testing::Test {
 protected:
  MeetingCommandsTest() {
    at(1'000);
    auto made = MeetingManager::create(stores::NotesOptions{dir_.path(), clock_});
    EXPECT_TRUE(made.is_ok()) << made.error();
    meetings_ = *made;
  }
  void at(std::int64_t ms) { clock_->set_system_time(Clock::SystemTime{} + std::chrono::milliseconds(ms)); }
  std::string sql(const std::string& statement) const { return sqlite_cli_out(dir_ / "meetings.db", statement); }
  MeetingEntry meeting(const std::string& title, const std::string& app = "Zoom") {
    auto made = meetings_->create_meeting(title, app);
    // An ASSERT macro needs a function returning void, so this helper records the failure with
    // EXPECT and hands back an empty meeting.
    EXPECT_TRUE(made.is_ok()) << made.error();
    return made.value_or(MeetingEntry{});
  }
  void segment(std::int64_t id, const std::string& text, std::int64_t at_ms, const std::string& speaker) {
    auto added = meetings_->append_segment_with_speaker(id, text, at_ms, speaker);
    // A failed ASSERT leaves this helper, not the test that called it.
    ASSERT_TRUE(added.is_ok()) << added.error();
  }
  std::vector<std::string> titles(const Result<std::vector<MeetingEntry>>& found) const {
    EXPECT_TRUE(found.is_ok()) << found.error();
    std::vector<std::string> out;
    if (found.is_ok()) {
      for (const auto& m : *found) out.push_back(m.title);
    }
    return out;
  }

  // Members are destroyed in reverse order, so the fixture lets go of its manager before the clock
  // and the folder holding the database. Keep the folder declared first.
  testing::TempDir dir_;
  std::shared_ptr<testing::FakeClock> clock_ = std::make_shared<testing::FakeClock>();
  std::shared_ptr<MeetingManager> meetings_;
};

TEST_F(MeetingCommandsTest, ACopyKeepsTextsSegmentsAndSpeakersButNotTheFlags) {
  const MeetingEntry weekly = meeting("  Weekly sync ");
  segment(weekly.id, "Hi.\n", 5'000, "Speaker 1");
  segment(weekly.id, "Bye.\n", 9'000, "Speaker 2");
  ASSERT_TRUE(meetings_->set_category(weekly.id, "Team").is_ok());
  // The blank action items must come out as an empty column in the copy's row, seen as
  // "Short||0|0" below.
  ASSERT_TRUE(meetings_->set_ai_fields(weekly.id, std::string("Short"), std::string(" ")).is_ok());
  ASSERT_TRUE(meetings_->set_pinned(weekly.id, true).is_ok());
  ASSERT_TRUE(meetings_->set_archived(weekly.id, true).is_ok());
  const MeetingEntry blank = meeting("   ", "");

  // Moving the clock separates the copy's creation time from the source's, which was 1,000.
  at(2'000);
  auto copy = duplicate_meeting(*meetings_, weekly.id);
  ASSERT_TRUE(copy.is_ok()) << copy.error();
  EXPECT_EQ(copy->title, "Weekly sync (copie)");
  // The transcript must hold each line once. Copying the stored transcript and then also appending
  // the segments to it would double it.
  EXPECT_EQ(copy->transcript, "Hi.\nBye.\n");
  EXPECT_FALSE(copy->is_pinned || copy->is_archived);
  EXPECT_EQ(copy->created_at, 2'000);
  ASSERT_EQ(copy->segments.size(), 2u);
  EXPECT_EQ(copy->segments[1].speaker, "Speaker 2");
  const std::string id = std::to_string(copy->id);
  EXPECT_EQ(sql("SELECT title, app_name, transcript, category, summary, action_items, is_pinned, is_archived FROM "
                "meetings WHERE id = " + id),
            "Weekly sync (copie)|Zoom|Hi.\nBye.\n|Team|Short||0|0\n");
  EXPECT_EQ(sql("SELECT timestamp_ms, content, speaker FROM meeting_segments WHERE meeting_id = " + id +
                " ORDER BY id"),
            "5000|Hi.\n|Speaker 1\n9000|Bye.\n|Speaker 2\n");

  auto blank_copy = duplicate_meeting(*meetings_, blank.id);
  ASSERT_TRUE(blank_copy.is_ok()) << blank_copy.error();
  EXPECT_EQ(blank_copy->title, "Reunion (copie)");
  EXPECT_TRUE(blank_copy->segments.empty());
}

TEST_F(MeetingCommandsTest, CopyingSomethingThatIsNoMeetingFailsAndCreatesNothing) {
  sql("INSERT INTO meetings (title, created_at, updated_at, kind) VALUES ('A note', 0, 0, 'note')");
  // The inserted row is a note, so its id exists but is of the wrong kind; 999 does not exist at
  // all. Both must give the same error. The table holds one row, and stoll stops at the newline
  // the tool prints after the id.
  for (std::int64_t id : {std::int64_t{999}, static_cast<std::int64_t>(std::stoll(sql("SELECT id FROM meetings")))}) {
    auto copy = duplicate_meeting(*meetings_, id);
    ASSERT_TRUE(copy.is_err()) << id;
    EXPECT_EQ(copy.error(), "Query returned no rows");
  }
  EXPECT_EQ(sql("SELECT COUNT(*) FROM meetings"), "1\n");
}

TEST_F(MeetingCommandsTest, ACopyThatFailsPartWayLeavesNothingBehind) {
  const MeetingEntry source = meeting("Long");
  for (int i = 0; i < 50; ++i) segment(source.id, "line " + std::to_string(i), i * 1'000, "");
  segment(source.id, "boom", 60'000, "");
  // The trigger is created after the source is complete, so it can only hit the copy, and there
  // only at the 51st segment. RAISE(ABORT) undoes just the failing statement; the new meeting and
  // its first 50 segments disappear only if the copy runs in a transaction that is rolled back.
  sql("CREATE TRIGGER refuse BEFORE INSERT ON meeting_segments WHEN NEW.content = 'boom' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  auto copy = duplicate_meeting(*meetings_, source.id);
  ASSERT_TRUE(copy.is_err());
  EXPECT_NE(copy.error().find("refused"), std::string::npos) << copy.error();
  EXPECT_EQ(sql("SELECT COUNT(*) FROM meetings"), "1\n");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM meeting_segments"), "51\n");
}

TEST_F(MeetingCommandsTest, FlagsLeaveUpdatedAtAndDeleteTakesTheSegments) {
  const MeetingEntry a = meeting("a");
  const MeetingEntry b = meeting("b");
  segment(b.id, "x", 1, "");
  // Gives both rows a known time that differs from the clock's next value, so a flag change that
  // touched updated_at would show up as 3000.
  sql("UPDATE meetings SET updated_at = 1000");
  at(3'000);
  ASSERT_TRUE(meetings_->set_pinned(a.id, true).is_ok());
  ASSERT_TRUE(meetings_->set_archived(b.id, true).is_ok());
  EXPECT_EQ(sql("SELECT is_pinned, is_archived, updated_at FROM meetings ORDER BY id"), "1|0|1000\n0|1|1000\n");
  // An id that matches no row is a success for these calls, not an error.
  EXPECT_TRUE(meetings_->set_pinned(999, true).is_ok());
  EXPECT_TRUE(meetings_->remove(999).is_ok());
  ASSERT_TRUE(meetings_->remove(b.id).is_ok());
  EXPECT_EQ(sql("SELECT title FROM meetings"), "a\n");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM meeting_segments"), "0\n");
}

TEST_F(MeetingCommandsTest, SearchMatchesFiveColumnsAndBringsTheSegments) {
  const MeetingEntry budget = meeting("Budget at 50 percent");
  segment(budget.id, "nothing here", 10, "Speaker 1");
  at(2'000);
  meeting("Retro");
  at(3'000);
  const MeetingEntry tagged = meeting("tagged");
  ASSERT_TRUE(meetings_->set_ai_fields(tagged.id, std::nullopt, std::string("x50y")).is_ok());
  // With updated_at at 9000 this note would head the results if the search did not filter by kind.
  sql("INSERT INTO meetings (title, created_at, updated_at, kind) VALUES ('note 50', 0, 9000, 'note')");
  struct Case {
    std::string query;
    std::vector<std::string> titles;
  };
  // Results come newest first. The query goes into a LIKE pattern as it is, so "50%" finds any
  // text containing 50, such as "x50y", and the underscore in "r_tro" stands for the "e" of Retro.
  // "NOTHING" matches regardless of case, through the transcript that the segment filled.
  const Case cases[] = {
      {"", {"tagged", "Retro", "Budget at 50 percent"}},
      {"%", {"tagged", "Retro", "Budget at 50 percent"}},
      {"50%", {"tagged", "Budget at 50 percent"}},
      {"NOTHING", {"Budget at 50 percent"}},
      {"r_tro", {"Retro"}},
  };
  for (const Case& c : cases) EXPECT_EQ(titles(search_meetings(*meetings_, c.query)), c.titles) << c.query;
  auto found = search_meetings(*meetings_, "budget");
  ASSERT_TRUE(found.is_ok()) << found.error();
  ASSERT_EQ(found->size(), 1u);
  ASSERT_EQ((*found)[0].segments.size(), 1u);
  EXPECT_EQ((*found)[0].segments[0].speaker, "Speaker 1");
}

TEST_F(MeetingCommandsTest, ExportFindsArchivedMeetingsButNotNotes) {
  const MeetingEntry old = meeting("Old", "");
  ASSERT_TRUE(meetings_->set_archived(old.id, true).is_ok());
  auto text = export_meeting(*meetings_, old.id, "txt");
  ASSERT_TRUE(text.is_ok()) << text.error();
  // The date is the fixture's starting clock of 1,000 ms. The empty application shows as "-", and
  // the empty transcript adds nothing after the blank line.
  EXPECT_EQ(*text, "Old\n1970-01-01 00:00:01\n-\n\n");
  sql("INSERT INTO meetings (title, created_at, updated_at, kind) VALUES ('A note', 0, 0, 'note')");
  auto note = export_meeting(*meetings_, std::stoll(sql("SELECT id FROM meetings WHERE kind = 'note'")), "md");
  ASSERT_TRUE(note.is_err());
  // Export reports its own error code here, unlike the copy command, which passes on the text of
  // the failed query.
  EXPECT_EQ(note.error(), "MEETING_NOT_FOUND");
}

}  // namespace
}  // namespace brindlow::commands::meetings
