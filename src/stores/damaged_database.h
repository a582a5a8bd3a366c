#pragma once
// The start-up rule of the SQLite stores ("history.db", "meetings.db"): a
// file that SQLite cannot read as a database, or that is a database of
// another kind (one that holds tables, none of them the store's own: another
// store copied over it), is moved aside under a name that says so and a new
// one is started, so one damaged file never stops
// the program; a file that is only in use by another process, read-only or
// from a newer build is never moved, and its error goes to the caller.
//
// Thread-safety: no state; run before the store is shared.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/result.h"

namespace brindlow::stores {

enum class DatabaseFileState {
  Damaged,  // not a database, malformed, or no regular file in its place
  Busy,     // locked by another connection: not damaged
  Other,    // readable as a database, missing, or not decidable
};

struct DatabaseDiagnosis {
  DatabaseFileState state = DatabaseFileState::Other;
  std::string reason;  // the library's or the file system's text
};

// Looks at the file at `db` as SQLite sees it: its kind, its header and its
// pages (a quick integrity check). Meant for after a failure: it reads every
// page of the file.
DatabaseDiagnosis diagnose_database_file(const std::filesystem::path& db);

// What makes a file the store's own: its main table, and the newest schema
// version this build knows (the number of its schema steps).
struct StoreKind {
  std::string_view own_table;
  std::int64_t schema_version = 0;
};

// A damaged database that was moved aside and replaced by a new one.
struct SetAsideDatabase {
  std::filesystem::path original;
  std::filesystem::path aside;  // "<name>.corrupt-<ms>"
  std::string reason;
};

// The sentence that tells the person what happened and where the old file
// is; `what` names the store ("history", "notes and meetings").
std::string set_aside_notice(const SetAsideDatabase& moved, std::string_view what);

// The schema version of the database at `db` when a newer build than this
// one wrote it (above `kind.schema_version`), read without changing the
// file; nothing for a missing, unreadable or known file.
std::optional<std::int64_t> newer_schema_version(const std::filesystem::path& db, const StoreKind& kind);

// The sentence that tells the person their `what` store at `db` was
// written by a newer build, is left as it is, and what this one does
// meanwhile (`meanwhile`).
std::string newer_database_notice(const std::filesystem::path& db, std::int64_t version, std::string_view what,
                                  std::string_view meanwhile);

// The start-up check of both stores: for a file at `db` that a newer build
// wrote, its notice (newer_database_notice), also logged as a warning under
// `log_target`. Nothing for a file this build may open and migrate. The file
// is only read.
std::optional<std::string> newer_database_kept(const std::filesystem::path& db, const StoreKind& kind,
                                               std::string_view what, std::string_view meanwhile,
                                               std::string_view log_target);

// Runs `open_store` (open `db` and bring it to its schema). When it fails and
// the file is damaged or of another kind (tables, but no `kind.own_table`
// among them, at a version no newer than `kind.schema_version`), moves the file and its journal files aside and runs
// `open_store` once more on a new file. The answer is the moved file, or
// nothing when the first run succeeded; the error is the first run's when the
// file is not damaged, or the reason the move or the second run failed.
Result<std::optional<SetAsideDatabase>> open_or_set_aside(const std::filesystem::path& db, const Clock& clock,
                                                          std::string_view log_target, const StoreKind& kind,
                                                          const std::function<Result<void>()>& open_store);

}  // namespace brindlow::stores
