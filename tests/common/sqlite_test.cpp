/*
 * Runs the SQLite wrapper against real database files in temporary folders: typed column reads,
 * parameter binding, error texts, locking, foreign keys, transactions and schema steps. Tests open
 * a Connection through open_ok, work through execute, execute_batch or prepare, and compare the
 * exact values or messages. Where the lasting content of the file matters, sqlite_cli reads it by
 * path, independently of the connection under test. The schema tests also use it to plant a file
 * at a chosen user_version before run_schema_steps sees it.
 */
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "common/sqlite/connection.h"
#include "common/sqlite/schema_steps.h"
#include "support/sqlite_cli.h"
#include "support/temp_dir.h"

namespace brindlow::sqlite {
namespace {

using testing::sqlite_cli;

// EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function that returns a value. The
// error is only read when the open failed.
Connection open_ok(const std::filesystem::path& path, OpenOptions options = {}) {
  auto db = Connection::open(path, options);
  EXPECT_TRUE(db.is_ok()) << db.error();
  return std::move(db).value();
}

TEST(SqliteConnection, ReadsColumnsStrictlyByStoredType) {
  testing::TempDir dir;
  auto db = open_ok(dir / "t.db");
  // Column v has no declared type, so SQLite converts nothing on insert: 7 stays an integer and
  // '7' stays a text.
  ASSERT_TRUE(db.execute_batch("CREATE TABLE t (v); INSERT INTO t VALUES (7), ('7'), (NULL), (1.5);").is_ok());
  auto statement = db.prepare("SELECT v FROM t ORDER BY rowid");
  ASSERT_TRUE(statement.is_ok());
  struct Expect {
    bool int_ok, text_ok, opt_int_ok, opt_text_ok;
    std::string_view type;
  };
  // No getter converts: the text '7' is refused as an integer. NULL passes only the optional
  // getters, and 1.5 passes none of the four.
  const std::array<Expect, 4> rows = {{{true, false, true, false, "Integer"},
                                       {false, true, false, true, "Text"},
                                       {false, false, true, true, "Null"},
                                       {false, false, false, false, "Real"}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.type));
    ASSERT_TRUE(*statement->step());
    EXPECT_EQ(statement->get_int64(0).is_ok(), row.int_ok);
    EXPECT_EQ(statement->get_text(0).is_ok(), row.text_ok);
    EXPECT_EQ(statement->get_optional_int64(0).is_ok(), row.opt_int_ok);
    EXPECT_EQ(statement->get_optional_text(0).is_ok(), row.opt_text_ok);
    if (!row.int_ok) {
      EXPECT_EQ(statement->get_int64(0).error(),
                "Invalid column type " + std::string(row.type) + " at index: 0, name: v");
    }
  }
  // step gives true while there is a row to read; false after the fourth row is the normal end,
  // not an error.
  EXPECT_FALSE(*statement->step());
}

// A NUL byte in a text is left out when bound: SQLite's text functions and
// search stop at it, so the rest of the text would be hidden.
TEST(SqliteConnection, BindsEveryParameterKindAndLeavesNulBytesOutOfText) {
  testing::TempDir dir;
  auto db = open_ok(dir / "t.db");
  ASSERT_TRUE(db.execute_batch("CREATE TABLE t (a, b, c, d, e)").is_ok());
  // The length of 3 is needed: without it the string would end at the NUL byte and hold only "x".
  const std::string with_nul("x\0y", 3);
  // The empty optional is stored as NULL. 200 is above the signed 8-bit range, so reading it back
  // as 200 shows that the unsigned value was kept.
  auto changed = db.execute("INSERT INTO t VALUES (?1, ?2, ?3, ?4, ?5)", std::int64_t{-5}, with_nul,
                            std::optional<std::string>{}, std::optional<std::uint8_t>{200}, true);
  ASSERT_TRUE(changed.is_ok()) << changed.error();
  EXPECT_EQ(*changed, 1);
  EXPECT_EQ(db.last_insert_rowid(), 1);
  auto row = db.prepare("SELECT a, b, c, d, e FROM t");
  ASSERT_TRUE(*row->step());
  EXPECT_EQ(*row->get_int64(0), -5);
  EXPECT_EQ(*row->get_text(1), "xy");
  EXPECT_EQ(*row->get_optional_text(2), std::nullopt);
  EXPECT_EQ(*row->get_optional_int64(3), 200);
  EXPECT_TRUE(*row->get_bool(4));
}

TEST(SqliteConnection, ReportsTheLibraryMessages) {
  testing::TempDir dir;
  auto db = open_ok(dir / "t.db");
  EXPECT_EQ(db.prepare("SELECT * FROM missing").error(), "no such table: missing");
  // The first CREATE in the batch succeeds, so the error has to come from the second.
  EXPECT_EQ(db.execute_batch("CREATE TABLE t (x); CREATE TABLE t (x);").error(), "table t already exists");
  // Cut at the NUL byte, this path would name a different file, "a", so an error is expected
  // instead.
  EXPECT_TRUE(Connection::open(std::string("a\0b", 3)).is_err());
  // SQLite can create a missing database file but not the folder it belongs in.
  auto not_a_folder = Connection::open(dir / "missing-folder" / "x.db");
  ASSERT_TRUE(not_a_folder.is_err());
  EXPECT_NE(not_a_folder.error().find("unable to open database file"), std::string::npos);
  EXPECT_EQ(std::string(NO_ROWS_MESSAGE), "Query returned no rows");
}

TEST(SqliteConnection, WaitsForAnotherWriterOnlyUpToTheBusyTimeout) {
  testing::TempDir dir;
  auto holder = open_ok(dir / "t.db");
  // BEGIN IMMEDIATE takes the write lock at once and holds it until COMMIT, so the other
  // connection's insert runs out its 50 ms.
  ASSERT_TRUE(holder.execute_batch("CREATE TABLE t (x); BEGIN IMMEDIATE; INSERT INTO t VALUES (1);").is_ok());
  auto waiter = open_ok(dir / "t.db", OpenOptions{.busy_timeout_ms = 50});
  auto blocked = waiter.execute("INSERT INTO t VALUES (2)");
  ASSERT_TRUE(blocked.is_err());
  EXPECT_EQ(blocked.error(), "database is locked");
  ASSERT_TRUE(holder.execute_batch("COMMIT").is_ok());
  EXPECT_TRUE(waiter.execute("INSERT INTO t VALUES (2)").is_ok());
}

TEST(SqliteConnection, ForeignKeysAreEnforcedOnlyWhenAsked) {
  testing::TempDir dir;
  const char* schema =
      "CREATE TABLE p (id INTEGER PRIMARY KEY);"
      "CREATE TABLE c (pid INTEGER NOT NULL, FOREIGN KEY(pid) REFERENCES p(id) ON DELETE CASCADE);"
      "INSERT INTO p VALUES (1); INSERT INTO c VALUES (1);";
  {
    auto db = open_ok(dir / "on.db", OpenOptions{.foreign_keys = true});
    EXPECT_TRUE(db.foreign_keys_enabled());
    ASSERT_TRUE(db.execute_batch(schema).is_ok());
    EXPECT_EQ(db.execute("INSERT INTO c VALUES (2)").error(), "FOREIGN KEY constraint failed");
    ASSERT_TRUE(db.execute("DELETE FROM p").is_ok());
    // Deleting the parent row took the child with it through ON DELETE CASCADE, which works only
    // while foreign keys are enforced.
    EXPECT_EQ(sqlite_cli(dir / "on.db", "SELECT COUNT(*) FROM c;").out, "0\n");
  }
  auto db = open_ok(dir / "off.db");
  EXPECT_FALSE(db.foreign_keys_enabled());
  ASSERT_TRUE(db.execute_batch(schema).is_ok());
  // No parent has id 2; the same insert failed above with enforcement on.
  EXPECT_TRUE(db.execute("INSERT INTO c VALUES (2)").is_ok());
}

TEST(SqliteTransaction, RollsBackUnlessCommitted) {
  testing::TempDir dir;
  auto db = open_ok(dir / "t.db");
  ASSERT_TRUE(db.execute_batch("CREATE TABLE t (x)").is_ok());
  {
    // tx leaves the block without a commit, so its destructor undoes the insert of 1. Only the 2
    // committed by the next block is left for the final query.
    auto tx = Transaction::begin(db);
    ASSERT_TRUE(tx.is_ok());
    ASSERT_TRUE(db.execute("INSERT INTO t VALUES (1)").is_ok());
  }
  {
    auto tx = Transaction::begin(db);
    ASSERT_TRUE(db.execute("INSERT INTO t VALUES (2)").is_ok());
    ASSERT_TRUE(tx->commit().is_ok());
  }
  EXPECT_EQ(sqlite_cli(dir / "t.db", "SELECT group_concat(x) FROM t;").out, "2\n");
}

// The position in the list is the version: user_version n means the first n steps have run. From
// version 1, the two ALTER statements remain and the file ends at 3.
constexpr std::array<std::string_view, 3> STEPS = {
    "CREATE TABLE s (a);",
    "ALTER TABLE s ADD COLUMN b;",
    "ALTER TABLE s ADD COLUMN c;",
};

TEST(SchemaSteps, AppliesOnlyTheMissingStepsAndCountsThem) {
  testing::TempDir dir;
  const auto path = dir / "s.db";
  ASSERT_EQ(sqlite_cli(path, "CREATE TABLE s (a); PRAGMA user_version = 1;").exit_code, 0);
  {
    auto db = open_ok(path);
    ASSERT_TRUE(run_schema_steps(db, STEPS).is_ok());
    // Running a step again would fail on a duplicate column, so success here shows that the stored
    // version was honoured.
    ASSERT_TRUE(run_schema_steps(db, STEPS).is_ok());  // nothing left to do
  }
  EXPECT_EQ(sqlite_cli(path, "PRAGMA user_version; SELECT group_concat(name) FROM pragma_table_info('s');").out,
            "3\na,b,c\n");
}

TEST(SchemaSteps, AFailingStepLeavesTheFileAsItWas) {
  testing::TempDir dir;
  const auto path = dir / "s.db";
  // Column c exists already, so step 3 fails after step 2 ran.
  ASSERT_EQ(sqlite_cli(path, "CREATE TABLE s (a, c); PRAGMA user_version = 1;").exit_code, 0);
  {
    auto db = open_ok(path);
    auto result = run_schema_steps(db, STEPS);
    ASSERT_TRUE(result.is_err());
    EXPECT_NE(result.error().find("duplicate column name: c"), std::string::npos) << result.error();
  }
  // Column b is gone as well, although step 2 had succeeded: the steps and the version number are
  // undone together.
  EXPECT_EQ(sqlite_cli(path, "PRAGMA user_version; SELECT group_concat(name) FROM pragma_table_info('s');").out,
            "1\na,c\n");
}

TEST(SchemaSteps, RefusesAFileFromANewerBuildUnchanged) {
  testing::TempDir dir;
  const auto path = dir / "s.db";
  // Version 4 is above the three known steps, so the run is refused, and both the number and the
  // columns stay as planted.
  ASSERT_EQ(sqlite_cli(path, "CREATE TABLE s (a); PRAGMA user_version = 4;").exit_code, 0);
  {
    auto db = open_ok(path);
    EXPECT_TRUE(run_schema_steps(db, STEPS).is_err());
  }
  EXPECT_EQ(sqlite_cli(path, "PRAGMA user_version; SELECT group_concat(name) FROM pragma_table_info('s');").out,
            "4\na\n");
}

}  // namespace
}  // namespace brindlow::sqlite
