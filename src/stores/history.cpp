/*
 * Stores dictations as rows of one SQLite table, with their audio as WAV files in a folder beside
 * it, and keeps a dictation elsewhere when the table cannot take it. save_transcription writes the
 * recording first and the row second; if the row fails, the entry goes to a JSON pending file and
 * into held_ in memory, and a background thread retries through save_held_entries. create prepares
 * the schema, or finds that a newer build wrote the file, after which open_connection refuses.
 * Operations open their own connections, so what threads share is the held list, the pending file
 * and the retry thread, each under its own mutex.
 */
#include "stores/history.h"

#include "common/catalogue/catalogue.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "common/debug_text.h"
#include "common/log.h"
#include "common/json/record.h"
#include "common/os_error.h"
#include "common/sqlite/connection.h"
#include "common/sqlite/schema_steps.h"
#include "common/store_file.h"
#include "common/wav.h"

namespace brindlow::stores {

namespace {

const logging::Logger LOG("brindlow_app_lib::managers::history");

// Written into the WAV file as its rate while the samples go in unchanged, so callers must hand
// over audio already at 16 kHz.
constexpr std::uint32_t RECORDING_SAMPLE_RATE_HZ = 16000;
// Saves within one second share a timestamp; past this many clashes the
// folder is in a state no user makes by dictating.
constexpr int MAX_NAME_ATTEMPTS = 1000;

// Rows the retention clean-up reads and deletes per query: its memory and
// each query's cost stay bounded however many entries a change of period
// makes old at once.
constexpr int RETENTION_BATCH_ROWS = 256;

// The id breaks ties between rows of the same second. Without it their order would be undefined,
// and a row could appear on two pages or on none.
constexpr const char* NEWEST_FIRST = " ORDER BY timestamp DESC, id DESC";

// read_entry fetches these columns by position, so a new column goes at the end here and gets the
// next index there.
constexpr const char* SELECT_COLUMNS =
    "SELECT id, file_name, timestamp, saved, title, transcription_text, post_processed_text, "
    "post_process_prompt, post_process_action_key, model_name, confidence_payload_json "
    "FROM transcription_history";

std::string quoted(const std::filesystem::path& path) { return debug_quoted(path.string()); }


// Turns the statement's current row into an entry. The statement must come from SELECT_COLUMNS and
// stand on a row; the first column that cannot be read fails the whole entry.
Result<HistoryEntry> read_entry(const sqlite::Statement& row) {
  HistoryEntry e;
// The return inside the macro leaves read_entry itself, and the braces give each use its own
// `value`, so the uses can follow each other in one scope.
#define BRINDLOW_READ(field, getter, index)        \
  {                                                \
    auto value = row.getter(index);                \
    if (value.is_err()) return std::move(value).take_error(); \
    field = std::move(*value);                     \
  }
  BRINDLOW_READ(e.id, get_int64, 0)
  BRINDLOW_READ(e.file_name, get_text, 1)
  BRINDLOW_READ(e.timestamp, get_int64, 2)
  BRINDLOW_READ(e.saved, get_bool, 3)
  BRINDLOW_READ(e.title, get_text, 4)
  BRINDLOW_READ(e.transcription_text, get_text, 5)
  BRINDLOW_READ(e.post_processed_text, get_optional_text, 6)
  BRINDLOW_READ(e.post_process_prompt, get_optional_text, 7)
  std::optional<std::int64_t> action_key;
  // Read at full width first, so a stored number outside 0 to 255 leaves the key absent instead of
  // being cut to another key: 300 would otherwise become 44.
  BRINDLOW_READ(action_key, get_optional_int64, 8)
  BRINDLOW_READ(e.model_name, get_optional_text, 9)
  std::optional<std::string> payload;
  BRINDLOW_READ(payload, get_optional_text, 10)
#undef BRINDLOW_READ
  if (action_key && *action_key >= 0 && *action_key <= 255) e.post_process_action_key = static_cast<std::uint8_t>(*action_key);
  if (payload) e.confidence_payload = speech::confidence_payload_from_json(*payload);
  return e;
}

// Steps a prepared and bound statement to its end. One row that cannot be read fails the whole
// list, so a caller never takes a partial list for a complete one.
Result<std::vector<HistoryEntry>> read_entries(sqlite::Statement& statement) {
  std::vector<HistoryEntry> entries;
  for (;;) {
    auto has_row = statement.step();
    if (has_row.is_err()) return std::move(has_row).take_error();
    if (!*has_row) return entries;
    auto entry = read_entry(statement);
    if (entry.is_err()) return std::move(entry).take_error();
    entries.push_back(std::move(*entry));
  }
}

std::optional<std::string> payload_text(const std::optional<speech::TranscriptionConfidencePayload>& payload) {
  if (!payload) return std::nullopt;
  try {
    return speech::to_compact_json(*payload);
  } catch (const std::exception&) {
    return std::nullopt;  // a payload that cannot be written is not worth losing the row for
  }
}

// Lets a file that the earlier SQL plug-in migrated continue with our steps:
// its migration n is our step n.
Result<void> convert_legacy_tracking(sqlite::Connection& db) {
  // Stays false when the lookup itself fails, so such a file goes on like one that never had the
  // earlier tracking.
  bool has_table = false;
  if (auto statement = db.prepare(
          "SELECT COUNT(*) > 0 FROM sqlite_master WHERE type='table' AND name='_sqlx_migrations'");
      statement.is_ok()) {
    if (auto row = statement->step(); row.is_ok() && *row) has_table = statement->get_bool(0).value_or(false);
  }
  if (!has_table) return ok();
  auto version = db.user_version();
  if (version.is_err()) return std::move(version).take_error();
  // A version above 0 means our own steps have already counted on this file. Overwriting it with
  // the old plug-in's number could make finished steps run again.
  if (*version > 0) return ok();
  // Failed migrations do not count. With no successful one COALESCE gives 0, which the check below
  // treats as nothing to convert.
  auto statement = db.prepare("SELECT COALESCE(MAX(version), 0) FROM _sqlx_migrations WHERE success = 1");
  if (statement.is_err()) return ok();
  auto row = statement->step();
  if (row.is_err() || !*row) return ok();
  auto legacy = statement->get_int32(0);
  if (legacy.is_err() || *legacy <= 0) return ok();
  LOG.info("Found version tracking of the earlier SQL plug-in at version {}; moving tracking to the schema-step runner",
           *legacy);
  // With a legacy version of 4, for example, the table already has post_process_action_key, and
  // the runner goes on with the fifth step, which adds model_name.
  BRINDLOW_TRY(db.set_user_version(*legacy));
  LOG.info("Migration tracking converted: user_version set to {}", *legacy);
  return ok();
}

// Indexed by tm_mon, which runs from 0 to 11; format_history_title checks that range before it
// looks here. The names stay English whatever the system's locale.
const char* const MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                              "July",    "August",   "September", "October", "November", "December"};

}  // namespace

// A step's position is its version, so steps are only ever appended: changing, moving or removing
// one would leave existing files with a different schema under the same number. The count is also
// the newest version this build accepts: with these seven steps, a file at version 8 counts as
// written by a newer build. Columns added later have no default, so older rows hold NULL there and
// read_entry must take them as optional.
const std::vector<std::string_view> HISTORY_SCHEMA_STEPS = {
    "CREATE TABLE IF NOT EXISTS transcription_history (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    file_name TEXT NOT NULL,\n"
    "    timestamp INTEGER NOT NULL,\n"
    "    saved BOOLEAN NOT NULL DEFAULT 0,\n"
    "    title TEXT NOT NULL,\n"
    "    transcription_text TEXT NOT NULL\n"
    ");",
    "ALTER TABLE transcription_history ADD COLUMN post_processed_text TEXT;",
    "ALTER TABLE transcription_history ADD COLUMN post_process_prompt TEXT;",
    "ALTER TABLE transcription_history ADD COLUMN post_process_action_key INTEGER;",
    "ALTER TABLE transcription_history ADD COLUMN model_name TEXT;",
    "ALTER TABLE transcription_history ADD COLUMN confidence_payload_json TEXT;",
    // Pages are read newest first and the retention scan looks only at old
    // unsaved entries: without these both read every row of the table.
    "CREATE INDEX IF NOT EXISTS transcription_history_timestamp ON transcription_history (timestamp);\n"
    "CREATE INDEX IF NOT EXISTS transcription_history_unsaved_timestamp ON transcription_history (timestamp) "
    "WHERE saved = 0;",
};

// These names are also the keys of the pending file, which pending_entry reads back by hand.
// Renaming a field here without changing it there would make kept dictations unreadable or drop
// the field.
const json::Record<HistoryEntry>& HistoryEntry::json_record() {
  using E = HistoryEntry;
  static const json::Record<E> RECORD("HistoryEntry", {
      json::required("id", &E::id),
      json::required("file_name", &E::file_name),
      json::required("timestamp", &E::timestamp),
      json::required("saved", &E::saved),
      json::required("title", &E::title),
      json::required("transcription_text", &E::transcription_text),
      json::optional("post_processed_text", &E::post_processed_text),
      json::optional("post_process_prompt", &E::post_process_prompt),
      json::optional("post_process_action_key", &E::post_process_action_key),
      json::optional("model_name", &E::model_name),
      json::optional("confidence_payload", &E::confidence_payload),
  });
  return RECORD;
}

nlohmann::ordered_json to_json(const HistoryEntry& e) { return json::to_ordered_value(e); }

// Converts with the system's time zone, or gives nothing when the time cannot be shown.
// localtime_r fills the caller's own structure, so concurrent saves do not overwrite each other's
// result.
std::optional<std::tm> system_local_time(std::int64_t unix_seconds) {
  const auto t = static_cast<std::time_t>(unix_seconds);
  // Where time_t is narrower than 64 bits the cast may change the number; comparing it back
  // catches that instead of naming a wrong day.
  if (static_cast<std::int64_t>(t) != unix_seconds) return std::nullopt;
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return std::nullopt;
  return tm;
}

// Uses the injected conversion when there is one and the system's otherwise. A time that has no
// usable calendar form still gets a title, made of the raw seconds, so an entry is never refused
// for its date.
std::string format_history_title(std::int64_t unix_seconds, const LocalTimeFn& to_local_time) {
  const auto tm = to_local_time ? to_local_time(unix_seconds) : system_local_time(unix_seconds);
  // A four-digit year is what the title format can show.
  if (!tm || tm->tm_mon < 0 || tm->tm_mon > 11 || tm->tm_year + 1900 < 0 || tm->tm_year + 1900 > 9999)
    return fmt::format("Recording {}", unix_seconds);
  // Hours 0 and 12 both show as 12, told apart by AM and PM; hour 15 shows as 3.
  const int hour12 = tm->tm_hour % 12 == 0 ? 12 : tm->tm_hour % 12;
  // Day and hour are padded with a space and minutes with a zero, so seven minutes past three in
  // the afternoon ends the title in " 3:07PM".
  return fmt::format("{} {:>2}, {:04} - {:>2}:{:02}{}", MONTHS[tm->tm_mon], tm->tm_mday, tm->tm_year + 1900, hour12,
                     tm->tm_min, tm->tm_hour < 12 ? "AM" : "PM");
}

// Judges the text of the name alone and never touches the disk; contained_recording_path adds the
// look at symbolic links. "a/b.wav" and "a/./b.wav" pass, while "../b.wav", "a/../b.wav" and
// "./b.wav" do not.
bool is_plain_relative_name(const std::string& file_name) {
  // A leading slash has to be refused because joining an absolute path to a folder with the /
  // operator drops the folder.
  if (file_name.empty() || file_name.front() == '/') return false;
  std::size_t start = 0;
  bool first = true;
  // Running up to and including the size lets the part after a final slash be looked at as an
  // empty one. The last pass sets start to size + 1, which ends the loop.
  while (start <= file_name.size()) {
    std::size_t end = file_name.find('/', start);
    if (end == std::string::npos) end = file_name.size();
    const std::string_view part(file_name.data() + start, end - start);
    if (part == "..") return false;
    if (part == "." && first) return false;
    // Empty parts from doubled slashes do not count as the first, so a "." after them is still
    // refused.
    if (!part.empty()) first = false;
    start = end + 1;
  }
  return true;
}

namespace {

// The unit of work that create hands to open_or_set_aside: an error from here is what starts the
// diagnosis of the file, and after a move it runs a second time on a path with no file. It
// therefore has to work on an absent file as well as an old one. The legacy conversion must come
// before the steps, because the steps start from the user_version it sets.
Result<void> prepare_history_schema(const HistoryManager& manager) {
  auto db = manager.open_connection();
  if (db.is_err()) return std::move(db).take_error();
  BRINDLOW_TRY(convert_legacy_tracking(*db));
  auto before = db->user_version();
  if (before.is_err()) return std::move(before).take_error();
  LOG.debug("Database version before migration: {}", *before);
  BRINDLOW_TRY(sqlite::run_schema_steps(*db, HISTORY_SCHEMA_STEPS));
  auto after = db->user_version();
  if (after.is_err()) return std::move(after).take_error();
  if (*before >= *after) {
    LOG.debug("Database already at latest version {}", *after);
  } else {
    LOG.info("Database migrated from version {} to {}", *before, *after);
  }
  // A current file runs no step, and the version sits in the header: reading
  // the schema and the newest row is what shows a damaged file at the start
  // rather than at the first dictation's save.
  auto newest = db->prepare("SELECT id FROM transcription_history ORDER BY id DESC LIMIT 1");
  if (newest.is_err()) return std::move(newest).take_error();
  // Whether a row exists does not matter, since a new history has none; an error while looking is
  // what counts.
  auto row = newest->step();
  if (row.is_err()) return std::move(row).take_error();
  return ok();
}

}  // namespace

// Works out the paths and the clock and does nothing that can fail; that is left to create. The
// paths are built from options_, so options_ must stay declared before them in the class, as
// members are initialised in declaration order.
HistoryManager::HistoryManager(HistoryManagerOptions options)
    : options_(std::move(options)),
      recordings_dir_(options_.data_dir / "recordings"),
      db_path_(options_.data_dir / "history.db"),
      pending_path_(options_.data_dir / HISTORY_PENDING_FILE) {
  if (!options_.clock) options_.clock = Clock::real();
}

// The thread is taken out under the lock but joined without it, because it needs that same lock to
// leave its loop. A save pass already under way is waited for, as it uses this object.
HistoryManager::~HistoryManager() {
  std::thread retry;
  {
    std::lock_guard lock(retry_thread_mutex_);
    // Set under the mutex that the waiting thread checks it with, so the wake-up cannot fall
    // between its check and its wait. It also keeps retry_in_background from starting another
    // thread.
    stopping_ = true;
    retry.swap(retry_thread_);
  }
  retry_wake_.notify_all();
  if (retry.joinable()) retry.join();
}

// Builds a usable manager or gives an error. The order matters: the check for a newer build comes
// before anything that opens the database for writing, and the pending entries come last because
// they need the prepared table. Failing to add those is logged without stopping the start, since
// their file keeps them for a later try.
Result<std::shared_ptr<HistoryManager>> HistoryManager::create(HistoryManagerOptions options) {
  // An empty folder would make the paths below relative to whatever directory the program was
  // started from.
  if (options.data_dir.empty()) return err("Could not resolve the application data folder: no home folder");
  std::shared_ptr<HistoryManager> manager(new HistoryManager(std::move(options)));
  std::error_code ec;
  if (!std::filesystem::exists(manager->recordings_dir_, ec)) {
    std::filesystem::create_directories(manager->recordings_dir_, ec);
    if (ec) return err(os_error_text(ec));
    LOG.debug("Created recordings directory: {}", quoted(manager->recordings_dir_));
  }
  LOG.info("Initializing database at {}", quoted(manager->db_path_));
  const StoreKind kind{"transcription_history", static_cast<std::int64_t>(HISTORY_SCHEMA_STEPS.size())};
  // A newer build's file is its own: this one neither migrates nor writes
  // it (an open for writing may already change it), and keeps new
  // dictations beside it in the file of those the history could not take.
  manager->newer_database_ = newer_database_kept(
      manager->db_path_, kind, "history",
      "the history shown here holds only this session's dictations, which are kept beside it until a build "
      "that reads it starts.",
      LOG.target());
  // For a newer build's file set_aside_ stays empty and the table is never opened: open_connection
  // answers with the notice, so each save takes the path through keep_outside_history.
  if (!manager->newer_database_) {
    auto prepared = open_or_set_aside(manager->db_path_, *manager->options_.clock, LOG.target(), kind,
                                      [&] { return prepare_history_schema(*manager); });
    // Reached when the file is in use or not judged damaged, or when moving it or starting a new
    // one failed. There is no manager in these cases, so the caller has to cope without a history.
    if (prepared.is_err()) return std::move(prepared).take_error();
    manager->set_aside_ = std::move(*prepared);
  }
  remove_stale_temporary_files(manager->pending_path_);
  if (auto added = manager->add_pending_entries(); added.is_err()) {
    LOG.error("The dictations kept in {} could not be added to the history yet: {}", quoted(manager->pending_path_),
              added.error());
  }
  return manager;
}

// The one way to the table for the methods here, so the refusal of a newer build's file holds for
// reads and writes alike. Each call makes a new connection, which lets const methods run on
// several threads without sharing one; a lock held by another connection is waited for up to five
// seconds.
Result<sqlite::Connection> HistoryManager::open_connection() const {
  if (newer_database_) return err(*newer_database_);
  return sqlite::Connection::open(db_path_, sqlite::OpenOptions{.busy_timeout_ms = 5000, .foreign_keys = true});
}

// Asked anew at each use, so a changed setting applies from the next save on. Without a reader the
// defaults of HistorySettings apply.
HistorySettings HistoryManager::settings() const {
  return options_.read_settings ? options_.read_settings() : HistorySettings{};
}

// Called after the table has changed, so a failed event is only logged: returning it would report
// a stored change as failed.
void HistoryManager::announce_change() const {
  if (!options_.emit_history_updated) return;
  auto emitted = options_.emit_history_updated();
  if (emitted.is_err()) LOG.error("Failed to emit history-updated event: {}", emitted.error());
}

// Held dictations come first, then the table's rows, each part newest first; the two parts are not
// merged by time.
Result<std::vector<HistoryEntry>> HistoryManager::get_history_entries() const {
  // Taken before the table is read. A retry inserts the row first and drops the held entry
  // afterwards, so in this order a dictation being saved just now cannot be missing from both.
  std::vector<HistoryEntry> entries = unsaved_entries();
  auto db = open_connection();
  if (db.is_err() && newer_database_) return entries;  // this session's only, as the page says
  if (db.is_err()) return std::move(db).take_error();
  auto statement = db->prepare(std::string(SELECT_COLUMNS) + NEWEST_FIRST);
  if (statement.is_err()) return std::move(statement).take_error();
  auto stored = read_entries(*statement);
  if (stored.is_err()) return std::move(stored).take_error();
  entries.insert(entries.end(), std::make_move_iterator(stored->begin()), std::make_move_iterator(stored->end()));
  return entries;
}

// Treats the held dictations and the table as one list and cuts the page out of it, so the offset
// has to be split between the two parts.
Result<std::vector<HistoryEntry>> HistoryManager::get_history_entries_paginated(std::uint64_t limit,
                                                                                std::uint64_t offset) const {
  // The held dictations are the list's first entries, the table's follow.
  std::vector<HistoryEntry> entries = unsaved_entries();
  // Counted before the cut below, because the table's offset depends on how many are held, not on
  // how many of them fall on this page.
  const std::uint64_t held = entries.size();
  if (offset < held) {
    entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(offset));
    if (entries.size() > limit) entries.resize(static_cast<std::size_t>(limit));
  } else {
    entries.clear();
  }
  // Cannot go below zero, as the held part was cut to the limit. With 3 held and a limit of 10,
  // offset 0 gives the 3 and 7 rows from table offset 0; offset 10 gives no held ones and 10 rows
  // from table offset 7.
  const std::uint64_t wanted = limit - entries.size();
  const std::uint64_t table_offset = offset > held ? offset - held : 0;
  // A page filled by held entries, or a limit of 0, is answered without opening the database.
  if (wanted == 0) return entries;
  auto db = open_connection();
  if (db.is_err() && newer_database_) return entries;  // this session's only, as the page says
  if (db.is_err()) return std::move(db).take_error();
  auto statement = db->prepare(std::string(SELECT_COLUMNS) + NEWEST_FIRST + " LIMIT ?1 OFFSET ?2");
  if (statement.is_err()) return std::move(statement).take_error();
  // SQLite integers are signed; beyond i64 the page cannot hold more anyway.
  auto clamp = [](std::uint64_t v) { return static_cast<std::int64_t>(std::min<std::uint64_t>(v, INT64_MAX)); };
  BRINDLOW_TRY(statement->bind_all(clamp(wanted), clamp(table_offset)));
  auto stored = read_entries(*statement);
  if (stored.is_err()) return std::move(stored).take_error();
  entries.insert(entries.end(), std::make_move_iterator(stored->begin()), std::make_move_iterator(stored->end()));
  return entries;
}

// Gives copies, so callers can use them without the lock while a retry changes the list.
std::vector<HistoryEntry> HistoryManager::unsaved_entries() const {
  std::vector<HistoryEntry> entries;
  {
    std::lock_guard lock(held_mutex_);
    // Only the entry is copied, not its samples: a list needs no audio, and copying it would keep
    // the lock longer.
    for (const auto& held : held_) entries.push_back(held.entry);
  }
  // Newest first like the table: the later held of one second first.
  std::stable_sort(entries.begin(), entries.end(), [](const HistoryEntry& a, const HistoryEntry& b) {
    // Held ids count down, so of two entries from the same second the smaller id is the later one
    // and goes first.
    return a.timestamp != b.timestamp ? a.timestamp > b.timestamp : a.id < b.id;
  });
  return entries;
}

// Looks in the table alone, so the id of a held dictation finds nothing. No such row is an empty
// value and not an error; an error means the table could not be read.
Result<std::optional<HistoryEntry>> HistoryManager::get_entry_by_id(std::int64_t id) const {
  auto db = open_connection();
  if (db.is_err()) return std::move(db).take_error();
  auto statement = db->prepare(std::string(SELECT_COLUMNS) + " WHERE id = ?1");
  if (statement.is_err()) return std::move(statement).take_error();
  BRINDLOW_TRY(statement->bind_all(id));
  auto has_row = statement->step();
  if (has_row.is_err()) return std::move(has_row).take_error();
  if (!*has_row) return std::optional<HistoryEntry>{};
  auto entry = read_entry(*statement);
  if (entry.is_err()) return std::move(entry).take_error();
  return std::optional<HistoryEntry>(std::move(*entry));
}

// Like get_entry_by_id it asks the table alone: held dictations are not considered, and an empty
// table gives an empty value.
Result<std::optional<HistoryEntry>> HistoryManager::get_latest_entry() const {
  auto db = open_connection();
  if (db.is_err()) return std::move(db).take_error();
  auto statement = db->prepare(std::string(SELECT_COLUMNS) + NEWEST_FIRST + " LIMIT 1");
  if (statement.is_err()) return std::move(statement).take_error();
  auto has_row = statement->step();
  if (has_row.is_err()) return std::move(has_row).take_error();
  if (!*has_row) return std::optional<HistoryEntry>{};
  auto entry = read_entry(*statement);
  if (entry.is_err()) return std::move(entry).take_error();
  return std::optional<HistoryEntry>(std::move(*entry));
}

// Replaces text, confidence and model together, because the confidence and the model belong to the
// text they came with: leaving either argument empty clears the old value. The post-processed text
// is not touched. Whether a row has this id is not checked.
Result<void> HistoryManager::update_transcription_text(std::int64_t id, const std::string& text,
                                                       const std::optional<speech::TranscriptionConfidencePayload>& confidence,
                                                       const std::optional<std::string>& model_name) const {
  auto db = open_connection();
  if (db.is_err()) return std::move(db).take_error();
  auto changed = db->execute(
      "UPDATE transcription_history SET transcription_text = ?1, confidence_payload_json = ?2, model_name = ?3 "
      "WHERE id = ?4",
      text, payload_text(confidence), model_name, id);
  if (changed.is_err()) return std::move(changed).take_error();
  LOG.debug("Updated transcription text for entry {}", id);
  announce_change();
  return ok();
}

// Builds the path after checking the name's text; the file need not exist, and links are not
// resolved. An empty name, as rows without audio have, is an error here.
Result<std::filesystem::path> HistoryManager::get_audio_file_path(const std::string& file_name) const {
  if (file_name.empty()) return err("Recording file name cannot be empty");
  if (!is_plain_relative_name(file_name)) return err("Recording file name contains invalid path components");
  return recordings_dir_ / file_name;
}

// The stricter check used before a file is deleted. It gives nothing for an empty name, for a name
// that leads out of the recordings folder, and when a folder cannot be resolved, so in doubt
// cleanup_by_time leaves the file alone.
std::optional<std::filesystem::path> HistoryManager::contained_recording_path(const std::string& file_name) const {
  if (file_name.empty() || !is_plain_relative_name(file_name)) return std::nullopt;
  std::error_code ec;
  // The weak form also resolves a path whose last parts do not exist, so a missing folder is not
  // an error by itself.
  const auto root = std::filesystem::weakly_canonical(recordings_dir_, ec);
  if (ec) return std::nullopt;
  // Resolving symbolic links catches a name whose folder leads out of the
  // recordings folder; the file itself may be a link and is removed as a link.
  const auto joined = recordings_dir_ / file_name;
  const auto parent = std::filesystem::weakly_canonical(joined.parent_path(), ec);
  if (ec) return std::nullopt;
  const auto resolved = parent / joined.filename();
  // Compared part by part rather than as text, so a sibling such as "recordings-old" does not pass
  // for something inside "recordings".
  auto r = root.begin();
  auto p = resolved.begin();
  for (; r != root.end(); ++r, ++p) {
    if (p == resolved.end() || *p != *r) return std::nullopt;
  }
  if (p == resolved.end()) return std::nullopt;  // the folder itself
  return resolved;
}

// Shared by the ways into the table, so they write the same columns. The table assigns the id, and
// `saved` starts as false whatever the entry says. Being a single statement, it adds the whole row
// or none of it.
Result<void> HistoryManager::insert_entry(sqlite::Connection& db, const HistoryEntry& e) const {
  auto inserted = db.execute(
      "INSERT INTO transcription_history (file_name, timestamp, saved, title, transcription_text, "
      "post_processed_text, post_process_prompt, post_process_action_key, model_name, confidence_payload_json) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
      e.file_name, e.timestamp, false, e.title, e.transcription_text, e.post_processed_text, e.post_process_prompt,
      e.post_process_action_key, e.model_name, payload_text(e.confidence_payload));
  if (inserted.is_err()) return std::move(inserted).take_error();
  return ok();
}

// Adds a row for a recording the caller has dealt with already. Unlike save_transcription it keeps
// nothing aside on failure, runs no clean-up and announces no change; the error is the caller's to
// handle.
Result<void> HistoryManager::save_to_database(const std::string& file_name, std::int64_t timestamp,
                                              const std::string& title, const std::string& transcription_text,
                                              const std::optional<std::string>& post_processed_text,
                                              const std::optional<std::string>& post_process_prompt,
                                              const std::optional<std::uint8_t>& post_process_action_key,
                                              const std::optional<std::string>& model_name,
                                              const std::optional<speech::TranscriptionConfidencePayload>& confidence_payload) const {
  auto db = open_connection();
  if (db.is_err()) return std::move(db).take_error();
  HistoryEntry entry;
  entry.file_name = file_name;
  entry.timestamp = timestamp;
  entry.title = title;
  entry.transcription_text = transcription_text;
  entry.post_processed_text = post_processed_text;
  entry.post_process_prompt = post_process_prompt;
  entry.post_process_action_key = post_process_action_key;
  entry.model_name = model_name;
  entry.confidence_payload = confidence_payload;
  BRINDLOW_TRY(insert_entry(*db, entry));
  LOG.debug("Saved transcription to database");
  return ok();
}

// Writes the samples under a name not yet in use and returns that name without its folder, which
// is the form the row stores.
Result<std::string> HistoryManager::write_recording(std::int64_t timestamp, const std::vector<float>& samples) const {
  // The folder may have been removed while the program runs.
  std::error_code ec;
  if (!std::filesystem::is_directory(recordings_dir_, ec)) {
    std::filesystem::create_directories(recordings_dir_, ec);
    if (ec) return err(fmt::format("the folder could not be created: {}", os_error_text(ec)));
    LOG.info("Created recordings directory again: {}", quoted(recordings_dir_));
  }
  // The first name keeps the plain format; only a clash within the same
  // second gets a counter, so no stored row loses the file it names.
  for (int attempt = 0; attempt < MAX_NAME_ATTEMPTS; ++attempt) {
    const std::string name = attempt == 0 ? fmt::format("brindlow-{}.wav", timestamp)
                                          : fmt::format("brindlow-{}-{}.wav", timestamp, attempt);
    const auto path = recordings_dir_ / name;
    // The name must be claimed by the creation itself: with a separate check beforehand, two saves
    // in one second could both find it free and one would overwrite the other's audio.
    auto written = wav::write_pcm16_file(path, samples, RECORDING_SAMPLE_RATE_HZ, wav::CreateMode::Exclusive);
    if (written.is_ok()) return name;
    std::error_code ec;
    // A failure counts as a clash only if something has that name. Otherwise the cause is the disk
    // or the folder, and the next names would fail the same way, so the error is returned at once.
    if (!std::filesystem::exists(path, ec) || ec) return std::move(written).take_error();
  }
  // Reached when the plain name and the counters 1 to 999 are all taken.
  return err(fmt::format("No free recording name for timestamp {}", timestamp));
}

namespace {

// The pending file holds each entry in the front-end form without the two
// fields the table assigns (id, and saved, always false for a new row).
nlohmann::ordered_json pending_json(const HistoryEntry& entry) {
  auto j = to_json(entry);
  j.erase("id");
  j.erase("saved");
  return j;
}

// Reads back what pending_json wrote. The four fields taken with at() must be present and of the
// right type, as the exception for either becomes the error; the others may be missing or null.
// The id and `saved` keep their defaults, since insert_entry uses neither.
Result<HistoryEntry> pending_entry(const nlohmann::json& j) {
  if (!j.is_object()) return err("an entry is not an object");
  HistoryEntry e;
  try {
    e.file_name = j.at("file_name").get<std::string>();
    e.timestamp = j.at("timestamp").get<std::int64_t>();
    e.title = j.at("title").get<std::string>();
    e.transcription_text = j.at("transcription_text").get<std::string>();
    auto text = [&](const char* key) -> std::optional<std::string> {
      const auto it = j.find(key);
      if (it == j.end() || it->is_null()) return std::nullopt;
      return it->get<std::string>();
    };
    e.post_processed_text = text("post_processed_text");
    e.post_process_prompt = text("post_process_prompt");
    e.model_name = text("model_name");
    if (const auto key = j.find("post_process_action_key"); key != j.end() && !key->is_null()) {
      e.post_process_action_key = key->get<std::uint8_t>();
    }
    if (const auto payload = j.find("confidence_payload"); payload != j.end() && !payload->is_null()) {
      // Turned back into text because the parser takes text, the same one that reads the table's
      // column.
      e.confidence_payload = speech::confidence_payload_from_json(payload->dump());
    }
  } catch (const nlohmann::json::exception& ex) {
    return err(ex.what());
  }
  return e;
}

}  // namespace

// Gives the kept entries in file order, or an empty list when there is nothing to read. The caller
// must hold pending_mutex_, as both callers rewrite or remove the file according to the answer.
Result<std::vector<HistoryEntry>> HistoryManager::read_pending() const {
  auto text = read_store_file(pending_path_);
  if (text.is_err()) return std::move(text).take_error();
  std::vector<HistoryEntry> entries;
  if (!*text) return entries;
  std::string why;
  // The last argument turns exceptions off, so malformed text comes back as a discarded value and
  // is handled with the wrong-type case.
  const auto parsed = nlohmann::json::parse(**text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_array()) {
    why = "is not a list of kept dictations";
  } else {
    for (const auto& item : parsed) {
      auto entry = pending_entry(item);
      if (entry.is_err()) {
        why = "holds an entry that cannot be read (" + entry.error() + ")";
        // One unreadable entry sets the whole file aside, the good entries included. Returning
        // just those would let the caller's rewrite erase the one that could not be read.
        break;
      }
      entries.push_back(std::move(*entry));
    }
  }
  if (why.empty()) return entries;
  // Kept under its aside name for the person to recover; the next entries
  // start a new file instead of being lost with it.
  if (!set_aside_unreadable_store(pending_path_, *options_.clock, why)) {
    // An error and not an empty list: the file is still in place, and an empty answer would have
    // the next kept entry written over it.
    return err(fmt::format("{} {} and could not be moved aside", quoted(pending_path_), why));
  }
  return std::vector<HistoryEntry>{};
}

namespace {

// Whether the table has the entry already: a crash between the inserts and
// the rewrite of the pending file, or a held entry the pending file also
// kept, must not add it twice.
Result<bool> in_table(sqlite::Connection& db, const HistoryEntry& entry) {
  // These three values identify a dictation because a kept entry has no table id yet. The text
  // takes part since entries without audio share an empty file name and may fall in the same
  // second.
  auto present = db.prepare(
      "SELECT 1 FROM transcription_history WHERE timestamp = ?1 AND file_name = ?2 AND transcription_text = ?3 "
      "LIMIT 1");
  if (present.is_err()) return std::move(present).take_error();
  BRINDLOW_TRY(present->bind_all(entry.timestamp, entry.file_name, entry.transcription_text));
  return present->step();
}

}  // namespace

// The way out when the row could not be written: keeps the entry in the pending file and in
// memory, starts the retries and tells the user. It gives an error even when the text is kept,
// because the dictation is not in the table, and save_transcription passes that on.
Error HistoryManager::keep_outside_history(const HistoryEntry& entry, const std::string& why,
                                           const std::optional<std::string>& recording_failure,
                                           const std::vector<float>& samples) const {
  std::optional<std::string> not_kept;
  {
    // Held from the read to the write. The file is replaced as a whole, so an entry added by
    // another thread in between would otherwise be lost.
    std::lock_guard lock(pending_mutex_);
    auto entries = read_pending();
    if (entries.is_err()) {
      // A file that can be neither read nor moved is not written to, which leaves its earlier
      // entries as they are; the new one is then held in memory alone.
      not_kept = entries.error();
    } else {
      auto list = nlohmann::ordered_json::array();
      for (const auto& e : *entries) list.push_back(pending_json(e));
      list.push_back(pending_json(entry));
      if (auto written = write_store_file(pending_path_, list.dump(2)); written.is_err()) not_kept = written.error();
    }
  }
  // Held for the session whatever the pending file took: the lists show it
  // as not saved yet, and the retries save it as soon as the table takes it.
  const bool audio_held = recording_failure.has_value() && !samples.empty();
  {
    std::lock_guard lock(held_mutex_);
    // The samples are copied only when no file took them, since audio can be large and a written
    // recording is already named by the entry.
    Held held{entry, audio_held ? samples : std::vector<float>{}};
    // Counting down gives each held entry its own id for the session. save_held_entries uses it to
    // find the entry again in held_ after working on a copy.
    held.entry.id = next_held_id_--;
    held_.push_back(std::move(held));
  }
  // Comes after the entry is in held_, because a pass that finds the list empty ends the thread.
  retry_in_background();

  std::string message;
  if (recording_failure) {
    message = fmt::format("The recording of the last dictation could not be saved in {} ({}). ",
                          quoted(recordings_dir_), *recording_failure);
  }
  const std::string recording =
      entry.file_name.empty() ? std::string() : fmt::format(", its recording in {}", quoted(recordings_dir_ / entry.file_name));
  if (not_kept) {
    message += fmt::format(
        "The dictation could not be written to the history ({}) nor kept in {} ({}){}. {} held in memory and "
        "History shows it as not saved yet; it is saved as soon as the folder can be written again, and lost if the "
        "program quits before then.",
        why, quoted(pending_path_), *not_kept, recording, audio_held ? "Its text and its recording are" : "Its text is");
    LOG.error("{}", message);
  } else {
    message += fmt::format(
        "The dictation could not be written to the history ({}). Its text is kept in {}{}{}; History shows it as not "
        "saved yet, and it is added to the history as soon as the history can be written again.",
        why, quoted(pending_path_), recording, audio_held ? " (its recording is held in memory)" : "");
    LOG.warn("{}", message);
  }
  // report_unsaved is preferred and report_problem stands in for it; with neither set, the log is
  // the only trace.
  if (const auto& report = options_.report_unsaved ? options_.report_unsaved : options_.report_problem) report(message);
  return err(std::move(message));
}

// Tries to move the held dictations into the table and returns how many are left; 0 is what lets
// the background thread end. Both that thread and save_transcription call it.
std::size_t HistoryManager::save_held_entries() const {
  // One pass at a time. Two passes working on copies of the same list could each find an entry
  // absent from the table and both insert it.
  std::lock_guard retrying(retry_mutex_);
  std::vector<Held> held;
  {
    std::lock_guard lock(held_mutex_);
    if (held_.empty()) return 0;
    // The work is done on a copy, so held_mutex_ is free during the slow disk writes and the lists
    // can still be shown.
    held = held_;
  }
  // What the pending file kept goes in first, in its order.
  if (auto added = add_pending_entries(); added.is_err()) {
    LOG.debug("The held dictations cannot be saved yet: {}", added.error());
    return held.size();
  }
  auto db = open_connection();
  if (db.is_err()) {
    LOG.debug("The held dictations cannot be saved yet: {}", db.error());
    return held.size();
  }
  std::vector<std::int64_t> saved;
  for (auto& h : held) {
    // The pending file may have added it just now, as it was held.
    auto added_before = in_table(*db, h.entry);
    // Stops rather than skips: the table has just failed, and the remaining entries stay held in
    // their order for the next pass.
    if (added_before.is_err()) break;
    if (*added_before) {
      saved.push_back(h.entry.id);
      continue;
    }
    std::optional<std::string> recording_failure;
    if (!h.samples.empty()) {
      // The audio first, so the row names it.
      auto written = write_recording(h.entry.timestamp, h.samples);
      if (written.is_ok()) {
        h.entry.file_name = std::move(*written);
        // Noted in held_ at once, not at the end: if the insert below fails, the next pass finds
        // the file name and no samples, and does not write the same audio to a second file.
        std::lock_guard lock(held_mutex_);
        for (auto& kept : held_) {
          if (kept.entry.id != h.entry.id) continue;
          kept.entry.file_name = h.entry.file_name;
          kept.samples.clear();
        }
      } else {
        recording_failure = written.error();
      }
    }
    if (insert_entry(*db, h.entry).is_err()) break;
    // As at a save: the words went in without their audio rather than wait
    // on a recordings folder that may never take it.
    if (recording_failure) {
      LOG.error("The recording of a held dictation could not be saved in {} ({}); its text is in the history "
                "without the audio",
                quoted(recordings_dir_), *recording_failure);
    }
    saved.push_back(h.entry.id);
  }
  std::size_t left = 0;
  {
    std::lock_guard lock(held_mutex_);
    // Removed by id, because other saves may have added to held_ during the pass. Those stay and
    // are counted in what is left.
    std::erase_if(held_, [&](const Held& h) { return std::find(saved.begin(), saved.end(), h.entry.id) != saved.end(); });
    left = held_.size();
  }
  if (!saved.empty()) {
    LOG.info("Saved {} held dictation(s) to the history; {} still held", saved.size(), left);
    announce_change();
    // Called once nothing is held any more, not after a partial pass. retry_mutex_ is still locked
    // here, so the callback must not lead back into this method on the same thread.
    if (left == 0 && options_.held_entries_saved) options_.held_entries_saved();
  }
  return left;
}

// Starts the retry thread unless it is running or the manager is being destroyed. With an interval
// of zero or less there is no thread, and held entries wait for another call of save_held_entries,
// such as the one at the next save.
void HistoryManager::retry_in_background() const {
  if (options_.retry_interval <= std::chrono::milliseconds::zero()) return;
  std::lock_guard lock(retry_thread_mutex_);
  if (retry_running_ || stopping_) return;
  // A thread that ended after its last retry has let go of this lock.
  if (retry_thread_.joinable()) retry_thread_.join();
  // Set before the thread exists and under the lock, so a second failing save does not start
  // another. The new thread waits for this lock before it looks at anything.
  retry_running_ = true;
  retry_thread_ = std::thread([this] {
    std::unique_lock lock(retry_thread_mutex_);
    while (!stopping_) {
      // Waits before the first try, as a save has just failed. The condition ends the wait early
      // at shutdown and ignores wake-ups that have no cause.
      retry_wake_.wait_for(lock, options_.retry_interval, [this] { return stopping_; });
      if (stopping_) break;
      // The lock is let go during the pass, so a slow disk blocks neither a save that calls
      // retry_in_background nor the destructor's request to stop.
      lock.unlock();
      const bool done = save_held_entries() == 0;
      lock.lock();
      if (done) break;
    }
    retry_running_ = false;
  });
}


// Moves the pending file's entries into the table and returns how many rows were new. The lock
// covers the whole run, so no entry is kept in the file between reading it and rewriting it.
Result<std::size_t> HistoryManager::add_pending_entries() const {
  std::lock_guard lock(pending_mutex_);
  auto entries = read_pending();
  if (entries.is_err()) return std::move(entries).take_error();
  if (entries->empty()) return std::size_t{0};
  auto db = open_connection();
  if (db.is_err()) return std::move(db).take_error();
  std::size_t added = 0;
  // Counts the entries that need not stay in the file, whether inserted now or found in the table;
  // `added` counts the inserted ones. If the first of 5 is found, the second inserted and the
  // third fails, added is 1, done is 2, and the file is rewritten with the last 3.
  std::size_t done = 0;
  std::optional<std::string> failure;
  for (const auto& entry : *entries) {
    auto found = in_table(*db, entry);
    if (found.is_err()) {
      failure = found.error();
      break;
    }
    if (!*found) {
      if (auto inserted = insert_entry(*db, entry); inserted.is_err()) {
        failure = inserted.error();
        break;
      }
      ++added;
    }
    ++done;
  }
  if (done > 0) {
    if (done == entries->size()) {
      std::error_code ec;
      // A file that cannot be removed is only logged: its entries are found by in_table the next
      // time and not added again. The same holds for a failed rewrite below.
      std::filesystem::remove(pending_path_, ec);
      if (ec) LOG.error("Failed to remove {}: {}", quoted(pending_path_), os_error_text(ec));
    } else {
      auto list = nlohmann::ordered_json::array();
      for (std::size_t i = done; i < entries->size(); ++i) list.push_back(pending_json((*entries)[i]));
      if (auto written = write_store_file(pending_path_, list.dump(2)); written.is_err()) {
        LOG.error("{}", written.error());
      }
    }
    LOG.info("Added {} kept dictation(s) from {} to the history", added, quoted(pending_path_));
  }
  // Returned even if some entries went in, so the caller learns that the file still holds others.
  if (failure) return err(std::move(*failure));
  return added;
}

// Saves one dictation: recording, row, kept entries, clean-up, announcement. The recording comes
// before the row because the row stores its file name.
Result<void> HistoryManager::save_transcription(const TranscriptionToSave& input) const {
  // Dictations held since an earlier save failed go in before this one.
  (void)save_held_entries();
  HistoryEntry entry;
  // Whole seconds since the Unix epoch. The row, the title and the recording's name use this one
  // reading, so they agree with each other.
  entry.timestamp =
      std::chrono::duration_cast<std::chrono::seconds>(options_.clock->system_now().time_since_epoch()).count();
  entry.title = format_history_title(entry.timestamp, options_.to_local_time);
  std::optional<std::string> recording_failure;
  // keep_audio overrides the setting. When neither asks for audio the file name stays empty, which
  // marks a row without a recording.
  if (input.keep_audio || settings().save_audio_recordings) {
    // The words matter more than their audio: a recording that cannot be
    // written (a full or read-only disk) leaves a row without it.
    auto written = write_recording(entry.timestamp, input.samples);
    if (written.is_ok()) {
      entry.file_name = std::move(*written);
    } else {
      recording_failure = written.error();
    }
  }
  entry.transcription_text = input.transcription_text;
  entry.post_processed_text = input.post_processed_text;
  entry.post_process_prompt = input.post_process_prompt;
  entry.post_process_action_key = input.post_process_action_key;
  entry.model_name = input.model_name;
  entry.confidence_payload = input.confidence_payload;
  {
    auto db = open_connection();
    // A connection that cannot be opened and an insert that fails are treated alike, so both end
    // in keep_outside_history.
    auto inserted = db.is_ok() ? insert_entry(*db, entry) : Result<void>(std::move(db).take_error());
    if (inserted.is_err()) return keep_outside_history(entry, inserted.error(), recording_failure, input.samples);
  }
  LOG.debug("Saved transcription to database");
  // Told once the row is in, so it says only what happened.
  if (recording_failure) {
    const std::string message = fmt::format(
        "The recording of the last dictation could not be saved in {} ({}); its text is in the history without the "
        "audio.",
        quoted(recordings_dir_), *recording_failure);
    LOG.error("{}", message);
    if (options_.report_problem) options_.report_problem(message);
  }
  // The table has just taken a row, so entries kept earlier, also by a previous run, are likely to
  // fit now. A failure here does not undo the save.
  if (auto added = add_pending_entries(); added.is_err()) {
    LOG.error("The dictations kept in {} could not be added to the history yet: {}", quoted(pending_path_),
              added.error());
  }
  BRINDLOW_TRY(cleanup_by_time(settings().recording_retention_period));
  announce_change();
  return ok();
}

// Deletes entries older than the period together with their recordings, in batches. Rows marked as
// saved are never selected, whatever their age.
Result<void> HistoryManager::cleanup_by_time(RecordingRetentionPeriod period) const {
  auto db = open_connection();
  if (db.is_err()) return std::move(db).take_error();
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(options_.clock->system_now().time_since_epoch()).count();
  // Both sides are in seconds. If the period is 86400 seconds and now is 1000000, the cutoff is
  // 913600: a row at 913599 goes and one at 913600 stays.
  const std::int64_t cutoff = now - static_cast<std::int64_t>(settings::retention_seconds(period));
  // "saved = 0" as written here is what lets the partial index serve it.
  auto statement = db->prepare(
      "SELECT id, file_name FROM transcription_history WHERE saved = 0 AND timestamp < ?1 "
      "ORDER BY timestamp LIMIT ?2");
  if (statement.is_err()) return std::move(statement).take_error();
  BRINDLOW_TRY(statement->bind_all(cutoff, RETENTION_BATCH_ROWS));
  // A second connection, opened when the first old row turns up, so a run that finds none opens no
  // writer. The statement is declared after its connection and is therefore destroyed before it.
  std::optional<sqlite::Connection> writer;
  std::optional<sqlite::Statement> remove;
  std::size_t deleted = 0;
  // Each round runs the same query again, and the deleted rows make room for the next oldest. With
  // 600 old rows the rounds take 256, 256 and 88, and the short one ends the loop.
  for (;;) {
    std::vector<std::pair<std::int64_t, std::string>> old_entries;
    statement->reset();
    for (;;) {
      auto has_row = statement->step();
      if (has_row.is_err()) return std::move(has_row).take_error();
      if (!*has_row) break;
      auto id = statement->get_int64(0);
      if (id.is_err()) return std::move(id).take_error();
      auto name = statement->get_text(1);
      if (name.is_err()) return std::move(name).take_error();
      old_entries.emplace_back(*id, std::move(*name));
    }
    // Ends the read before the deletes begin. An unfinished SELECT keeps its read lock, which
    // could hold up the other connection's writes.
    statement->reset();
    if (old_entries.empty()) break;
    if (!writer) {
      auto opened = open_connection();
      if (opened.is_err()) return std::move(opened).take_error();
      writer.emplace(std::move(*opened));
      auto prepared = writer->prepare("DELETE FROM transcription_history WHERE id = ?1");
      if (prepared.is_err()) return std::move(prepared).take_error();
      remove.emplace(std::move(*prepared));
    }
    std::int64_t removed_rows = 0;
    for (const auto& [id, file_name] : old_entries) {
      remove->reset();
      // The row goes first and the file second: stopping in between leaves a file without a row
      // rather than a row that names a missing recording.
      BRINDLOW_TRY(remove->bind(1, id));
      BRINDLOW_TRY(remove->run());
      // Stays at 0 for a row that another clean-up deleted first; the sum is what the end of the
      // loop uses to see whether this round got anywhere.
      removed_rows += writer->changes();
      ++deleted;
      const auto path = contained_recording_path(file_name);
      if (!path) continue;
      std::error_code ec;
      // Asks about the link itself and not its target, so a link whose target is gone still counts
      // as present and is removed.
      if (!std::filesystem::exists(std::filesystem::symlink_status(*path, ec))) continue;
      // A false result without an error code means the file vanished in the meantime, which needs
      // no message. A real failure is logged and the loop goes on, as the row is already deleted.
      if (std::filesystem::remove(*path, ec)) {
        LOG.debug("Deleted old WAV file: {}", file_name);
      } else if (ec) {
        LOG.error("Failed to delete WAV file {}: {}", file_name, os_error_text(ec));
      }
    }
    // A full batch may have more behind it; one that removed nothing (a
    // concurrent clean-up took them) would only find the same rows again.
    if (old_entries.size() < static_cast<std::size_t>(RETENTION_BATCH_ROWS) || removed_rows == 0) break;
  }
  if (deleted > 0) LOG.debug("Cleaned up {} old history entries based on retention period", deleted);
  return ok();
}

// Describes the entry for the front end's catalogue. The list is kept by hand beside json_record,
// so a field added there has to be added here with the same name; the fields that are optional
// there are nullable here.
const catalogue::NamedType& history_entry_type() {
  static const catalogue::NamedType TYPE{
      "HistoryEntry", "", {"src/stores/history.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("HistoryEntry", {
            {"id", catalogue::primitive(catalogue::PrimitiveKind::I64)},
            {"file_name", catalogue::string_type()},
            {"timestamp", catalogue::primitive(catalogue::PrimitiveKind::I64)},
            {"saved", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"title", catalogue::string_type()},
            {"transcription_text", catalogue::string_type()},
            {"post_processed_text", catalogue::nullable(catalogue::string_type())},
            {"post_process_prompt", catalogue::nullable(catalogue::string_type())},
            {"post_process_action_key", catalogue::nullable(catalogue::primitive(catalogue::PrimitiveKind::U8))},
            {"model_name", catalogue::nullable(catalogue::string_type())},
            {"confidence_payload",
             catalogue::nullable(catalogue::describe_reference(registry, speech::transcription_confidence_payload_type()))},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::stores
