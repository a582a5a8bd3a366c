// The note commands over a real "meetings.db" in a temp folder, checked
// with the sqlite3 tool where the stored row is what matters: copies,
// flags that leave updated_at alone, LIKE search, and the two export layouts
// byte for byte.
#include "commands/notes/entries.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/fake_clock.h"
#include "support/sqlite_cli.h"
#include "support/temp_dir.h"

namespace brindlow::commands::notes {
namespace {

using stores::NoteEntry;
using stores::NoteManager;
using testing::sqlite_cli_out;

// Opens a note manager on "meetings.db" in a fresh temporary folder, with the clock at 1,000 ms.
// Notes live in the "meetings" table with kind 'note', which is how the tests can plant rows of
// the other kind with sql() and check that note commands leave them alone.
class NoteCommandsTest : public ::testing::Test {
 protected:
  NoteCommandsTest() {
    at(1'000);
    auto made = NoteManager::create(stores::NotesOptions{dir_.path(), clock_});
    EXPECT_TRUE(made.is_ok()) << made.error();
    notes_ = *made;
  }
  void at(std::int64_t ms) { clock_->set_system_time(Clock::SystemTime{} + std::chrono::milliseconds(ms)); }
  std::filesystem::path db() const { return dir_ / "meetings.db"; }
  std::string sql(const std::string& statement) const { return sqlite_cli_out(db(), statement); }
  NoteEntry note(const std::string& title, const std::string& content) {
    auto made = notes_->create_note(title, content);
    // Records a failure without stopping, since ASSERT cannot be used in a function that returns a
    // value; the caller then goes on with an empty note.
    EXPECT_TRUE(made.is_ok()) << made.error();
    return made.value_or(NoteEntry{});
  }
  std::vector<std::string> titles(const Result<std::vector<NoteEntry>>& found) const {
    EXPECT_TRUE(found.is_ok()) << found.error();
    std::vector<std::string> out;
    if (found.is_ok()) {
      for (const auto& n : *found) out.push_back(n.title);
    }
    return out;
  }

  // The folder comes first so that it is destroyed last, after the fixture has released its
  // manager on the file inside.
  testing::TempDir dir_;
  std::shared_ptr<testing::FakeClock> clock_ = std::make_shared<testing::FakeClock>();
  std::shared_ptr<NoteManager> notes_;
};

TEST_F(NoteCommandsTest, ACopyCarriesTheTextsButNotTheFlagsAndDropsBlankAiFields) {
  const NoteEntry plan = note("  Plan  ", "Hello");
  ASSERT_TRUE(notes_->set_category(plan.id, "Work").is_ok());
  // Three blanks as a summary must end up as an empty column in the copy, while the action items
  // beside it survive.
  ASSERT_TRUE(notes_->set_ai_fields(plan.id, std::string("   "), std::string("- call")).is_ok());
  ASSERT_TRUE(notes_->set_pinned(plan.id, true).is_ok());
  ASSERT_TRUE(notes_->set_archived(plan.id, true).is_ok());
  // A title of nothing but blanks leaves no name to put before the suffix, so its copy is called
  // just "Copie".
  const NoteEntry blank = note(" \t ", "x");

  // A later clock shows that created_at is the time of copying and not a value carried over from
  // the source.
  at(5'000);
  auto copy = duplicate_note(*notes_, plan.id);
  ASSERT_TRUE(copy.is_ok()) << copy.error();
  EXPECT_EQ(copy->title, "Plan (copie)");
  EXPECT_EQ(copy->content, "Hello");
  EXPECT_EQ(copy->category, "Work");
  EXPECT_EQ(copy->action_items, "- call");
  EXPECT_FALSE(copy->is_pinned);
  EXPECT_FALSE(copy->is_archived);
  EXPECT_EQ(copy->created_at, 5'000);
  // The note's content is kept in the "transcript" column, and the row must have kind 'note' or
  // the note commands would not find the copy again.
  EXPECT_EQ(sql("SELECT title, transcript, category, summary, action_items, is_pinned, is_archived, kind FROM "
                "meetings WHERE id = " + std::to_string(copy->id)),
            "Plan (copie)|Hello|Work||- call|0|0|note\n");

  auto blank_copy = duplicate_note(*notes_, blank.id);
  ASSERT_TRUE(blank_copy.is_ok()) << blank_copy.error();
  EXPECT_EQ(blank_copy->title, "Copie");
}

TEST_F(NoteCommandsTest, CopyingSomethingThatIsNoNoteFailsAndWritesNothing) {
  sql("INSERT INTO meetings (title, created_at, updated_at, kind) VALUES ('A meeting', 0, 0, 'meeting')");
  const std::string meeting_id = sql("SELECT id FROM meetings WHERE kind = 'meeting'");
  // One id is absent and the other belongs to a meeting. A lookup without the kind filter would
  // copy the meeting as if it were a note.
  for (std::int64_t id : {std::int64_t{999}, static_cast<std::int64_t>(std::stoll(meeting_id))}) {
    auto copy = duplicate_note(*notes_, id);
    ASSERT_TRUE(copy.is_err()) << id;
    EXPECT_EQ(copy.error(), "Query returned no rows");
  }
  EXPECT_EQ(sql("SELECT COUNT(*) FROM meetings"), "1\n");
}

TEST_F(NoteCommandsTest, PinningAndArchivingLeaveUpdatedAtWhileACategoryMovesIt) {
  const NoteEntry a = note("a", "");
  const NoteEntry b = note("b", "");
  // Both notes were written at 1,000, so any change that stamps a row from here on leaves 2000
  // behind.
  at(2'000);
  ASSERT_TRUE(notes_->set_pinned(a.id, true).is_ok());
  ASSERT_TRUE(notes_->set_archived(b.id, true).is_ok());
  EXPECT_EQ(sql("SELECT id, is_pinned, is_archived, updated_at FROM meetings ORDER BY id"),
            std::to_string(a.id) + "|1|0|1000\n" + std::to_string(b.id) + "|0|1|1000\n");
  // The category is trimmed before it is stored, and unlike the two flags it counts as an edit.
  ASSERT_TRUE(notes_->set_category(b.id, "  Work ").is_ok());
  EXPECT_EQ(sql("SELECT category, updated_at FROM meetings WHERE id = " + std::to_string(b.id)), "Work|2000\n");
  // Unknown ids change nothing and still succeed.
  EXPECT_TRUE(notes_->set_pinned(999, true).is_ok());
  EXPECT_TRUE(notes_->set_archived(999, true).is_ok());
  EXPECT_TRUE(notes_->remove(999).is_ok());
  ASSERT_TRUE(notes_->remove(a.id).is_ok());
  EXPECT_EQ(sql("SELECT title FROM meetings"), "b\n");
}

TEST_F(NoteCommandsTest, DeletingANoteNeverTouchesAMeetingOfTheSameId) {
  sql("INSERT INTO meetings (title, created_at, updated_at, kind) VALUES ('Standup', 0, 0, 'meeting')");
  const std::int64_t id = std::stoll(sql("SELECT id FROM meetings"));
  // Both kinds draw their ids from one table, so an id alone does not say which kind it is. For
  // the note manager a meeting's id behaves like an unknown one: the calls succeed and change no
  // row.
  ASSERT_TRUE(notes_->remove(id).is_ok());
  ASSERT_TRUE(notes_->set_pinned(id, true).is_ok());
  EXPECT_EQ(sql("SELECT title, is_pinned FROM meetings"), "Standup|0\n");
}

// The notes put their matching text in different columns: title, category, summary and action
// items. Each is written at a later time than the one before, so the expected lists also fix the
// order.
TEST_F(NoteCommandsTest, SearchIsALikeOverFiveColumnsWithTheQueryUnescaped) {
  note("Budget at 50 percent", "");
  at(2'000);
  const NoteEntry plan = note("PLAN", "no number");
  at(3'000);
  const NoteEntry tagged = note("tagged", "");
  ASSERT_TRUE(notes_->set_category(tagged.id, "x50y").is_ok());
  at(4'000);
  const NoteEntry summed = note("summed", "");
  ASSERT_TRUE(notes_->set_ai_fields(summed.id, std::string("half: 50"), std::nullopt).is_ok());
  at(5'000);
  const NoteEntry acted = note("acted", "");
  ASSERT_TRUE(notes_->set_ai_fields(acted.id, std::nullopt, std::string("plan b")).is_ok());
  sql("INSERT INTO meetings (title, created_at, updated_at, kind) VALUES ('meeting 50 plan', 0, 9000, 'meeting')");

  struct Case {
    std::string query;
    std::vector<std::string> titles;
  };
  // The newest note comes first. "pla" finds "PLAN" in a title and "plan b" in action items,
  // ignoring case. "%" and "_" keep their LIKE meaning, so "50%" also matches texts where no
  // percent sign follows the 50.
  const Case cases[] = {
      {"", {"acted", "summed", "tagged", "PLAN", "Budget at 50 percent"}},
      {"%", {"acted", "summed", "tagged", "PLAN", "Budget at 50 percent"}},
      {"50%", {"summed", "tagged", "Budget at 50 percent"}},
      {"pla", {"acted", "PLAN"}},
      {"b_dget", {"Budget at 50 percent"}},
      {"zzz", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(titles(search_notes(*notes_, c.query)), c.titles) << c.query;
  ASSERT_TRUE(notes_->set_archived(summed.id, true).is_ok());
  ASSERT_TRUE(notes_->set_pinned(plan.id, true).is_ok());
  // Archived notes sort behind the others: "summed" was written at 4,000, later than both notes
  // now ahead of it.
  EXPECT_EQ(titles(search_notes(*notes_, "50")), (std::vector<std::string>{"tagged", "Budget at 50 percent", "summed"}));
  // A pinned note goes to the front even though "acted", which also contains an "a", is newer.
  EXPECT_EQ(titles(search_notes(*notes_, "a")).front(), "PLAN");
}

TEST_F(NoteCommandsTest, ANulByteNeverHidesTheRestOfANoteFromSearch) {
  // The length must be given, because building a string from the bare literal would stop at the
  // NUL. The 20 bytes are 6 for "before", the NUL, and 13 for the rest.
  const std::string with_nul("before\0after the gap", 20);
  // The literal has six characters, so a length of 7 also takes in its terminating NUL. Both NULs
  // are dropped, which leaves the five letters of "title".
  const NoteEntry made = note(std::string("ti\0tle", 7), with_nul);
  // SQLite's length() on text stops at the first NUL, so 19 proves that the byte was removed on
  // the way in and not merely hidden in the output.
  EXPECT_EQ(sql("SELECT length(title), length(transcript), transcript FROM meetings WHERE id = " +
                std::to_string(made.id)),
            "5|19|beforeafter the gap\n");
  EXPECT_EQ(titles(search_notes(*notes_, "the gap")), (std::vector<std::string>{"title"}));
  // An update goes through a different call from a creation and has to strip NULs as well.
  ASSERT_TRUE(notes_->update_note(made.id, "title", std::string("new\0text", 8)).is_ok());
  EXPECT_EQ(titles(search_notes(*notes_, "text")), (std::vector<std::string>{"title"}));
  // The store the text lives in is the user's alone.
  EXPECT_EQ(std::filesystem::status(db()).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(NoteCommandsTest, BothExportLayoutsByteForByte) {
  // The clock is set before the note is made, because the exported date is the stored updated_at.
  at(0);
  const NoteEntry plan = note("Plan", "Hello");
  ASSERT_TRUE(notes_->set_category(plan.id, "Work").is_ok());
  ASSERT_TRUE(notes_->set_ai_fields(plan.id, std::nullopt, std::string("- call")).is_ok());
  const std::string markdown =
      "# Plan\n\n*Derniere mise a jour : 1970-01-01 00:00:00*\n\n*Categorie : Work*\n\n## Actions\n\n- call\n\n"
      "Hello\n";
  const std::string plain = "Plan\n1970-01-01 00:00:00\n\nCategorie: Work\n\nACTIONS\n- call\n\nHello\n";
  struct Case {
    std::string format;
    std::string text;
  };
  // Only the exact lower-case "md" selects Markdown; every other format here, the empty one
  // included, falls back to plain text without an error.
  for (const Case& c : {Case{"md", markdown}, Case{"markdown", plain}, Case{"MD", plain}, Case{"", plain}}) {
    auto text = export_note(*notes_, plan.id, c.format);
    ASSERT_TRUE(text.is_ok()) << text.error();
    EXPECT_EQ(*text, c.text) << c.format;
  }
}

TEST_F(NoteCommandsTest, ExportFillsBlanksAndRefusesWhatIsNoNote) {
  // This note is built in memory to test the layout by itself. The summary is trimmed, but the
  // content keeps its outer spaces and gains a final newline.
  NoteEntry bare;
  bare.title = "  ";
  bare.summary = "  Short  ";
  bare.content = "  raw  ";
  bare.updated_at = 1'741'183'620'999;  // 2025-03-05 14:07:00.999 UTC
  EXPECT_EQ(note_export_text(bare, "md"),
            "# Sans titre\n\n*Derniere mise a jour : 2025-03-05 14:07:00*\n\n## Resume\n\nShort\n\n  raw  \n");
  EXPECT_EQ(note_export_text(bare, "txt"), "Sans titre\n2025-03-05 14:07:00\n\nRESUME\nShort\n\n  raw  \n");

  struct DateCase {
    std::int64_t ms;
    std::string text;
  };
  // Times before 1970 round down to the earlier second, so -1 ms falls in 23:59:59 and not at the
  // epoch. Values at the ends of the 64-bit range give an empty text.
  for (const DateCase& c : {DateCase{-1, "1969-12-31 23:59:59"}, DateCase{0, "1970-01-01 00:00:00"},
                            DateCase{INT64_MAX, ""}, DateCase{INT64_MIN, ""}}) {
    EXPECT_EQ(export_date_text(c.ms), c.text) << c.ms;
  }

  sql("INSERT INTO meetings (title, created_at, updated_at, kind) VALUES ('Standup', 0, 0, 'meeting')");
  auto meeting = export_note(*notes_, std::stoll(sql("SELECT id FROM meetings")), "md");
  ASSERT_TRUE(meeting.is_err());
  EXPECT_EQ(meeting.error(), "NOTE_NOT_FOUND");
}

}  // namespace
}  // namespace brindlow::commands::notes
