/*
 * Gives the history tests a database whose rows sit at exact, repeatable times. Constructing the
 * object has the HistoryManager create the database; each insert then becomes an SQL statement
 * that the sqlite3 tool runs on the same path, so it does not pass through the manager's own
 * saving code. insert_at fills in a row and hands it to insert, while insert_many writes its own
 * batch. Ordinary text goes through sql_literal first.
 */
#pragma once
// A real history database in a temp folder, made by the history manager and
// filled with the sqlite3 tool at chosen timestamps, as another SQLite
// program would have left it.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "stores/history.h"
#include "support/sqlite_cli.h"
#include "support/temp_dir.h"

namespace brindlow::testing {

// Wednesday 16 December 2026, 12:00:00 UTC.
inline constexpr std::int64_t HISTORY_NOW = 1'797'422'400;

// An optional left unset is stored as NULL and an empty string as '', a difference that the
// exports and the model statistics both depend on.
struct HistoryRow {
  std::int64_t timestamp = HISTORY_NOW;
  std::string transcription_text;
  std::optional<std::string> post_processed_text;
  std::optional<std::string> model_name;
  std::optional<std::string> confidence_payload_json;
  // An SQL expression stored as transcription_text instead of the text, for
  // values of another type (X'00', NULL).
  std::optional<std::string> raw_text_sql;
};

// Quotes inside the text are doubled, as SQL requires: l'eau becomes 'l''eau'. An unset value
// becomes the bare word NULL, without quotes, so that it is not stored as text.
inline std::string sql_literal(const std::optional<std::string>& value) {
  if (!value) return "NULL";
  std::string out = "'";
  for (char c : *value) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

class HistoryRowsDb {
 public:
  // GoogleTest's ASSERT macros cannot be used in a constructor, so a failed creation is recorded
  // with EXPECT and manager_ stays null. The accessors below dereference manager_ and need the
  // creation to have worked.
  HistoryRowsDb() {
    stores::HistoryManagerOptions options;
    options.data_dir = dir_.path() / "data";
    auto made = stores::HistoryManager::create(std::move(options));
    EXPECT_TRUE(made.is_ok()) << made.error();
    if (made.is_ok()) manager_ = *made;
  }

  const stores::HistoryManager& manager() const { return *manager_; }
  const std::shared_ptr<stores::HistoryManager>& shared_manager() const { return manager_; }
  std::filesystem::path db_path() const { return manager_->db_path(); }

  void insert(const HistoryRow& row) const {
    // The raw expression goes into the statement unquoted and wins over transcription_text, so it
    // must be a complete SQL value.
    const std::string text = row.raw_text_sql ? *row.raw_text_sql : sql_literal(row.transcription_text);
    sqlite_cli_out(db_path(),
                   "INSERT INTO transcription_history (file_name, timestamp, saved, title, transcription_text, "
                   "post_processed_text, model_name, confidence_payload_json) VALUES ('', " +
                       std::to_string(row.timestamp) + ", 0, 'Recording', " + text + ", " +
                       sql_literal(row.post_processed_text) + ", " + sql_literal(row.model_name) + ", " +
                       sql_literal(row.confidence_payload_json) + ");");
  }
  void insert_at(std::int64_t timestamp, const std::string& text = "mot") const {
    HistoryRow row;
    row.timestamp = timestamp;
    row.transcription_text = text;
    insert(row);
  }
  // All the rows share one timestamp and go in as a single transaction through one call of the
  // tool, which spares a process and a commit for each row.
  void insert_many(std::int64_t timestamp, int count, const std::string& text = "mot") const {
    std::string sql = "BEGIN;";
    for (int i = 0; i < count; ++i) {
      sql += "INSERT INTO transcription_history (file_name, timestamp, saved, title, transcription_text) VALUES ('', " +
             std::to_string(timestamp) + ", 0, 'Recording', " + sql_literal(text) + ");";
    }
    sql += "COMMIT;";
    sqlite_cli_out(db_path(), sql);
  }

 private:
  // Declared before manager_: members are destroyed in reverse order, so this object lets go of
  // the manager before the folder object ends.
  TempDir dir_;
  std::shared_ptr<stores::HistoryManager> manager_;
};

}  // namespace brindlow::testing
