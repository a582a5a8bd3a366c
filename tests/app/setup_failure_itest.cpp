// The built program when a store's database is damaged, in use or from a
// newer build: a damaged file is set aside and the program starts with a new
// one; a newer build's file is kept as it is and the program starts beside
// it; a file that is only locked by another process is not damaged, so the
// setup step's error ends the process before any window opens and the file
// stays untouched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/build_paths.h"
#include "support/program_run.h"
#include "support/sqlite_cli.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow {
namespace {

TEST(ExecutableSetupFailure, DamagedDatabasesAreSetAsideAndTheProgramStarts) {
  if (!std::getenv("BRINDLOW_TEST_DISPLAY")) GTEST_SKIP() << "needs the X display of scripts/test-env";
  testing::ProgramRun program;
  const auto data = program.home.path() / ".local/share/com.brindlow.desktop";
  // A folder where the history belongs, and bytes that are no database for
  // the notes and meetings: each stopped every start before.
  std::filesystem::create_directories(data / "history.db" / "inside");
  testing::write_file(data / "meetings.db", std::string(8192, 'x'));
  testing::write_file(data / "recordings" / "brindlow-1.wav", "an older recording");
  const std::string script = R"SH(
"$exe" & pid=$!
ready=yes; wait_line "Frontend reported ready" $pid || ready=no
alive=no; kill -0 $pid 2>/dev/null && alive=yes
kill -TERM $pid; wait $pid; status=$?
echo "ready=$ready alive=$alive status=$status"
)SH";
  auto result = program.run(script, 180);
  EXPECT_NE(result.out.find("ready=yes alive=yes status=143"), std::string::npos) << program.diagnostics(result);
  const auto history_copies = testing::set_aside_copies(data / "history.db");
  const auto notes_copies = testing::set_aside_copies(data / "meetings.db");
  ASSERT_EQ(history_copies.size(), 1u) << program.diagnostics(result);
  ASSERT_EQ(notes_copies.size(), 1u) << program.diagnostics(result);
  EXPECT_TRUE(std::filesystem::exists(history_copies[0] / "inside"));
  EXPECT_EQ(testing::read_file(notes_copies[0]), std::string(8192, 'x'));
  EXPECT_EQ(testing::read_file(data / "recordings" / "brindlow-1.wav"), "an older recording");
  const std::string log = testing::read_file(program.log);
  EXPECT_NE(log.find("[startup] The history database"), std::string::npos) << log;
  EXPECT_NE(log.find(history_copies[0].string()), std::string::npos) << log;
  EXPECT_NE(log.find(notes_copies[0].string()), std::string::npos) << log;
  EXPECT_EQ(testing::sqlite_cli_out(data / "history.db", "SELECT COUNT(*) FROM transcription_history;"), "0\n");
}

// A store written by a newer build starts the program without it: the file
// is neither moved nor opened for writing, and the notice names it.
TEST(ExecutableSetupFailure, ADatabaseOfANewerSchemaIsLeftUntouchedAndTheProgramStarts) {
  if (!std::getenv("BRINDLOW_TEST_DISPLAY")) GTEST_SKIP() << "needs the X display of scripts/test-env";
  struct Case {
    const char* file;
    const char* sql;
    const char* what;  // as the notice names the store
  };
  const Case cases[] = {
      {"history.db",
       "CREATE TABLE transcription_history (id INTEGER PRIMARY KEY, words TEXT, renamed_later TEXT);"
       "INSERT INTO transcription_history (words) VALUES ('what a newer build kept');"
       "PRAGMA user_version = 999;",
       "history"},
      {"meetings.db",
       "CREATE TABLE meetings (id INTEGER PRIMARY KEY, words TEXT, kind TEXT, renamed_later TEXT);"
       "INSERT INTO meetings (words, kind) VALUES ('what a newer build kept', 'meeting');"
       "PRAGMA user_version = 999;",
       "notes and meetings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testing::ProgramRun program;
    const auto data = program.home.path() / ".local/share/com.brindlow.desktop";
    std::filesystem::create_directories(data);
    const auto db = data / c.file;
    testing::sqlite_cli_out(db, c.sql);
    const std::string before = testing::read_file(db);
    const std::string script = R"SH(
"$exe" & pid=$!
ready=yes; wait_line "Frontend reported ready" $pid || ready=no
alive=no; kill -0 $pid 2>/dev/null && alive=yes
kill -TERM $pid; wait $pid; status=$?
echo "ready=$ready alive=$alive status=$status"
)SH";
    auto result = program.run(script, 180);
    EXPECT_NE(result.out.find("ready=yes alive=yes status=143"), std::string::npos) << program.diagnostics(result);
    EXPECT_TRUE(testing::set_aside_copies(db).empty());
    EXPECT_TRUE(testing::read_file(db) == before) << "the newer file was changed";
    for (const char* sidecar : {"-journal", "-wal", "-shm"}) {
      EXPECT_FALSE(std::filesystem::exists(db.string() + sidecar)) << sidecar;
    }
    const std::string log = testing::read_file(program.log);
    EXPECT_NE(log.find(std::string("The ") + c.what + " database \"" + db.string() + "\" was written by a newer version"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("schema version 999"), std::string::npos) << log;
  }
}

TEST(ExecutableSetupFailure, AHistoryDatabaseLockedByAnotherProcessEndsTheStartAndIsNotMoved) {
  if (!std::getenv("BRINDLOW_TEST_DISPLAY")) GTEST_SKIP() << "needs the X display of scripts/test-env";
  testing::ProgramRun program;
  const auto data = program.home.path() / ".local/share/com.brindlow.desktop";
  std::filesystem::create_directories(data);
  const auto db = data / "history.db";
  testing::sqlite_cli_out(db, "CREATE TABLE kept (x); INSERT INTO kept VALUES ('words');");
  const auto locked_mark = program.home.path() / "locked";
  const auto feed = program.home.path() / "feed";
  // The other process takes the lock, says so, and holds it until its input
  // ends: then it rolls back and leaves.
  const std::string script = R"SH(
mkfifo "$4"
/usr/bin/sqlite3 -batch "$2" < "$4" > "$3" 2>/dev/null & holder=$!
exec 9> "$4"
echo "BEGIN EXCLUSIVE;" >&9; echo "SELECT 'locked';" >&9
for _ in $(seq 1 300); do grep -q locked "$3" 2>/dev/null && break; sleep 0.1; done
"$exe"; status=$?
exec 9>&-
wait $holder
echo "status=$status"
)SH";
  auto result = program.run(script, 120, {db.string(), locked_mark.string(), feed.string()});
  const std::string output = result.out + result.err;
  EXPECT_NE(output.find("Failed to setup app: Failed to initialize history manager: database is locked"),
            std::string::npos)
      << program.diagnostics(result);
  EXPECT_EQ(output.find("[startup] initialize_core_logic — TOTAL"), std::string::npos) << output;
  EXPECT_EQ(output.find("status=0"), std::string::npos) << output;
  EXPECT_TRUE(testing::set_aside_copies(db).empty());
  EXPECT_EQ(testing::sqlite_cli_out(db, "SELECT x FROM kept;"), "words\n");
}

}  // namespace
}  // namespace brindlow
