// Dictation into notes over a real database: what is appended, when a note
// is created, what happens when the target is gone or the write fails, the
// events with their key order, and the title's local time.
#include "dictation/note.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

#include "dictation/segment_fixture.h"

namespace brindlow::dictation {
namespace {

TEST(NoteDictation, TwoDictationsFillOneNewNoteLineByLine) {
  SegmentRig rig;
  ASSERT_TRUE(handle_note_segment(rig.app, "  a \n").is_ok());
  // Separates the two times of the row: created_at stays at the first dictation and updated_at
  // moves 500 ms on to the second.
  rig.clock->advance(std::chrono::milliseconds(500));
  ASSERT_TRUE(handle_note_segment(rig.app, "\tb").is_ok());

  const std::string title = "Note - " + local_title_time(Clock::SystemTime{} + std::chrono::milliseconds(SEGMENT_NOW_MS));
  EXPECT_EQ(rig.sql("SELECT title, transcript, kind, created_at, updated_at FROM meetings"),
            title + "|a\nb\n|note|" + std::to_string(SEGMENT_NOW_MS) + "|" + std::to_string(SEGMENT_NOW_MS + 500) +
                "\n");
  const std::int64_t id = std::stoll(rig.sql("SELECT id FROM meetings"));
  // The first dictation stores the new note's id as the target, which is how the second one finds
  // the same note.
  EXPECT_EQ(rig.note_target->get(), std::optional<std::int64_t>(id));
  EXPECT_EQ(rig.event_names(), (std::vector<std::string>{"note-created", "note-segment-added", "note-segment-added"}));
  const auto events = rig.fake->emitted();
  EXPECT_EQ(events[0].payload["title"], title);
  // The note is announced empty; its text arrives only with the segment events that follow.
  EXPECT_EQ(events[0].payload["content"], "");
  EXPECT_EQ(events[2].payload.dump(), R"({"id":)" + std::to_string(id) + R"(,"text":"b\n"})");
  EXPECT_EQ(rig.outside_key_order(),
            "id,title,content,category,is_pinned,is_archived,summary,action_items,created_at,updated_at\n"
            "id,text\nid,text\n");
}

TEST(NoteDictation, BlankTextChangesNothing) {
  // The last case contains an ideographic space, so trimming has to know Unicode blanks and not
  // just the ASCII ones.
  for (const char* blank : {"", "   ", "\n\t \u3000"}) {
    SegmentRig rig;
    EXPECT_TRUE(handle_note_segment(rig.app, blank).is_ok());
    EXPECT_EQ(rig.sql("SELECT COUNT(*) FROM meetings"), "0\n");
    EXPECT_TRUE(rig.fake->emitted().empty());
    // Blank text must not leave a target either, or a later dictation would start from a note that
    // was never made.
    EXPECT_FALSE(rig.note_target->get());
  }
}

TEST(NoteDictation, ATargetThatIsNoNoteGivesANewNoteAndKeepsTheText) {
  struct Case {
    const char* name;
    const char* insert;  // the row the target names
    bool delete_it;
  };
  // Notes and meetings share one table, so finding a row with the target's id is not enough: its
  // kind has to be checked too.
  const Case cases[] = {
      {"deleted note", "INSERT INTO meetings (title, created_at, updated_at, kind) VALUES ('old', 0, 0, 'note')", true},
      {"meeting id", "INSERT INTO meetings (title, created_at, updated_at, kind) VALUES ('m', 0, 0, 'meeting')", false},
  };
  for (const Case& c : cases) {
    SegmentRig rig;
    rig.sql(c.insert);
    const std::int64_t stale = std::stoll(rig.sql("SELECT MAX(id) FROM meetings"));
    if (c.delete_it) rig.sql("DELETE FROM meetings");
    rig.note_target->set(stale);
    ASSERT_TRUE(handle_note_segment(rig.app, "kept").is_ok()) << c.name;
    // In both cases the new note is the only row of kind 'note', because the old note was deleted
    // and the other old row is a meeting.
    EXPECT_EQ(rig.sql("SELECT transcript FROM meetings WHERE kind = 'note'"), "kept\n\n") << c.name;
    const auto fresh = rig.note_target->get();
    ASSERT_TRUE(fresh) << c.name;
    EXPECT_NE(*fresh, stale) << c.name;
    EXPECT_EQ(rig.event_names(), (std::vector<std::string>{"note-created", "note-segment-added"})) << c.name;
    // The meeting that was wrongly named must keep its empty transcript, printed as a lone
    // newline. After the delete there is no such row, and the query would print nothing at all.
    if (!c.delete_it) {
      EXPECT_EQ(rig.sql("SELECT transcript FROM meetings WHERE kind = 'meeting'"), "\n") << c.name;
    }
  }
}

TEST(NoteDictation, AChosenNoteReceivesTheTextEvenWhenArchived) {
  SegmentRig rig;
  auto chosen = rig.notes->create_note("Chosen", "start\n");
  ASSERT_TRUE(chosen.is_ok()) << chosen.error();
  // Archiving does not disqualify a target; the dictation goes into the chosen note and no second
  // one appears.
  rig.sql("UPDATE meetings SET is_archived = 1");
  rig.note_target->set(chosen->id);
  ASSERT_TRUE(handle_note_segment(rig.app, "more").is_ok());
  // The stored "start\n" is extended by "more\n", and the last newline ends the printed row.
  // COUNT(*) beside a plain column is well defined here because there is a single row.
  EXPECT_EQ(rig.sql("SELECT COUNT(*), transcript FROM meetings"), "1|start\nmore\n\n");
  EXPECT_EQ(rig.event_names(), (std::vector<std::string>{"note-segment-added"}));
}

TEST(NoteDictation, AFailedWriteIsAnErrorAndLeavesNoTarget) {
  SegmentRig rig;
  // Without the meetings table the note itself cannot be created, so the failure comes before
  // there is an id to store as target.
  rig.sql("DROP TABLE meeting_segments; DROP TABLE meetings;");
  auto stored = handle_note_segment(rig.app, "lost?");
  ASSERT_TRUE(stored.is_err());
  EXPECT_NE(stored.error().find("meetings"), std::string::npos) << stored.error();
  EXPECT_FALSE(rig.note_target->get());
  EXPECT_TRUE(rig.fake->emitted().empty());

  // A handle with nothing registered on it gives a readable error instead of ending the program.
  shell::AppHandle bare{std::make_shared<shell::fake::FakeShell>()};
  auto missing = handle_note_segment(bare, "text");
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error(), "NoteManager not found in app state");
}

// Builds a French time locale into `folder` when the system has its sources.
bool french_time_locale(const std::filesystem::path& folder) {
  // Given a path as its last argument, localedef writes the compiled locale there and not into the
  // system's locale archive.
  auto built = testing::run_process(
      {"/usr/bin/localedef", "-i", "fr_FR", "-f", "UTF-8", (folder / "fr_FR.UTF-8").string()});
  // A non-zero exit is not yet a failure: localedef also reports warnings that way after writing
  // its output. The LC_TIME entry shows whether a usable locale exists.
  if (built.exit_code != 0 && !std::filesystem::exists(folder / "fr_FR.UTF-8" / "LC_TIME")) return false;
  ::setenv("LOCPATH", folder.c_str(), 1);
  // LOCPATH must be set before this call, because the C library looks there while loading the
  // locale. A null result means that it could not be loaded. The caller clears LOCPATH in either
  // case.
  return std::setlocale(LC_TIME, "fr_FR.UTF-8") != nullptr;
}

// Sets TZ for one test and puts the old value back.
class ZoneForTest {
 public:
  // The old value is copied into a string first, since setenv may invalidate the pointer that
  // getenv returned. tzset then makes the C library take up the new zone.
  explicit ZoneForTest(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneForTest() {
    // A variable that was not set before is removed, not set to an empty string, because an empty
    // TZ means UTC and not the system's zone.
    if (saved_) ::setenv("TZ", saved_->c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  // Holds no value when TZ was not set at all.
  std::optional<std::string> saved_;
};

TEST(NoteDictation, TitlesUseTheLocalZone) {
  ZoneForTest zone("America/New_York");
  const auto at = [](std::int64_t ms) { return Clock::SystemTime{} + std::chrono::milliseconds(ms); };
  // Early March is still standard time in New York, five hours behind UTC, so this instant is
  // 19:07 UTC.
  EXPECT_EQ(local_title_time(at(SEGMENT_NOW_MS)), "Mar 05, 14:07");
  // Summer time is four hours behind UTC, which takes 01:00 back to 21:00 and so to the previous
  // day and month.
  EXPECT_EQ(local_title_time(at(1'751'331'600'000)), "Jun 30, 21:00");  // 2025-07-01 01:00 UTC, summer time
  SegmentRig rig;
  ASSERT_TRUE(handle_note_segment(rig.app, "x").is_ok());
  EXPECT_EQ(rig.sql("SELECT title FROM meetings"), "Note - Mar 05, 14:07\n");
}

TEST(NoteDictation, TitlesKeepEnglishMonthsUnderAFrenchLocale) {
  // A fixed zone makes the exact title below predictable; only the language of the month is in
  // question.
  ZoneForTest zone("America/New_York");
  testing::TempDir locales;
  const bool french = french_time_locale(locales.path());
  if (!french) {
    ::unsetenv("LOCPATH");
    GTEST_SKIP() << "no French locale could be built here";
  }
  char probe[32];
  // The %b format needs just the month, which counts from zero: 2 is March.
  std::tm march{};
  march.tm_mon = 2;
  march.tm_mday = 5;
  // strftime follows the current locale and gives "mars" here. It serves as a control: without it,
  // an English title could simply mean that the French locale never took effect.
  std::strftime(probe, sizeof probe, "%b", &march);
  const std::string french_month = probe;
  const std::string title = local_title_time(Clock::SystemTime{} + std::chrono::milliseconds(SEGMENT_NOW_MS));
  // Both strings are taken while French is in force. The locale belongs to the whole process, so
  // it is put back before other tests can format dates.
  std::setlocale(LC_TIME, "C");
  ::unsetenv("LOCPATH");
  EXPECT_EQ(french_month, "mars");  // the locale really is in force
  EXPECT_EQ(title, "Mar 05, 14:07");
}

}  // namespace
}  // namespace brindlow::dictation
