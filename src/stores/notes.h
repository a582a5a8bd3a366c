#pragma once
// NoteManager: notes as rows of kind "note" in "meetings.db", the database
// it shares with MeetingManager (stores/meetings.h), and the one-time
// take-over of the older notes-only database "notes.db".
//
// Ownership and threads: the manager holds two paths and a clock; it keeps no
// connection and no lock. Every operation opens its own connection (read-write,
// created when missing, busy timeout 5,000 ms, foreign keys on so that
// deleting a meeting deletes its segments) and closes it when it returns, so
// any thread may call any operation; SQLite's file locking orders writers.
// Timestamps are milliseconds since the Unix epoch from the clock's UTC time.
//
// Errors are the SQLite library's message text, unchanged.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "common/result.h"
#include "common/sqlite/connection.h"
#include "stores/damaged_database.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::stores {

struct NoteEntry {
  std::int64_t id = 0;
  std::string title;
  std::string content;  // column transcript
  std::string category;
  bool is_pinned = false;
  bool is_archived = false;
  std::string summary;
  std::string action_items;
  std::int64_t created_at = 0;  // ms
  std::int64_t updated_at = 0;  // ms
};

nlohmann::ordered_json to_json(const NoteEntry& note);
// Reads the current row of a statement whose columns are those of
// get_notes, in that order: id, title, transcript, category, is_pinned,
// is_archived, summary, action_items, created_at, updated_at.
Result<NoteEntry> read_note_row(const sqlite::Statement& row);

struct NotesOptions {
  // The application data folder; empty when it could not be resolved.
  std::filesystem::path data_dir;
  std::shared_ptr<Clock> clock = Clock::real();
};

// The ordered schema steps of "meetings.db", shared by both managers.
extern const std::vector<std::string_view> MEETINGS_SCHEMA_STEPS;

// The schema version the tables and columns present show (0 to 9); a file
// made without version tracking is lifted to it before the steps run.
Result<std::int32_t> infer_meetings_schema_version(sqlite::Connection& connection);

// Reconciles the stored version with the inferred one (raising it only) and
// applies the missing steps. `reconcile_label` names the store in the log
// line ("unified notes", "meetings").
Result<void> prepare_meetings_schema(sqlite::Connection& connection, std::string_view log_target,
                                     std::string_view reconcile_label);

// What notes and meetings share: the rows of one kind ("note" or "meeting")
// of "meetings.db", each write by id on a connection of its own. An id that
// names no row of the kind (a note's id given to the meetings, too) changes
// nothing and succeeds.
class MeetingsDbRows {
 public:
  const std::filesystem::path& db_path() const { return db_path_; }
  // The damaged database that create moved aside, if it did.
  const std::optional<SetAsideDatabase>& set_aside_database() const { return set_aside_; }
  // Set when "meetings.db" was written by a newer build: the file is never
  // opened for writing, and every operation fails with this sentence.
  const std::optional<std::string>& newer_database_notice() const { return newer_database_; }
  // The connection every operation on the file uses (NoteManager::open),
  // or the newer-build sentence.
  Result<sqlite::Connection> connect() const;
  // The store's clock, in ms since the epoch, for writers that build their
  // own statements.
  std::int64_t now_ms() const;

  // The flags only; updated_at stays.
  Result<void> set_pinned(std::int64_t id, bool pinned) const;
  Result<void> set_archived(std::int64_t id, bool archived) const;
  // A meeting's segments go with it.
  Result<void> remove(std::int64_t id) const;
  // An absent value keeps the stored one; updated_at changes in every case.
  Result<void> set_ai_fields(std::int64_t id, const std::optional<std::string>& summary,
                             const std::optional<std::string>& action_items) const;

 protected:
  MeetingsDbRows(const NotesOptions& options, const char* kind);
  // Brings the file to the latest schema, setting a damaged one aside
  // (damaged_database.h); `reconcile_label` names the store in the log. A
  // file of a newer build is only read, to learn its version, and kept.
  Result<void> prepare_database(std::string_view log_target, std::string_view reconcile_label);
  // The title and the text (column transcript), and updated_at.
  Result<void> write_title_and_text(std::int64_t id, const std::string& title, const std::string& text) const;
  // Stores the category trimmed of white space at both ends.
  Result<void> write_category(std::int64_t id, const std::string& category) const;

  std::shared_ptr<Clock> clock_;
  std::filesystem::path db_path_;
  std::optional<SetAsideDatabase> set_aside_;
  std::optional<std::string> newer_database_;
  const char* kind_;
};

class NoteManager : public MeetingsDbRows {
 public:
  // Brings "meetings.db" to the latest schema, then copies the notes of
  // "notes.db" once and moves that file to "notes.db.imported-backup". A
  // "meetings.db" that SQLite cannot read as a database is moved aside
  // (damaged_database.h) and a new one started; one locked by another
  // process is an error and stays; one of a newer build is kept as it is
  // (newer_database_notice) and "notes.db" waits for a build that reads it.
  static Result<std::shared_ptr<NoteManager>> create(NotesOptions options);

  // The connection every store operation uses.
  static Result<sqlite::Connection> open(const std::filesystem::path& path);
  static Result<bool> table_exists(sqlite::Connection& connection, std::string_view table);
  // Exact, case-sensitive match; a missing table has no columns.
  static Result<bool> column_exists(sqlite::Connection& connection, std::string_view table, std::string_view column);

  const std::filesystem::path& legacy_db_path() const { return legacy_db_path_; }

  // Unarchived first, then pinned first, then newest updated_at first.
  Result<std::vector<NoteEntry>> get_notes() const;
  Result<NoteEntry> create_note(const std::string& title, const std::string& content) const;
  Result<void> update_note(std::int64_t id, const std::string& title, const std::string& content) const;
  // Stores the category trimmed of white space at both ends.
  Result<void> set_category(std::int64_t id, const std::string& category) const;
  // Moves "notes.db" to its backup name when it exists; failures are logged.
  void mark_legacy_db_imported() const;

 private:
  NoteManager(NotesOptions options);
  // True when "notes.db" is dealt with and should be archived.
  Result<bool> import_legacy_notes() const;
  // The import itself; a failure reading the legacy file goes to
  // `legacy_error` (the answer is then false), others are the error.
  Result<bool> import_legacy_rows(std::optional<std::string>& legacy_error) const;
  void set_aside_unreadable_legacy_db(const std::string& why) const;

  std::filesystem::path legacy_db_path_;
};

// The clock's UTC time in milliseconds since the Unix epoch.
std::int64_t unix_millis(const Clock& clock);

// Descriptions for the front-end catalogue.
const catalogue::NamedType& note_entry_type();

}  // namespace brindlow::stores
