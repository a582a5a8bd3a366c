/*
 * Tests the note store from start-up to everyday edits, on real SQLite files in a temporary
 * directory. Starting a manager creates or migrates meetings.db, which notes share with meetings,
 * and then imports and archives an older notes.db if one is there. The start-up tests therefore
 * prepare files first, start a manager, and then look at the tables, the log and the files left on
 * disk. They separate the outcomes for a file that is new, old, from a newer build, damaged, or
 * merely locked. The remaining tests cover edits, size bounds and list order, with a fake clock
 * making times exact.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include "stores/meetings.h"
#include "stores/note_limits.h"
#include "stores/notes.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/sqlite_cli.h"
#include "support/temp_dir.h"
#include "speech/set_aside_checks.h"

namespace brindlow::stores {
namespace {

using testing::sqlite_cli;

// The last three digits are not zero, so a store that rounded to whole seconds would fail the time
// checks.
constexpr std::int64_t NOTE_NOW_MS = 1'750'000'000'123;

using testing::sqlite_cli_out;

// Gives the column names in table order on one line. For a table that does not exist, group_concat
// has no rows and yields NULL, so the result is just a newline; one case below relies on that.
std::string columns(const std::filesystem::path& db, const std::string& table) {
  return sqlite_cli_out(db, "SELECT group_concat(name, ',') FROM pragma_table_info('" + table + "');");
}

// Compared character for character with the output of .schema. SQLite keeps the text of CREATE
// TABLE and puts columns added by ALTER TABLE before the closing bracket, which explains the odd
// line starting with a comma. Changing the wording, spacing or order of a migration step changes
// this text. The sqlite_sequence table is SQLite's own, made for AUTOINCREMENT.
const char* FRESH_NOTES_SCHEMA =
    "CREATE TABLE meetings (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    title TEXT NOT NULL DEFAULT '',\n"
    "    app_name TEXT NOT NULL DEFAULT '',\n"
    "    transcript TEXT NOT NULL DEFAULT '',\n"
    "    created_at INTEGER NOT NULL,\n"
    "    updated_at INTEGER NOT NULL\n"
    ", is_pinned INTEGER NOT NULL DEFAULT 0, is_archived INTEGER NOT NULL DEFAULT 0, summary TEXT NOT NULL "
    "DEFAULT '', action_items TEXT NOT NULL DEFAULT '', category TEXT NOT NULL DEFAULT '', kind TEXT NOT NULL "
    "DEFAULT 'meeting');\n"
    "CREATE TABLE sqlite_sequence(name,seq);\n"
    "CREATE TABLE meeting_segments (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    meeting_id INTEGER NOT NULL,\n"
    "    timestamp_ms INTEGER NOT NULL,\n"
    "    content TEXT NOT NULL DEFAULT '', speaker TEXT NOT NULL DEFAULT '',\n"
    "    FOREIGN KEY(meeting_id) REFERENCES meetings(id) ON DELETE CASCADE\n"
    ");\n";

// In the order the migration steps add them, after the six columns of the first table; the newline
// is the command line's.
const char* ALL_MEETING_COLUMNS =
    "id,title,app_name,transcript,created_at,updated_at,is_pinned,is_archived,summary,action_items,category,kind\n";

// No manager is made up front, so a test can put files in place before the first start.
class NotesTest : public ::testing::Test {
 protected:
  NotesTest() { set_now(NOTE_NOW_MS); }

  void set_now(std::int64_t ms) { clock_->set_system_time(Clock::SystemTime{} + std::chrono::milliseconds(ms)); }

  NotesOptions options() const { return NotesOptions{dir_.path(), clock_}; }
  // One call stands for one start of the program on the fixture's directory; calling it again is a
  // restart on the files left behind. It returns null after recording a failure, so callers that
  // go on to use the manager should check it.
  std::shared_ptr<NoteManager> make() {
    auto m = NoteManager::create(options());
    EXPECT_TRUE(m.is_ok()) << m.error();
    return m.is_ok() ? *m : nullptr;
  }

  std::filesystem::path db() const { return dir_ / "meetings.db"; }
  std::filesystem::path legacy() const { return dir_ / "notes.db"; }
  // The name a legacy file is given once its notes are imported or it turns out to hold none.
  // Files that cannot be read get a different name, so the two outcomes can be told apart on disk.
  std::filesystem::path backup() const { return dir_ / "notes.db.imported-backup"; }

  // The columns have no NOT NULL, which lets a test plant a row the import cannot read. rows_sql
  // runs in the same call, straight after the table is made, and may be empty.
  void make_legacy(const std::string& rows_sql) {
    sqlite_cli_out(legacy(),
            "CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT, content TEXT, category TEXT, is_pinned "
            "INTEGER, is_archived INTEGER, summary TEXT, action_items TEXT, created_at INTEGER, updated_at "
            "INTEGER);" + rows_sql);
  }

  testing::TempDir dir_;
  std::shared_ptr<testing::FakeClock> clock_ = std::make_shared<testing::FakeClock>();
};

TEST_F(NotesTest, FirstStartCreatesTheWholeSchema) {
  testing::LogCapture logs;
  ASSERT_TRUE(make());
  EXPECT_EQ(sqlite_cli_out(db(), ".schema"), FRESH_NOTES_SCHEMA);
  // Nine is the number of the last migration step; a new step has to change this and the version
  // checks below.
  EXPECT_EQ(sqlite_cli_out(db(), "PRAGMA user_version;"), "9\n");
  EXPECT_FALSE(logs.contains("Reconciling"));
  EXPECT_FALSE(logs.contains("Archived"));
  EXPECT_TRUE(logs.contains("Initializing unified notes database at \"" + db().string() + "\""));
  EXPECT_FALSE(std::filesystem::exists(legacy()));
  EXPECT_FALSE(std::filesystem::exists(backup()));
  // The meeting store finds the file finished and leaves it so.
  testing::LogCapture second;
  // Either manager may be the one to open the file first, so the second must find nothing left to
  // migrate.
  ASSERT_TRUE(MeetingManager::create(options()).is_ok());
  EXPECT_FALSE(second.contains("Reconciling"));
  EXPECT_EQ(sqlite_cli_out(db(), ".schema"), FRESH_NOTES_SCHEMA);
}

// A file can have tables while its user_version is still 0. The starting step is then worked out
// from the columns present, because repeating a step would fail: SQLite refuses to add a column
// that already exists.
TEST_F(NotesTest, ReconcilesTheStoredVersionWithTheSchemaPresent) {
  // The closing bracket is left off on purpose, so that a case can add the kind column before
  // ending the statement. The segments text below works the same way.
  const std::string up_to_6 =
      "CREATE TABLE meetings (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL DEFAULT '', app_name TEXT "
      "NOT NULL DEFAULT '', transcript TEXT NOT NULL DEFAULT '', created_at INTEGER NOT NULL, updated_at INTEGER "
      "NOT NULL, is_pinned INTEGER NOT NULL DEFAULT 0, is_archived INTEGER NOT NULL DEFAULT 0, summary TEXT NOT "
      "NULL DEFAULT '', action_items TEXT NOT NULL DEFAULT '', category TEXT NOT NULL DEFAULT ''";
  const std::string segments =
      "CREATE TABLE meeting_segments (id INTEGER PRIMARY KEY AUTOINCREMENT, meeting_id INTEGER NOT NULL, "
      "timestamp_ms INTEGER NOT NULL, content TEXT NOT NULL DEFAULT ''";
  struct Case {
    const char* name;
    std::string fixture;
    const char* reconcile;  // the expected log fragment, or nullptr for none
    const char* segment_columns;
    const char* meeting_columns;
  };
  // With the columns through category present the version becomes 6 and steps 7 to 9 still run;
  // with is_pinned as the last one found it becomes 2. In the last case the stored 9 is taken at
  // its word: nothing is reconciled or added, and the segments table stays absent, hence the bare
  // newline.
  const Case cases[] = {
      {"columns of steps 1 to 6", up_to_6 + "); INSERT INTO meetings (created_at, updated_at) VALUES (1, 1);",
       "Reconciling unified notes migration version from 0 to 6 based on existing schema",
       "id,meeting_id,timestamp_ms,content,speaker\n", ALL_MEETING_COLUMNS},
      {"kind without speaker", up_to_6 + ", kind TEXT NOT NULL DEFAULT 'meeting'); " + segments + ");",
       "from 0 to 8", "id,meeting_id,timestamp_ms,content,speaker\n", ALL_MEETING_COLUMNS},
      {"everything present", up_to_6 + ", kind TEXT NOT NULL DEFAULT 'meeting'); " + segments +
                                 ", speaker TEXT NOT NULL DEFAULT '');",
       "from 0 to 9", "id,meeting_id,timestamp_ms,content,speaker\n", ALL_MEETING_COLUMNS},
      {"only pinned", "CREATE TABLE meetings (id INTEGER PRIMARY KEY, title TEXT NOT NULL DEFAULT '', app_name "
                      "TEXT NOT NULL DEFAULT '', transcript TEXT NOT NULL DEFAULT '', created_at INTEGER NOT NULL, "
                      "updated_at INTEGER NOT NULL, is_pinned INTEGER NOT NULL DEFAULT 0);",
       "from 0 to 2", "id,meeting_id,timestamp_ms,content,speaker\n", ALL_MEETING_COLUMNS},
      {"version 9 with columns missing", "CREATE TABLE meetings (id INTEGER PRIMARY KEY, created_at INTEGER, "
                                         "updated_at INTEGER); PRAGMA user_version = 9;",
       nullptr, "\n", "id,created_at,updated_at\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A directory per case, since the fixtures create the same tables and would collide in a
    // shared one.
    testing::TempDir dir;
    const auto path = dir / "meetings.db";
    sqlite_cli_out(path, c.fixture);
    testing::LogCapture logs;
    auto m = NoteManager::create(NotesOptions{dir.path(), clock_});
    ASSERT_TRUE(m.is_ok()) << m.error();
    // The later cases give just the "from 0 to N" part, so this is a search for a fragment and not
    // for a whole line.
    if (c.reconcile) EXPECT_TRUE(logs.contains(c.reconcile));
    else EXPECT_FALSE(logs.contains("Reconciling"));
    EXPECT_EQ(sqlite_cli_out(path, "PRAGMA user_version;"), "9\n");
    EXPECT_EQ(columns(path, "meetings"), c.meeting_columns);
    EXPECT_EQ(columns(path, "meeting_segments"), c.segment_columns);
  }
}

// The row is older than the kind column, so its kind comes from that column's default, 'meeting'.
// Changing the default would turn old meetings into something else.
TEST_F(NotesTest, RowsFromBeforeTheKindColumnAreMeetings) {
  sqlite_cli_out(db(), "CREATE TABLE meetings (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL DEFAULT '', "
                "app_name TEXT NOT NULL DEFAULT '', transcript TEXT NOT NULL DEFAULT '', created_at INTEGER NOT "
                "NULL, updated_at INTEGER NOT NULL); INSERT INTO meetings (title, created_at, updated_at) VALUES "
                "('standup', 1, 2);");
  // The note store starts first and does the migration; the meeting store then reads what it left.
  auto notes = make();
  auto meetings = MeetingManager::create(options());
  ASSERT_TRUE(meetings.is_ok());
  EXPECT_TRUE(notes->get_notes()->empty());
  auto list = (*meetings)->get_meetings();
  ASSERT_TRUE(list.is_ok()) << list.error();
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].title, "standup");
}

// Reduces results of different types to one that can be compared: the error text, or nullopt for
// success. A success therefore differs from the notice in the test below and fails it.
template <class R>
std::optional<std::string> failure(const R& outcome) {
  return outcome.is_err() ? std::optional<std::string>(outcome.error()) : std::nullopt;
}

// A newer build's notes and meetings do not stop the start: both managers
// are made, every operation says the file is newer (a read as well: its
// tables may no longer be this build's), the old notes file waits, and the
// file is neither moved nor changed.
TEST_F(NotesTest, BothStoresKeepAFileFromANewerBuildAndEveryOperationSaysSo) {
  // The tables lack most columns this build reads, title included, so an operation that got as far
  // as its query would report an SQL error instead of the notice.
  sqlite_cli_out(db(), "CREATE TABLE meetings (id INTEGER PRIMARY KEY, renamed_later TEXT, kind TEXT);"
                       "INSERT INTO meetings VALUES (1, 'a newer build kept', 'meeting');"
                       "INSERT INTO meetings VALUES (2, 'and a note', 'note');"
                       "PRAGMA user_version = 99;");
  make_legacy("INSERT INTO notes (id, title) VALUES (1, 'old note');");
  // Taken before either manager starts, so that start-up and all the operations are covered by the
  // comparison at the end.
  const std::string before = testing::read_file(db());
  auto notes = NoteManager::create(options());
  ASSERT_TRUE(notes.is_ok()) << notes.error();
  auto meetings = MeetingManager::create(options());
  ASSERT_TRUE(meetings.is_ok()) << meetings.error();
  const auto& notice = (*meetings)->newer_database_notice();
  ASSERT_TRUE(notice.has_value());
  // Both sides are optionals, so this also fails if the note manager has no notice.
  EXPECT_EQ((*notes)->newer_database_notice(), notice);
  EXPECT_NE(notice->find(db().string()), std::string::npos) << *notice;
  EXPECT_NE(notice->find("schema version 99 is newer"), std::string::npos) << *notice;
  // A newer file is not treated as damage, so it is left under its own name.
  EXPECT_FALSE((*meetings)->set_aside_database().has_value());

  const NoteManager& n = **notes;
  const MeetingManager& m = **meetings;
  // The calls are wrapped in functions so that they run inside the loop, under their own trace.
  // Ids 1 and 2 exist in the file as a meeting and a note, so a refusal cannot be put down to a
  // missing row.
  const std::vector<std::pair<const char*, std::function<std::optional<std::string>()>>> operations{
      {"list meetings", [&] { return failure(m.get_meetings()); }},
      {"read a meeting", [&] { return failure(m.get_meeting_by_id(1)); }},
      {"make a meeting", [&] { return failure(m.create_meeting("new", "app")); }},
      {"append a segment", [&] { return failure(m.append_segment_with_speaker(1, "words", 5, "")); }},
      {"edit a meeting", [&] { return failure(m.update_meeting(1, "t", "x")); }},
      {"retitle a meeting", [&] { return failure(update_meeting_title(m, 1, "t", *clock_)); }},
      {"pin a meeting", [&] { return failure(m.set_pinned(1, true)); }},
      {"delete a meeting", [&] { return failure(m.remove(1)); }},
      {"list notes", [&] { return failure(n.get_notes()); }},
      {"make a note", [&] { return failure(n.create_note("t", "x")); }},
      {"edit a note", [&] { return failure(n.update_note(2, "t", "x")); }},
      {"retitle a note", [&] { return failure(update_note_title(n, 2, "t", *clock_)); }},
      {"file a note", [&] { return failure(n.set_category(2, "work")); }},
      {"summarise a note", [&] { return failure(n.set_ai_fields(2, std::string("s"), std::nullopt)); }},
  };
  for (const auto& [name, run] : operations) {
    SCOPED_TRACE(name);
    EXPECT_EQ(run(), notice);
  }
  // The comparison sits inside EXPECT_TRUE, so a mismatch prints the short message and not the
  // bytes of both files.
  EXPECT_TRUE(testing::read_file(db()) == before) << "the newer file was changed";
  // SQLite creates these next to the database when it writes or uses a write-ahead log; finding
  // one would mean the newer file had been opened for more than a look.
  for (const char* sidecar : {"-journal", "-wal", "-shm"}) {
    EXPECT_FALSE(std::filesystem::exists(db().string() + sidecar)) << sidecar;
  }
  EXPECT_TRUE(testing::set_aside_copies(db()).empty());
  EXPECT_EQ(sqlite_cli_out(legacy(), "SELECT title FROM notes;"), "old note\n");
  EXPECT_FALSE(std::filesystem::exists(backup()));
}

TEST_F(NotesTest, ANotesFileWithNothingToImportIsOnlyArchived) {
  // EMPTY_NOTES is a marker and not SQL: it selects the legacy table without rows. The other
  // fixture is a valid database with no notes table at all.
  for (const std::string fixture : {"CREATE TABLE other (x);", "EMPTY_NOTES"}) {
    SCOPED_TRACE(fixture);
    // Clears the archive left by the round before, so the check for it below speaks for this
    // round. Removing a file that is not there is no error.
    std::filesystem::remove(backup());
    if (fixture == "EMPTY_NOTES") make_legacy("");
    else sqlite_cli_out(legacy(), fixture);
    testing::LogCapture logs;
    auto m = make();
    EXPECT_FALSE(std::filesystem::exists(legacy()));
    EXPECT_TRUE(std::filesystem::exists(backup()));
    EXPECT_TRUE(logs.contains("Archived legacy notes DB from \"" + legacy().string() + "\" to \"" +
                              backup().string() + "\""));
    EXPECT_TRUE(m->get_notes()->empty());
  }
}

// A "meetings.db" that cannot be read as a database no longer stops every
// start: it is kept aside whole and a new one starts; the meetings manager
// made next finds the new file and moves nothing.
TEST_F(NotesTest, ADamagedStoreIsSetAsideAndANewOneStarts) {
  struct Case {
    const char* name;
    std::function<void()> make_fixture;
    const char* reason;
  };
  // The three fixtures fail in different ways, and the reason given must tell them apart: no
  // database header, a broken database, and something that is not a file.
  const Case cases[] = {
      {"random bytes",
       [&] {
         std::string noise;
         // A fixed formula gives the same bytes on each run. They begin 17, 148, so the file
         // cannot start with SQLite's header text.
         for (int i = 0; i < 5000; ++i) noise.push_back(static_cast<char>((i * 131 + 17) % 251));
         testing::write_file(db(), noise);
       },
       "file is not a database"},
      {"a database whose first page is overwritten",
       [&] {
         testing::write_database_with_its_first_page_overwritten(
             db(), "CREATE TABLE meetings (id INTEGER PRIMARY KEY, title TEXT); "
                   "INSERT INTO meetings VALUES (1, 'kept');");
       },
       "malformed"},
      {"a folder in its place", [&] { std::filesystem::create_directories(db() / "inside"); },
       "a folder is in its place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from an empty directory again; otherwise the copies set aside by earlier cases would
    // break the count of one below.
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directories(dir_.path());
    c.make_fixture();
    // Recorded before the start, because afterwards a new database file is in this place.
    const bool folder = std::filesystem::is_directory(db());
    const std::string before = folder ? std::string() : testing::read_file(db());
    testing::LogCapture logs;
    auto m = make();
    ASSERT_TRUE(m);
    // The helper hands back where the old store went; an empty path means it found no such place,
    // and the checks below would have nothing to look for.
    const std::filesystem::path aside = speech::testing_checks::expect_set_aside_whole(*m, db(), folder, before, c.reason);
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(sqlite_cli_out(db(), ".schema"), FRESH_NOTES_SCHEMA);
    EXPECT_TRUE(logs.contains("moved it aside to \"" + aside.string() + "\" and started a new one"));
    const auto notice = set_aside_notice(*m->set_aside_database(), "notes and meetings");
    EXPECT_NE(notice.find(aside.string()), std::string::npos) << notice;

    auto meetings = MeetingManager::create(options());
    ASSERT_TRUE(meetings.is_ok()) << meetings.error();
    EXPECT_FALSE((*meetings)->set_aside_database());
    // Still one copy: the meeting manager's start has not moved the fresh file as well.
    EXPECT_EQ(testing::set_aside_copies(db()).size(), 1u);
  }
}

// Only in use, not damaged: the start fails as before and the file stays.
TEST_F(NotesTest, AStoreLockedByAnotherConnectionIsNeverMoved) {
  // Builds a complete, healthy store first, so the lock is the sole reason for the next start to
  // fail.
  ASSERT_TRUE(make());
  auto holder = sqlite::Connection::open(db());
  ASSERT_TRUE(holder.is_ok());
  // An exclusive transaction keeps other connections out, and SQLite reports that as busy.
  // Treating this error like damage would move a good file away from the connection still using
  // it.
  ASSERT_TRUE(holder->execute_batch("BEGIN EXCLUSIVE;").is_ok());
  auto locked = NoteManager::create(options());
  ASSERT_TRUE(locked.is_err());
  EXPECT_EQ(locked.error(), "database is locked");
  EXPECT_TRUE(testing::set_aside_copies(db()).empty());
  // The lock has to be released before the command line can read the schema.
  ASSERT_TRUE(holder->execute_batch("COMMIT;").is_ok());
  EXPECT_EQ(sqlite_cli_out(db(), ".schema"), FRESH_NOTES_SCHEMA);
}

TEST_F(NotesTest, AnUnreadableLegacyFileIsSetAsideAndStartUpGoesOn) {
  struct Case {
    const char* name;
    std::function<void()> make_fixture;
  };
  // The first two cannot be read as databases. The third opens normally and has a row to import,
  // but the columns the import selects are missing, so the failure comes later, from the query.
  const Case cases[] = {
      {"random bytes", [&] {
         std::string noise;
         for (int i = 0; i < 5000; ++i) noise.push_back(static_cast<char>((i * 131 + 17) % 251));
         testing::write_file(legacy(), noise);
       }},
      {"a database header over garbage", [&] {
         // The length 16 is given because the header ends in a zero byte, which a plain C string
         // would drop. With 4080 filler bytes the file is 4096 long, and a check of the header
         // text alone would accept it.
         testing::write_file(legacy(), std::string("SQLite format 3\0", 16) + std::string(4080, '\x7f'));
       }},
      {"notes without the columns read", [&] {
         sqlite_cli_out(legacy(), "CREATE TABLE notes (id INTEGER PRIMARY KEY); INSERT INTO notes VALUES (1);");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directories(dir_.path());
    c.make_fixture();
    // Kept so that the copy can be compared byte for byte: setting aside must not rewrite the
    // file.
    const std::string before = testing::read_file(legacy());
    testing::LogCapture logs;
    auto m = make();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->get_notes()->empty());
    EXPECT_FALSE(std::filesystem::exists(legacy()));
    const auto copies = testing::set_aside_copies(legacy());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(testing::read_file(copies[0]), before) << "the old file is kept whole";
    EXPECT_TRUE(logs.contains("moved it aside to \"" + copies[0].string() + "\" and started without it"));
    // The next start finds nothing left to import.
    testing::LogCapture second;
    // With the old file gone from its place, a second start must not mention it again; otherwise a
    // bad file would be reported at each start.
    ASSERT_TRUE(make());
    EXPECT_FALSE(second.contains("legacy notes DB"));
  }
}

TEST_F(NotesTest, ImportsLegacyNotesInCreationOrderWhenTheStoreHasFewer) {
  {
    // The block ends the first manager before the legacy file appears, so the import happens in a
    // new start on a store that already holds two notes.
    auto m = make();
    ASSERT_TRUE(m->create_note("mine 1", "").is_ok());
    ASSERT_TRUE(m->create_note("mine 2", "").is_ok());
  }
  // Ids and creation times disagree on purpose. Sorting by created_at gives first (100), the two
  // at 200, then third (300); the tie is settled by the legacy id, so second-a (0) precedes
  // second-b (3).
  make_legacy(
      "INSERT INTO notes VALUES (1, 'third', 'c3', 'work', 1, 0, 's3', 'a3', 300, 310),"
      "(2, 'first', 'c1', '', 0, 1, '', '', 100, 900),"
      "(3, 'second-b', 'c2b', '', 0, 0, '', '', 200, 200),"
      "(0, 'second-a', 'c2a', '', 0, 0, '', '', 200, 200);");
  testing::LogCapture logs;
  ASSERT_TRUE(make());
  // Four legacy notes against two in the store, so the import runs. The decision rests on the
  // counts, not on comparing the notes.
  EXPECT_TRUE(logs.contains("Importing 4 legacy notes from \"" + legacy().string() + "\" into \"" + db().string() +
                            "\""));
  // Ids 1 and 2 are the notes made above. Imported notes get new ids, but keep their own times
  // instead of taking the clock's, and the legacy content lands in transcript.
  EXPECT_EQ(sqlite_cli_out(db(), "SELECT title, app_name, transcript, category, is_pinned, is_archived, summary, "
                          "action_items, created_at, updated_at, kind FROM meetings WHERE id > 2 ORDER BY id;"),
            "first||c1||0|1|||100|900|note\n"
            "second-a||c2a||0|0|||200|200|note\n"
            "second-b||c2b||0|0|||200|200|note\n"
            "third||c3|work|1|0|s3|a3|300|310|note\n");
  EXPECT_EQ(sqlite_cli_out(db(), "SELECT COUNT(*) FROM meetings WHERE kind = 'note';"), "6\n");
  EXPECT_FALSE(std::filesystem::exists(legacy()));
  EXPECT_TRUE(std::filesystem::exists(backup()));
}

TEST_F(NotesTest, DoesNotImportWhatIsAlreadyThere) {
  make_legacy("INSERT INTO notes VALUES (1,'a','','',0,0,'','',1,1),(2,'b','','',0,0,'','',2,2),"
              "(3,'c','','',0,0,'','',3,3);");
  ASSERT_TRUE(make());
  // The archive failed last time: the legacy file is back, the notes are in.
  std::filesystem::rename(backup(), legacy());
  testing::LogCapture logs;
  ASSERT_TRUE(make());
  // Three in the store against three in the old file: not fewer, so nothing is copied. Importing
  // again would give six rows.
  EXPECT_TRUE(logs.contains("Legacy notes appear already imported (existing=3, legacy=3); archiving legacy notes DB"));
  EXPECT_EQ(sqlite_cli_out(db(), "SELECT COUNT(*) FROM meetings;"), "3\n");
  EXPECT_TRUE(std::filesystem::exists(backup()));
}

TEST_F(NotesTest, AnUnreadableLegacyRowRollsTheImportBackAndSetsTheFileAside) {
  // The first row is good and the second has a NULL title, so the failure comes with a readable
  // note already seen.
  make_legacy("INSERT INTO notes VALUES (1,'ok','','',0,0,'','',1,1),(2,NULL,'','',0,0,'','',2,2);");
  testing::LogCapture logs;
  auto m = NoteManager::create(options());
  ASSERT_TRUE(m.is_ok()) << m.error();
  EXPECT_TRUE(logs.contains("cannot be read (Invalid column type Null at index: 0, name: title)"));
  // Zero and not one: the good row is not kept either. A half import would raise the store's count
  // and mislead the comparison of counts at a later start.
  EXPECT_EQ(sqlite_cli_out(db(), "SELECT COUNT(*) FROM meetings;"), "0\n");
  EXPECT_FALSE(std::filesystem::exists(legacy()));
  EXPECT_EQ(testing::set_aside_copies(legacy()).size(), 1u);
  // No backup, because that name is for files whose notes are in the store.
  EXPECT_FALSE(std::filesystem::exists(backup()));
}

TEST_F(NotesTest, AFailedArchiveIsOnlyLogged) {
  make_legacy("");
  testing::write_file(backup() / "occupied", "x");  // a non-empty folder cannot be renamed over
  testing::LogCapture logs;
  ASSERT_TRUE(make());
  // The text after the colon is the system's own reason and varies, so the check stops there.
  EXPECT_TRUE(logs.contains("Failed to archive legacy notes DB \"" + legacy().string() + "\": "));
  // The file stays where it was and will be met again at the next start, where the count check
  // keeps its notes from being imported twice.
  EXPECT_TRUE(std::filesystem::exists(legacy()));
}

TEST_F(NotesTest, EditsChangeOnlyTheirFieldsAndUpdatedAt) {
  auto m = make();
  auto note = m->create_note("Title", "Body");
  ASSERT_TRUE(note.is_ok()) << note.error();
  EXPECT_EQ(note->created_at, NOTE_NOW_MS);
  EXPECT_EQ(note->updated_at, NOTE_NOW_MS);
  EXPECT_EQ(to_json(*note).dump(),
            "{\"id\":1,\"title\":\"Title\",\"content\":\"Body\",\"category\":\"\",\"is_pinned\":false,"
            "\"is_archived\":false,\"summary\":\"\",\"action_items\":\"\",\"created_at\":1750000000123,"
            "\"updated_at\":1750000000123}");
  // Runs the query anew at each call, so every use shows the row as it is then.
  const auto row = [&] {
    return sqlite_cli_out(db(), "SELECT title, transcript, category, summary, action_items, created_at, updated_at FROM "
                         "meetings WHERE id = 1;");
  };
  set_now(NOTE_NOW_MS + 1);
  ASSERT_TRUE(m->update_note(1, "T2", "B2").is_ok());
  EXPECT_EQ(row(), "T2|B2||||1750000000123|1750000000124\n");
  set_now(NOTE_NOW_MS + 2);
  // Trimming goes beyond ASCII: a tab, a no-break space (U+00A0) and an ideographic space (U+3000)
  // all go, leaving "Work".
  ASSERT_TRUE(m->set_category(1, " \t\u00a0Work\u3000 ").is_ok());
  EXPECT_EQ(row(), "T2|B2|Work|||1750000000123|1750000000125\n");
  set_now(NOTE_NOW_MS + 3);
  ASSERT_TRUE(m->set_ai_fields(1, std::string("sum"), std::string("acts")).is_ok());
  set_now(NOTE_NOW_MS + 4);
  // Leaving out the action items keeps "acts"; nullopt means leave alone, not clear.
  ASSERT_TRUE(m->set_ai_fields(1, std::string("sum2"), std::nullopt).is_ok());
  EXPECT_EQ(row(), "T2|B2|Work|sum2|acts|1750000000123|1750000000127\n");
  set_now(NOTE_NOW_MS + 5);
  // With neither field given the texts stay, yet updated_at still moves, from ...127 to ...128.
  ASSERT_TRUE(m->set_ai_fields(1, std::nullopt, std::nullopt).is_ok());
  EXPECT_EQ(row(), "T2|B2|Work|sum2|acts|1750000000123|1750000000128\n");
  // Ids that name no note succeed and touch nothing, a meeting's included.
  sqlite_cli_out(db(), "INSERT INTO meetings (title, created_at, updated_at, kind) VALUES ('m', 5, 5, 'meeting');");
  EXPECT_TRUE(m->update_note(2, "x", "y").is_ok());
  EXPECT_TRUE(m->set_category(99, "x").is_ok());
  EXPECT_EQ(sqlite_cli_out(db(), "SELECT title, transcript, updated_at FROM meetings WHERE id = 2;"), "m||5\n");
}

TEST_F(NotesTest, TextsBeyondTheirBoundsAreRefusedAndTheNoteKeepsWhatItHad) {
  auto m = make();
  // Exactly at the bound, 4194304 bytes, is accepted; the cases below go one byte over, giving
  // 4194305.
  const std::string long_content(NOTE_CONTENT_MAX_BYTES, 'a');
  ASSERT_TRUE(m->create_note("Title", long_content).is_ok()) << "a long note at its bound is kept";
  const std::string content_message = "Note content is 4194305 bytes; a note's content may hold at most 4194304 bytes";
  const std::string title_message = "Note title is 4097 bytes; a note's title may hold at most 4096 bytes";
  // create_note returns a note and the edits return nothing, so this drops the note to let both
  // kinds share one table of cases.
  const auto created = [&](const std::string& title, const std::string& content) -> Result<void> {
    auto note = m->create_note(title, content);
    if (note.is_err()) return err(note.error());
    return ok();
  };
  struct Case {
    const char* name;
    std::function<Result<void>()> change;
    std::string message;
  } cases[] = {
      {"create, content", [&] { return created("t", long_content + "b"); }, content_message},
      {"create, title", [&] { return created(std::string(4097, 't'), ""); }, title_message},
      {"update, content", [&] { return m->update_note(1, "t", long_content + "b"); }, content_message},
      {"update, title", [&] { return m->update_note(1, std::string(4097, 't'), "c"); }, title_message},
      {"category", [&] { return m->set_category(1, std::string(257, 'c')); },
       "Note category is 257 bytes; a note's category may hold at most 256 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto changed = c.change();
    ASSERT_TRUE(changed.is_err());
    EXPECT_EQ(changed.error(), c.message);
  }
  // One note means the refused creates stored nothing. The title is still "Title" although one
  // refused update carried a valid "t", so an update is refused as a whole.
  auto notes = m->get_notes();
  ASSERT_TRUE(notes.is_ok()) << notes.error();
  ASSERT_EQ(notes->size(), 1u);
  EXPECT_EQ((*notes)[0].title, "Title");
  EXPECT_EQ((*notes)[0].content.size(), NOTE_CONTENT_MAX_BYTES);
  EXPECT_EQ((*notes)[0].category, "");
}

TEST_F(NotesTest, ListsUnarchivedThenPinnedThenNewest) {
  auto m = make();
  // Times are set against the expected order: pinned-old (50) must beat new (500), and
  // archived-pinned (900) must beat archived (999). The pinned meeting has the newest time of all
  // and would head the list if kind were ignored.
  sqlite_cli_out(db(), "INSERT INTO meetings (title, is_pinned, is_archived, created_at, updated_at, kind) VALUES "
                "('archived-pinned', 1, 1, 0, 900, 'note'), ('old', 0, 0, 0, 100, 'note'), "
                "('pinned-old', 1, 0, 0, 50, 'note'), ('new', 0, 0, 0, 500, 'note'), "
                "('archived', 0, 1, 0, 999, 'note'), ('a meeting', 1, 0, 0, 9999, 'meeting');");
  auto notes = m->get_notes();
  ASSERT_TRUE(notes.is_ok()) << notes.error();
  std::vector<std::string> titles;
  for (const auto& n : *notes) titles.push_back(n.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"pinned-old", "new", "old", "archived-pinned", "archived"}));
  // Position 3 is archived-pinned: being archived outweighs the pin in the order, but the pin
  // itself is still reported.
  EXPECT_TRUE((*notes)[3].is_pinned && (*notes)[3].is_archived);
}

}  // namespace
}  // namespace brindlow::stores
