#include "stores/damaged_database.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "common/debug_text.h"
#include "common/log.h"
#include "common/os_error.h"
#include "common/store_file.h"

namespace brindlow::stores {

namespace {

// The probe runs after the store's own connection already waited its full
// busy timeout; a lock still held after this long is a lock, not damage.
constexpr int PROBE_BUSY_TIMEOUT_MS = 1000;

// SQLite's companions of a database file: a rollback journal or a
// write-ahead log left beside a moved file would otherwise be played into
// the new one at its first opening.
constexpr const char* SIDECAR_SUFFIXES[] = {"-journal", "-wal", "-shm"};

DatabaseDiagnosis of_code(int code, std::string reason) {
  switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return {DatabaseFileState::Damaged, std::move(reason)};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return {DatabaseFileState::Busy, std::move(reason)};
    default:
      return {DatabaseFileState::Other, std::move(reason)};
  }
}

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, CloseDb>;

// Opens `db` read-only on `handle`, as every probe of a schema does, and
// reads its schema version: nothing when the file cannot be opened or its
// version cannot be read.
std::optional<std::int64_t> open_for_probe(const std::filesystem::path& db, DbHandle& handle) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  handle.reset(raw);
  if (opened != SQLITE_OK) return std::nullopt;
  sqlite3_busy_timeout(raw, PROBE_BUSY_TIMEOUT_MS);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(raw, "PRAGMA user_version", -1, &stmt, nullptr) != SQLITE_OK) return std::nullopt;
  std::optional<std::int64_t> version;
  if (sqlite3_step(stmt) == SQLITE_ROW) version = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  return version;
}

// A readable database that holds tables but not the store's own one is a
// file of another kind (another store copied over this one): its reason,
// or nothing. One whose schema is newer than this build knows is never
// judged: a newer build may have renamed its tables.
std::optional<std::string> another_kind(const std::filesystem::path& db, const StoreKind& kind) {
  DbHandle handle;
  const auto version = open_for_probe(db, handle);
  if (!version || *version > kind.schema_version) return std::nullopt;
  sqlite3* raw = handle.get();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(raw, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", -1,
                         &stmt, nullptr) != SQLITE_OK) {
    return std::nullopt;
  }
  bool any = false;
  bool own = false;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    any = true;
    own = own || (name && std::string_view(name) == kind.own_table);
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE || !any || own) return std::nullopt;
  return fmt::format("it is another kind of database, without the table {}", debug_quoted(kind.own_table));
}

}  // namespace

std::optional<std::int64_t> newer_schema_version(const std::filesystem::path& db, const StoreKind& kind) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(db, ec)) return std::nullopt;
  DbHandle handle;
  const auto version = open_for_probe(db, handle);
  if (version && *version > kind.schema_version) return version;
  return std::nullopt;
}

std::string newer_database_notice(const std::filesystem::path& db, std::int64_t version, std::string_view what,
                                  std::string_view meanwhile) {
  return fmt::format(
      "The {} database {} was written by a newer version of the app (its schema version {} is newer than this "
      "build knows). It is left untouched; {}",
      what, debug_quoted(db.string()), version, meanwhile);
}

std::optional<std::string> newer_database_kept(const std::filesystem::path& db, const StoreKind& kind,
                                               std::string_view what, std::string_view meanwhile,
                                               std::string_view log_target) {
  const auto version = newer_schema_version(db, kind);
  if (!version) return std::nullopt;
  std::string notice = newer_database_notice(db, *version, what, meanwhile);
  logging::Logger(log_target).warn("{}", notice);
  return notice;
}

DatabaseDiagnosis diagnose_database_file(const std::filesystem::path& db) {
  struct stat info {};
  if (::stat(db.c_str(), &info) != 0) return {DatabaseFileState::Other, os_error_message(errno)};
  if (S_ISDIR(info.st_mode)) return {DatabaseFileState::Damaged, "a folder is in its place"};
  if (!S_ISREG(info.st_mode)) return {DatabaseFileState::Damaged, "it is not a regular file"};

  sqlite3* raw = nullptr;
  // Read-write without creating, as the store opens it: a hot journal is
  // rolled back here as it would be there, instead of reading as damage.
  const int opened = sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  DbHandle handle(raw);
  if (opened != SQLITE_OK) return of_code(opened, raw ? sqlite3_errmsg(raw) : "out of memory");
  sqlite3_busy_timeout(raw, PROBE_BUSY_TIMEOUT_MS);

  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(raw, "PRAGMA quick_check(1)", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return of_code(rc, sqlite3_errmsg(raw));
  rc = sqlite3_step(stmt);
  std::string verdict;
  if (rc == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(stmt, 0);
    verdict = text ? reinterpret_cast<const char*>(text) : "";
  }
  const std::string message = sqlite3_errmsg(raw);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_ROW) return of_code(rc, message);
  if (verdict != "ok") return {DatabaseFileState::Damaged, verdict};
  return {DatabaseFileState::Other, "the file reads as a database"};
}

std::string set_aside_notice(const SetAsideDatabase& moved, std::string_view what) {
  return fmt::format(
      "The {} database {} could not be read ({}). It was kept as {} and a new, empty one was started; "
      "recordings stay in their folder.",
      what, debug_quoted(moved.original.string()), moved.reason, debug_quoted(moved.aside.string()));
}

Result<std::optional<SetAsideDatabase>> open_or_set_aside(const std::filesystem::path& db, const Clock& clock,
                                                          std::string_view log_target, const StoreKind& kind,
                                                          const std::function<Result<void>()>& open_store) {
  auto first = open_store();
  if (first.is_ok()) return std::optional<SetAsideDatabase>{};
  const logging::Logger log(log_target);
  DatabaseDiagnosis diagnosis = diagnose_database_file(db);
  if (diagnosis.state == DatabaseFileState::Other) {
    if (auto other = another_kind(db, kind)) diagnosis = {DatabaseFileState::Damaged, std::move(*other)};
  }
  if (diagnosis.state != DatabaseFileState::Damaged) {
    if (diagnosis.state == DatabaseFileState::Busy) {
      log.warn("The database {} is in use by another process ({}); it is left as it is",
               debug_quoted(db.string()), diagnosis.reason);
    }
    return std::move(first).take_error();
  }
  std::filesystem::path aside;
  if (const int e = move_store_file_aside(db, clock, aside); e != 0) {
    return err(fmt::format("{}; the damaged file could not be moved aside: {}", first.error(), os_error_message(e)));
  }
  for (const char* suffix : SIDECAR_SUFFIXES) {
    const std::string from = db.string() + suffix;
    const std::string to = aside.string() + suffix;
    if (::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) {
      log.warn("Could not move {} beside the damaged database: {}", debug_quoted(from), os_error_message(errno));
    }
  }
  log.warn("The database {} cannot be read ({}: {}); moved it aside to {} and started a new one",
           debug_quoted(db.string()), first.error(), diagnosis.reason, debug_quoted(aside.string()));
  auto second = open_store();
  if (second.is_err()) {
    return err(fmt::format("{} (the damaged file was moved aside to {})", second.error(),
                           debug_quoted(aside.string())));
  }
  return std::optional<SetAsideDatabase>(SetAsideDatabase{db, aside, diagnosis.reason});
}

}  // namespace brindlow::stores
