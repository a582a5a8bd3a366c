#pragma once
// The sqlite3 command-line tool as an outside checker and fixture builder:
// what it reads from a file is what any other SQLite program would see.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow::testing {

// Runs `sql` on `db` with the sqlite3 tool; returns its standard output.
// A failure of the tool fails the calling test through its exit code check.
inline ProcessResult sqlite_cli(const std::filesystem::path& db, const std::string& sql) {
  return run_process({"/usr/bin/sqlite3", "-batch", db.string(), sql});
}

// The tool's output for `sql`, failing the calling test when the tool fails.
inline std::string sqlite_cli_out(const std::filesystem::path& db, const std::string& sql) {
  auto r = sqlite_cli(db, sql);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

// A database made by `sql` (one table with a row) whose first page past the
// header is then overwritten: SQLite opens it and reports it "malformed".
inline void write_database_with_its_first_page_overwritten(const std::filesystem::path& db, const std::string& sql) {
  sqlite_cli_out(db, sql);
  std::string bytes = read_file(db);
  for (std::size_t i = 100; i < 4096 && i < bytes.size(); ++i) bytes[i] = '\x7f';
  write_file(db, bytes);
}

}  // namespace brindlow::testing
