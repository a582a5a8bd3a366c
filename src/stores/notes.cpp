/*
 * Keeps notes as rows of the meetings table and holds the schema, file preparation and row updates
 * that notes and meetings share. The shared base prepares the file, opens one connection per
 * operation and limits its writes to rows of its own kind. The note manager adds size limits and a
 * one-time import of an older notes file. Creation has a fixed order: prepare the unified file,
 * import the old rows, then rename the old file. If the unified file belongs to a newer build, a
 * stored message makes every later connect() fail, and the import is skipped.
 */
#include "stores/notes.h"

#include "stores/note_limits.h"

#include "common/catalogue/catalogue.h"
#include "common/os_error.h"

#include <chrono>
#include <cstring>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "common/debug_text.h"
#include "common/log.h"
#include "common/sqlite/schema_steps.h"
#include "common/store_file.h"
#include "common/unicode.h"

namespace brindlow::stores {

namespace {

const logging::Logger LOG("brindlow_app_lib::managers::notes");

std::string quoted_path(const std::filesystem::path& path) { return debug_quoted(path.string()); }

// read_note reads these columns by index, so both must change together. A note's content is stored
// in the transcript column, and app_name is left out because NoteEntry has no use for it.
constexpr const char* NOTE_COLUMNS =
    "SELECT id, title, transcript, category, is_pinned, is_archived, summary, action_items, created_at, updated_at "
    "FROM meetings";

Result<NoteEntry> read_note(const sqlite::Statement& row) {
  NoteEntry n;
// Defined inside the function and undefined at its end, so the name does not leak into the rest of
// the file. Each use returns from read_note when its column cannot be read.
#define BRINDLOW_READ(field, getter, index)                   \
  {                                                           \
    auto value = row.getter(index);                           \
    if (value.is_err()) return std::move(value).take_error(); \
    field = std::move(*value);                                \
  }
  BRINDLOW_READ(n.id, get_int64, 0)
  BRINDLOW_READ(n.title, get_text, 1)
  BRINDLOW_READ(n.content, get_text, 2)
  BRINDLOW_READ(n.category, get_text, 3)
  BRINDLOW_READ(n.is_pinned, get_bool, 4)
  BRINDLOW_READ(n.is_archived, get_bool, 5)
  BRINDLOW_READ(n.summary, get_text, 6)
  BRINDLOW_READ(n.action_items, get_text, 7)
  BRINDLOW_READ(n.created_at, get_int64, 8)
  BRINDLOW_READ(n.updated_at, get_int64, 9)
#undef BRINDLOW_READ
  return n;
}

// `sql` must select a single integer. Pass `kind` exactly when the statement contains ?1, since it
// is bound only if given.
Result<std::int64_t> count_rows(sqlite::Connection& db, std::string_view sql, std::optional<std::string_view> kind) {
  auto statement = db.prepare(sql);
  if (statement.is_err()) return std::move(statement).take_error();
  if (kind) BRINDLOW_TRY(statement->bind(1, *kind));
  auto row = statement->step();
  if (row.is_err()) return std::move(row).take_error();
  if (!*row) return err(sqlite::NO_ROWS_MESSAGE);
  return statement->get_int64(0);
}

}  // namespace

// A step's position is its schema version: after the first step a file is at version 1, after all
// nine at version 9. Files on disk record that number, so new steps go at the end and existing
// ones must not be reordered, removed or edited. infer_meetings_schema_version repeats these
// positions by hand and needs a matching entry for each new step. The default 'meeting' in the
// kind step turns rows that existed before it into meetings.
const std::vector<std::string_view> MEETINGS_SCHEMA_STEPS = {
    "CREATE TABLE IF NOT EXISTS meetings (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    title TEXT NOT NULL DEFAULT '',\n"
    "    app_name TEXT NOT NULL DEFAULT '',\n"
    "    transcript TEXT NOT NULL DEFAULT '',\n"
    "    created_at INTEGER NOT NULL,\n"
    "    updated_at INTEGER NOT NULL\n"
    ");",
    "ALTER TABLE meetings ADD COLUMN is_pinned INTEGER NOT NULL DEFAULT 0;",
    "ALTER TABLE meetings ADD COLUMN is_archived INTEGER NOT NULL DEFAULT 0;",
    "ALTER TABLE meetings ADD COLUMN summary TEXT NOT NULL DEFAULT '';",
    "ALTER TABLE meetings ADD COLUMN action_items TEXT NOT NULL DEFAULT '';",
    "ALTER TABLE meetings ADD COLUMN category TEXT NOT NULL DEFAULT '';",
    "CREATE TABLE IF NOT EXISTS meeting_segments (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    meeting_id INTEGER NOT NULL,\n"
    "    timestamp_ms INTEGER NOT NULL,\n"
    "    content TEXT NOT NULL DEFAULT '',\n"
    "    FOREIGN KEY(meeting_id) REFERENCES meetings(id) ON DELETE CASCADE\n"
    ");",
    "ALTER TABLE meetings ADD COLUMN kind TEXT NOT NULL DEFAULT 'meeting';",
    "ALTER TABLE meeting_segments ADD COLUMN speaker TEXT NOT NULL DEFAULT '';",
};

Result<NoteEntry> read_note_row(const sqlite::Statement& row) { return read_note(row); }

// Keys appear in the order assigned here, which note_entry_type repeats for the catalogue.
nlohmann::ordered_json to_json(const NoteEntry& n) {
  nlohmann::ordered_json j;
  j["id"] = n.id;
  j["title"] = n.title;
  j["content"] = n.content;
  j["category"] = n.category;
  j["is_pinned"] = n.is_pinned;
  j["is_archived"] = n.is_archived;
  j["summary"] = n.summary;
  j["action_items"] = n.action_items;
  j["created_at"] = n.created_at;
  j["updated_at"] = n.updated_at;
  return j;
}

// The cast drops the fraction of a millisecond: 1.9996 s after the epoch gives 1999.
std::int64_t unix_millis(const Clock& clock) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock.system_now().time_since_epoch()).count();
}

// SQLite's foreign key setting belongs to the connection and not to the file, so it has to be
// given at each open. Without it, deleting a meeting would leave its segments behind. The timeout
// makes an operation wait up to five seconds for another connection's lock before it fails.
Result<sqlite::Connection> NoteManager::open(const std::filesystem::path& path) {
  return sqlite::Connection::open(path, sqlite::OpenOptions{.busy_timeout_ms = 5000, .foreign_keys = true});
}

// COUNT(*) > 0 yields one row holding 0 or 1 whether or not the table exists, so the absence of a
// row is treated as an error and not as "no". Views do not count, because only type 'table' is
// matched.
Result<bool> NoteManager::table_exists(sqlite::Connection& connection, std::string_view table) {
  auto statement = connection.prepare("SELECT COUNT(*) > 0 FROM sqlite_master WHERE type='table' AND name = ?1");
  if (statement.is_err()) return std::move(statement).take_error();
  BRINDLOW_TRY(statement->bind(1, table));
  auto row = statement->step();
  if (row.is_err()) return std::move(row).take_error();
  if (!*row) return err(sqlite::NO_ROWS_MESSAGE);
  return statement->get_bool(0);
}

Result<bool> NoteManager::column_exists(sqlite::Connection& connection, std::string_view table,
                                        std::string_view column) {
  // The table-valued form of table_info takes the name as a bound value, so
  // a table name can never change the statement.
  auto statement = connection.prepare("SELECT name FROM pragma_table_info(?1)");
  if (statement.is_err()) return std::move(statement).take_error();
  BRINDLOW_TRY(statement->bind(1, table));
  for (;;) {
    auto row = statement->step();
    if (row.is_err()) return std::move(row).take_error();
    // Reached when all columns have been compared, and at once when the table does not exist,
    // since table_info then has no rows. infer_meetings_schema_version relies on this when it asks
    // for a column of meeting_segments before it knows that the table is there.
    if (!*row) return false;
    auto name = statement->get_text(0);
    if (name.is_err()) return std::move(name).take_error();
    if (*name == column) return true;
  }
}

// Works out the version from what the tables contain, testing from the newest step to the oldest,
// so the first hit is the highest step present. A file with is_archived but without summary and
// everything later gives 3.
Result<std::int32_t> infer_meetings_schema_version(sqlite::Connection& db) {
  // Splits a yes/no result into an error to pass on and a value placed in `out`, so that
  // BRINDLOW_TRY can be used on each test.
  auto has = [&](Result<bool> r, bool& out) -> Result<void> {
    if (r.is_err()) return std::move(r).take_error();
    out = *r;
    return ok();
  };
  bool yes = false;
  BRINDLOW_TRY(has(NoteManager::table_exists(db, "meetings"), yes));
  if (!yes) return 0;
  BRINDLOW_TRY(has(NoteManager::column_exists(db, "meeting_segments", "speaker"), yes));
  if (yes) return 9;
  BRINDLOW_TRY(has(NoteManager::column_exists(db, "meetings", "kind"), yes));
  if (yes) return 8;
  BRINDLOW_TRY(has(NoteManager::table_exists(db, "meeting_segments"), yes));
  if (yes) return 7;
  struct Column { const char* name; std::int32_t version; };
  // Must run from the highest version down. With is_pinned first, a file that also has category
  // would be reported as 2 and not 6.
  for (const Column c : {Column{"category", 6}, Column{"action_items", 5}, Column{"summary", 4},
                         Column{"is_archived", 3}, Column{"is_pinned", 2}}) {
    BRINDLOW_TRY(has(NoteManager::column_exists(db, "meetings", c.name), yes));
    if (yes) return c.version;
  }
  // The table exists with none of the later additions, which is the state after the first step.
  return 1;
}

// Aligns the recorded version with the tables before the steps run. Both managers call this on the
// same file through prepare_database.
Result<void> prepare_meetings_schema(sqlite::Connection& db, std::string_view log_target,
                                     std::string_view reconcile_label) {
  const logging::Logger log(log_target);
  auto current = db.user_version();
  if (current.is_err()) return std::move(current).take_error();
  auto inferred = infer_meetings_schema_version(db);
  if (inferred.is_err()) return std::move(inferred).take_error();
  // The version is only ever raised. A file marked 0 that already has the is_archived column is
  // set to 3, because adding an existing column again is an error in SQLite. A recorded version at
  // or above the inferred one is left as it is.
  if (*inferred > *current) {
    log.info("Reconciling {} migration version from {} to {} based on existing schema", reconcile_label, *current,
             *inferred);
    BRINDLOW_TRY(db.set_user_version(*inferred));
  }
  return sqlite::run_schema_steps(db, MEETINGS_SCHEMA_STEPS);
}

namespace {

// Runs one statement on a fresh connection and drops the count of changed rows. An id that does
// not exist, or that belongs to the other kind, therefore changes nothing and still reports
// success.
template <class... Args>
Result<void> execute_on(const MeetingsDbRows& rows, std::string_view sql, const Args&... args) {
  auto db = rows.connect();
  if (db.is_err()) return std::move(db).take_error();
  auto changed = db->execute(sql, args...);
  if (changed.is_err()) return std::move(changed).take_error();
  return ok();
}

}  // namespace

// Without a clock in the options the real one is used, so clock_ can be dereferenced without a
// check elsewhere.
MeetingsDbRows::MeetingsDbRows(const NotesOptions& options, const char* kind)
    : clock_(options.clock ? options.clock : Clock::real()), db_path_(options.data_dir / "meetings.db"), kind_(kind) {}

std::int64_t MeetingsDbRows::now_ms() const { return unix_millis(*clock_); }

Result<sqlite::Connection> MeetingsDbRows::connect() const {
  // The single gate for a newer build's file. Reads and writes that go through connect() stop here
  // with the stored message, before the file is opened.
  if (newer_database_) return err(*newer_database_);
  return NoteManager::open(db_path_);
}

Result<void> MeetingsDbRows::prepare_database(std::string_view log_target, std::string_view reconcile_label) {
  // The number of steps doubles as the highest schema version this build knows, so adding a step
  // raises it without another edit.
  const StoreKind kind{"meetings", static_cast<std::int64_t>(MEETINGS_SCHEMA_STEPS.size())};
  // A newer build's file is its own: this one neither migrates nor writes
  // it (an open for writing may already change it).
  newer_database_ = newer_database_kept(
      db_path_, kind, "notes and meetings",
      "notes and meetings cannot be shown, made or changed until a build that reads it starts.", log_target);
  // Reports success although nothing was prepared, so the manager can still be created. Code that
  // goes on to write must test newer_database_ first, as NoteManager::create does.
  if (newer_database_) return ok();
  auto prepared = open_or_set_aside(
      db_path_, *clock_, log_target, kind,
      [&]() -> Result<void> {
        // The connection is local to the lambda and is closed when the lambda returns, on failure
        // too, so it no longer holds the file open if that has to be moved aside.
        auto db = NoteManager::open(db_path_);
        if (db.is_err()) return std::move(db).take_error();
        return prepare_meetings_schema(*db, log_target, reconcile_label);
      });
  if (prepared.is_err()) return std::move(prepared).take_error();
  set_aside_ = std::move(*prepared);
  return ok();
}

// Leaves updated_at alone, as set_archived does, so pinning or archiving does not make an entry
// look recently edited in lists sorted by that column.
Result<void> MeetingsDbRows::set_pinned(std::int64_t id, bool pinned) const {
  return execute_on(*this, "UPDATE meetings SET is_pinned = ?1 WHERE id = ?2 AND kind = ?3", pinned ? 1 : 0, id,
                    kind_);
}

Result<void> MeetingsDbRows::set_archived(std::int64_t id, bool archived) const {
  return execute_on(*this, "UPDATE meetings SET is_archived = ?1 WHERE id = ?2 AND kind = ?3", archived ? 1 : 0,
                    id, kind_);
}

// A meeting's segments go with it through ON DELETE CASCADE, which works only because open() turns
// foreign keys on.
Result<void> MeetingsDbRows::remove(std::int64_t id) const {
  return execute_on(*this, "DELETE FROM meetings WHERE id = ?1 AND kind = ?2", id, kind_);
}

// An absent value keeps what the row has, while an empty string replaces it, since COALESCE passes
// over NULL but not ''. With summary "Plan" and no action_items, only the summary changes.
// updated_at moves in either case.
Result<void> MeetingsDbRows::set_ai_fields(std::int64_t id, const std::optional<std::string>& summary,
                                           const std::optional<std::string>& action_items) const {
  return execute_on(*this,
                    "UPDATE meetings SET summary = COALESCE(?1, summary), action_items = COALESCE(?2, action_items), "
                    "updated_at = ?3 WHERE id = ?4 AND kind = ?5",
                    summary, action_items, now_ms(), id, kind_);
}

// Replaces the whole transcript column, which holds a note's content or a meeting's transcript.
// Rows in meeting_segments are not touched.
Result<void> MeetingsDbRows::write_title_and_text(std::int64_t id, const std::string& title,
                                                  const std::string& text) const {
  return execute_on(*this,
                    "UPDATE meetings SET title = ?1, transcript = ?2, updated_at = ?3 WHERE id = ?4 AND kind = ?5",
                    title, text, now_ms(), id, kind_);
}

// White space around the category is removed before storing, so " Work " and "Work" end up as the
// same category, and one of only white space becomes ''.
Result<void> MeetingsDbRows::write_category(std::int64_t id, const std::string& category) const {
  return execute_on(*this, "UPDATE meetings SET category = ?1, updated_at = ?2 WHERE id = ?3 AND kind = ?4",
                    std::string(unicode::trim_white_space(category)), now_ms(), id, kind_);
}

// `options` is read by both initialisers, so it is passed to the base without being moved.
NoteManager::NoteManager(NotesOptions options)
    : MeetingsDbRows(options, "note"), legacy_db_path_(options.data_dir / "notes.db") {}

// Errors from the unified database end creation. Trouble with the old notes file is logged and
// does not.
Result<std::shared_ptr<NoteManager>> NoteManager::create(NotesOptions options) {
  if (options.data_dir.empty()) return err("Could not resolve the application data folder: no home folder");
  std::shared_ptr<NoteManager> manager(new NoteManager(std::move(options)));
  LOG.info("Initializing unified notes database at {}", quoted_path(manager->db_path_));
  BRINDLOW_TRY(manager->prepare_database(LOG.target(), "unified notes"));
  // The old notes go into a file this build may write, so they wait.
  if (manager->newer_database_) return manager;
  LOG.debug("Unified notes database initialized");
  // True means that the old file holds nothing more to import and may be renamed. False means that
  // there was no old file, or that it could not be read and has already been dealt with.
  auto archive = manager->import_legacy_notes();
  if (archive.is_err()) return std::move(archive).take_error();
  // Renamed only once every connection to it is closed.
  if (*archive) manager->mark_legacy_db_imported();
  return manager;
}

// Sorts failures by which file caused them. `legacy_error` is set only for the old file, and it is
// tested first because `imported` is then a plain false that says nothing about the cause.
Result<bool> NoteManager::import_legacy_notes() const {
  std::error_code ec;
  if (!std::filesystem::exists(legacy_db_path_, ec)) return false;
  // What goes wrong reading the old file is the old file's fault: it is set
  // aside and start-up goes on. Failures of the unified database still stop
  // start-up, since nothing could be kept there.
  std::optional<std::string> legacy_error;
  auto imported = import_legacy_rows(legacy_error);
  if (legacy_error) {
    set_aside_unreadable_legacy_db(*legacy_error);
    return false;
  }
  return imported;
}

// Returns nothing because start-up continues either way. If the move fails, the file stays where
// it is and the next start tries it again.
void NoteManager::set_aside_unreadable_legacy_db(const std::string& why) const {
  std::filesystem::path aside;
  if (const int e = move_store_file_aside(legacy_db_path_, *clock_, aside); e != 0) {
    LOG.warn("The legacy notes DB {} cannot be read ({}) and could not be moved aside: {}", quoted_path(legacy_db_path_),
             why, os_error_message(e));
    return;
  }
  LOG.warn("The legacy notes DB {} cannot be read ({}); moved it aside to {} and started without it",
           quoted_path(legacy_db_path_), why, quoted_path(aside));
}

// Reports on two channels: a problem with the old file goes into `legacy_error` with a result of
// false, while a problem with the unified database is returned as an error. A new step in here has
// to choose the channel of the file it touches.
Result<bool> NoteManager::import_legacy_rows(std::optional<std::string>& legacy_error) const {
  const auto legacy_failed = [&](std::string why) -> Result<bool> {
    legacy_error = std::move(why);
    return false;
  };
  auto legacy = open(legacy_db_path_);
  if (legacy.is_err()) return legacy_failed(legacy.error());
  auto has_notes = table_exists(*legacy, "notes");
  if (has_notes.is_err()) return legacy_failed(has_notes.error());
  // No notes table, like an empty one below, means that there is nothing to copy. True is returned
  // so that the file is still renamed and not opened again at each start.
  if (!*has_notes) {
    return true;
  }
  auto legacy_count = count_rows(*legacy, "SELECT COUNT(*) FROM notes", std::nullopt);
  if (legacy_count.is_err()) return legacy_failed(legacy_count.error());
  if (*legacy_count == 0) {
    return true;
  }
  std::int64_t existing = 0;
  {
    auto db = connect();
    if (db.is_err()) return std::move(db).take_error();
    auto count = count_rows(*db, "SELECT COUNT(*) FROM meetings WHERE kind = ?1", "note");
    if (count.is_err()) return std::move(count).take_error();
    existing = *count;
  }
  // Covers a start at which the rows were committed but the rename failed. With 12 old notes and
  // 12 or more notes already present, the import is skipped and only the rename is tried again.
  if (existing >= *legacy_count) {
    LOG.info("Legacy notes appear already imported (existing={}, legacy={}); archiving legacy notes DB", existing,
             *legacy_count);
    return true;
  }
  LOG.info("Importing {} legacy notes from {} into {}", *legacy_count, quoted_path(legacy_db_path_), quoted_path(db_path_));
  // Oldest first, so the new automatic ids rise with created_at. The old ids are not carried over.
  auto rows = legacy->prepare(
      "SELECT title, content, category, is_pinned, is_archived, summary, action_items, created_at, updated_at "
      "FROM notes ORDER BY created_at ASC, id ASC");
  if (rows.is_err()) return legacy_failed(rows.error());
  {
    auto db = connect();
    if (db.is_err()) return std::move(db).take_error();
    // One transaction covers all the rows. A failure part-way returns before the commit, so a
    // partly copied set is not kept.
    auto transaction = sqlite::Transaction::begin(*db);
    if (transaction.is_err()) return std::move(transaction).take_error();
    auto insert = db->prepare(
        "INSERT INTO meetings (title, app_name, transcript, category, is_pinned, is_archived, summary, "
        "action_items, created_at, updated_at, kind) VALUES (?1, '', ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    if (insert.is_err()) return std::move(insert).take_error();
    for (;;) {
      auto row = rows->step();
      if (row.is_err()) return legacy_failed(row.error());
      if (!*row) break;
      // Clears the previous round's run so that new values can be bound. On the first round there
      // is nothing to clear and the call does no harm.
      insert->reset();
      // Texts at 0, 1, 2, 5, 6 and integers at 3, 4, 7, 8, bound in order.
      for (int column = 0; column < 9; ++column) {
        // Result columns count from 0 and parameters from 1, so column 5, the summary, is bound to
        // ?6. A change to either column list means revising this test and the loop's bound of 9.
        const bool is_text = column <= 2 || column == 5 || column == 6;
        if (is_text) {
          auto text = rows->get_text(column);
          if (text.is_err()) return legacy_failed(text.error());
          BRINDLOW_TRY(insert->bind(column + 1, *text));
        } else {
          auto number = rows->get_int64(column);
          if (number.is_err()) return legacy_failed(number.error());
          BRINDLOW_TRY(insert->bind(column + 1, *number));
        }
      }
      // Parameter 10 has no source column: the kind is the same for every imported row.
      BRINDLOW_TRY(insert->bind(10, "note"));
      BRINDLOW_TRY(insert->run());
    }
    BRINDLOW_TRY(transaction->commit());
  }
  return true;
}

// A failed rename is only logged. The old file is then found again at the next start, where the
// count comparison in import_legacy_rows decides whether to copy.
void NoteManager::mark_legacy_db_imported() const {
  std::error_code ec;
  if (!std::filesystem::exists(legacy_db_path_, ec)) return;
  auto backup = legacy_db_path_;
  // Replaces the ".db" of the name, so "notes.db" becomes "notes.db.imported-backup".
  backup.replace_extension(".db.imported-backup");
  std::filesystem::rename(legacy_db_path_, backup, ec);
  if (ec) {
    LOG.warn("Failed to archive legacy notes DB {}: {} (os error {})", quoted_path(legacy_db_path_), ec.message(),
             ec.value());
  } else {
    LOG.info("Archived legacy notes DB from {} to {}", quoted_path(legacy_db_path_), quoted_path(backup));
  }
}

Result<std::vector<NoteEntry>> NoteManager::get_notes() const {
  auto db = connect();
  if (db.is_err()) return std::move(db).take_error();
  // The flags are stored as 0 and 1, so ascending is_archived puts active notes first and
  // descending is_pinned puts pinned ones on top within each group.
  auto statement = db->prepare(std::string(NOTE_COLUMNS) +
                               " WHERE kind = ?1 ORDER BY is_archived ASC, is_pinned DESC, updated_at DESC");
  if (statement.is_err()) return std::move(statement).take_error();
  BRINDLOW_TRY(statement->bind(1, "note"));
  std::vector<NoteEntry> notes;
  for (;;) {
    auto row = statement->step();
    if (row.is_err()) return std::move(row).take_error();
    if (!*row) return notes;
    auto note = read_note(*statement);
    if (note.is_err()) return std::move(note).take_error();
    notes.push_back(std::move(*note));
  }
}

// Counts bytes and not characters, so "é" in UTF-8 uses two. The limit itself is allowed: a title
// of 4096 bytes passes and one of 4097 is refused.
Result<void> check_note_text(std::string_view what, std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return ok();
  return err("Note " + std::string(what) + " is " + std::to_string(text.size()) + " bytes; a note's " +
             std::string(what) + " may hold at most " + std::to_string(max_bytes) + " bytes");
}

Result<NoteEntry> NoteManager::create_note(const std::string& title, const std::string& content) const {
  BRINDLOW_TRY(check_note_text("title", title, NOTE_TITLE_MAX_BYTES));
  BRINDLOW_TRY(check_note_text("content", content, NOTE_CONTENT_MAX_BYTES));
  auto db = connect();
  if (db.is_err()) return std::move(db).take_error();
  const std::int64_t now = now_ms();
  auto inserted = db->execute(
      "INSERT INTO meetings (title, app_name, transcript, created_at, updated_at, kind) "
      "VALUES (?1, '', ?2, ?3, ?4, ?5)",
      title, content, now, now, "note");
  if (inserted.is_err()) return std::move(inserted).take_error();
  // Filled from the arguments and not read back. Category, flags, summary and action items keep
  // the struct's defaults, since the insert leaves those columns to theirs.
  NoteEntry note;
  note.id = db->last_insert_rowid();
  note.title = title;
  note.content = content;
  note.created_at = now;
  note.updated_at = now;
  return note;
}

// Both checks run before the write, so a title that fits is not saved alone when the content is
// too long.
Result<void> NoteManager::update_note(std::int64_t id, const std::string& title, const std::string& content) const {
  BRINDLOW_TRY(check_note_text("title", title, NOTE_TITLE_MAX_BYTES));
  BRINDLOW_TRY(check_note_text("content", content, NOTE_CONTENT_MAX_BYTES));
  return write_title_and_text(id, title, content);
}

// The length is checked on the text as given, before write_category trims it, so surrounding white
// space counts towards the 256 bytes.
Result<void> NoteManager::set_category(std::int64_t id, const std::string& category) const {
  BRINDLOW_TRY(check_note_text("category", category, NOTE_CATEGORY_MAX_BYTES));
  return write_category(id, category);
}

// Built on the first call and kept for the life of the program. The fields have to match to_json
// for a note, including "content", which is the key used there and not the column name transcript.
const catalogue::NamedType& note_entry_type() {
  static const catalogue::NamedType TYPE{
      "NoteEntry", "", {"src/stores/notes.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("NoteEntry", {
            {"id", catalogue::primitive(catalogue::PrimitiveKind::I64)},
            {"title", catalogue::string_type()},
            {"content", catalogue::string_type()},
            {"category", catalogue::string_type()},
            {"is_pinned", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"is_archived", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"summary", catalogue::string_type()},
            {"action_items", catalogue::string_type()},
            {"created_at", catalogue::primitive(catalogue::PrimitiveKind::I64)},
            {"updated_at", catalogue::primitive(catalogue::PrimitiveKind::I64)},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::stores
