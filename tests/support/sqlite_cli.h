#pragma once
// The sqlite3 command-line tool as an outside checker and fixture builder:
// what it reads from a file is what any other SQLite program would see.

#include <filesystem>
#include <string>

#include "support/subprocess.h"

namespace brindlow::testing {

// Runs `sql` on `db` with the sqlite3 tool; returns its standard output.
// A failure of the tool fails the calling test through its exit code check.
inline ProcessResult sqlite_cli(const std::filesystem::path& db, const std::string& sql) {
  return run_process({"/usr/bin/sqlite3", "-batch", db.string(), sql});
}

}  // namespace brindlow::testing
