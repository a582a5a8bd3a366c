/*
 * Stores each dictation as a row of a SQLite table, with its audio optionally kept as a WAV file,
 * and removes both once the retention period has passed. `create` prepares the recordings folder
 * and brings the schema up to date before it hands out a manager, so the other methods can count
 * on the table. A save writes the audio first, then the row, then clears expired rows and
 * announces the change. Database methods open their own connections instead of sharing one. The
 * stored file name is the only tie between a row and its audio, and names handed in or read back
 * are checked before they become paths.
 */
#include "managers/history.h"

#include "common/catalogue/catalogue.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "common/debug_text.h"
#include "common/logging/log.h"
#include "common/sqlite/connection.h"
#include "common/sqlite/schema_steps.h"
#include "common/wav.h"

namespace brindlow::managers {

namespace {

const logging::Logger LOG("brindlow_app_lib::managers::history");

// Written into the WAV header as it stands, with no resampling here: samples taken at another rate
// would play at the wrong speed. One second of audio is 16000 samples.
constexpr std::uint32_t RECORDING_SAMPLE_RATE_HZ = 16000;
// Saves within one second share a timestamp; past this many clashes the
// folder is in a state no user makes by dictating.
constexpr int MAX_NAME_ATTEMPTS = 1000;

// The column order is a contract with `read_entry`, which reads by position. A new column goes at
// the end here and gets the next index there. Callers append their own WHERE or ORDER BY, starting
// with a space.
constexpr const char* SELECT_COLUMNS =
    "SELECT id, file_name, timestamp, saved, title, transcription_text, post_processed_text, "
    "post_process_prompt, post_process_action_key, model_name, confidence_payload_json "
    "FROM transcription_history";

std::string quoted(const std::filesystem::path& path) { return debug_quoted(path.string()); }

// Gives texts such as "Permission denied (os error 13)".
std::string io_error_text(const std::error_code& ec) {
  return fmt::format("{} (os error {})", ec.message(), ec.value());
}

// Turns the statement's current row into an entry, so `step` must have just reported a row. The
// macro returns from this function at the first column that cannot be read, and a half-filled
// entry never gets out.
Result<HistoryEntry> read_entry(const sqlite::Statement& row) {
  HistoryEntry e;
#define BRINDLOW_READ(field, getter, index)        \
  {                                                \
    auto value = row.getter(index);                \
    if (value.is_err()) return std::move(value).take_error(); \
    field = std::move(*value);                     \
  }
  // The numbers are positions in SELECT_COLUMNS, counted from 0.
  BRINDLOW_READ(e.id, get_int64, 0)
  BRINDLOW_READ(e.file_name, get_text, 1)
  BRINDLOW_READ(e.timestamp, get_int64, 2)
  BRINDLOW_READ(e.saved, get_bool, 3)
  BRINDLOW_READ(e.title, get_text, 4)
  BRINDLOW_READ(e.transcription_text, get_text, 5)
  BRINDLOW_READ(e.post_processed_text, get_optional_text, 6)
  BRINDLOW_READ(e.post_process_prompt, get_optional_text, 7)
  std::optional<std::int64_t> action_key;
  // Read at full width and narrowed below only when it fits a byte. A stored 300 leaves the key
  // unset, where a bare cast would turn it into 44.
  BRINDLOW_READ(action_key, get_optional_int64, 8)
  BRINDLOW_READ(e.model_name, get_optional_text, 9)
  std::optional<std::string> payload;
  BRINDLOW_READ(payload, get_optional_text, 10)
#undef BRINDLOW_READ
  if (action_key && *action_key >= 0 && *action_key <= 255) e.post_process_action_key = static_cast<std::uint8_t>(*action_key);
  if (payload) e.confidence_payload = confidence_payload_from_json(*payload);
  return e;
}

// Steps the statement to its end, keeping the query's order. One unreadable row fails the whole
// call instead of returning a shorter list, and no rows at all give an empty vector.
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

// Gives the column text for a payload; "no payload" and "could not be written" both come out as
// nullopt.
std::optional<std::string> payload_text(const std::optional<TranscriptionConfidencePayload>& payload) {
  if (!payload) return std::nullopt;
  try {
    return to_compact_json(*payload);
  } catch (const std::exception&) {
    return std::nullopt;  // a payload that cannot be written is not worth losing the row for
  }
}

// Lets a file that the earlier SQL plug-in migrated continue with our steps:
// its migration n is our step n.
Result<void> convert_legacy_tracking(sqlite::Connection& db) {
  // Stays false when the lookup itself fails, so a file whose table list cannot be read is treated
  // as one without the earlier tracking.
  bool has_table = false;
  if (auto statement = db.prepare(
          "SELECT COUNT(*) > 0 FROM sqlite_master WHERE type='table' AND name='_sqlx_migrations'");
      statement.is_ok()) {
    if (auto row = statement->step(); row.is_ok() && *row) has_table = statement->get_bool(0).value_or(false);
  }
  if (!has_table) return ok();
  auto version = db.user_version();
  if (version.is_err()) return std::move(version).take_error();
  // A version above 0 means the schema steps already track this file. That makes the conversion a
  // one-time act even though the old table is left in place.
  if (*version > 0) return ok();
  // Failed migrations do not count, and COALESCE turns the NULL of an empty table into 0, which
  // the check below takes as nothing to convert.
  auto statement = db.prepare("SELECT COALESCE(MAX(version), 0) FROM _sqlx_migrations WHERE success = 1");
  if (statement.is_err()) return ok();
  auto row = statement->step();
  if (row.is_err() || !*row) return ok();
  auto legacy = statement->get_int32(0);
  if (legacy.is_err() || *legacy <= 0) return ok();
  LOG.info("Found version tracking of the earlier SQL plug-in at version {}; moving tracking to the schema-step runner",
           *legacy);
  // With migrations 1 to 4 recorded as successful the version becomes 4, and the step runner goes
  // on with step 5. A failure here is returned, unlike the failed reads of the old table above,
  // since running on from version 0 would repeat steps the file already has.
  BRINDLOW_TRY(db.set_user_version(*legacy));
  LOG.info("Migration tracking converted: user_version set to {}", *legacy);
  return ok();
}

// Indexed by `tm_mon`, which counts from 0. English whatever the system's locale.
const char* const MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                              "July",    "August",   "September", "October", "November", "December"};

}  // namespace

// A step's place in the list, counted from 1, is the schema version it leads to: a file at version
// 4 still lacks model_name and confidence_payload_json. New steps go at the end. Changing or
// reordering earlier ones would not reach files that have already run them, and would leave old
// and new files with different tables.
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
};

// Absent optional values are written as null rather than left out, so each entry has the same
// keys. Key names and nullability have to match the description in `history_entry_type`. The
// payload goes out as a nested object under `confidence_payload`, not as the text its column
// holds.
nlohmann::ordered_json to_json(const HistoryEntry& e) {
  auto optional = [](const auto& v) -> nlohmann::ordered_json {
    if (!v) return nullptr;
    return *v;
  };
  nlohmann::ordered_json j;
  j["id"] = e.id;
  j["file_name"] = e.file_name;
  j["timestamp"] = e.timestamp;
  j["saved"] = e.saved;
  j["title"] = e.title;
  j["transcription_text"] = e.transcription_text;
  j["post_processed_text"] = optional(e.post_processed_text);
  j["post_process_prompt"] = optional(e.post_process_prompt);
  j["post_process_action_key"] = optional(e.post_process_action_key);
  j["model_name"] = optional(e.model_name);
  j["confidence_payload"] = e.confidence_payload ? to_json(*e.confidence_payload) : nlohmann::ordered_json(nullptr);
  return j;
}

std::optional<std::tm> system_local_time(std::int64_t unix_seconds) {
  const auto t = static_cast<std::time_t>(unix_seconds);
  // Where `time_t` is narrower than 64 bits the cast can lose bits; comparing back catches that
  // instead of showing a wrong date.
  if (static_cast<std::int64_t>(t) != unix_seconds) return std::nullopt;
  std::tm tm{};
  // `localtime_r` returns null when the year does not fit its field. The caller then falls back to
  // a title with the plain number.
  if (!localtime_r(&t, &tm)) return std::nullopt;
  return tm;
}

// Builds the title from local time, using the caller's conversion when one is given and the
// system's zone otherwise. It has a result for any input: a time that cannot be converted or shown
// becomes "Recording 1700000000" with its own seconds.
std::string format_history_title(std::int64_t unix_seconds, const LocalTimeFn& to_local_time) {
  const auto tm = to_local_time ? to_local_time(unix_seconds) : system_local_time(unix_seconds);
  // A four-digit year is what the title format can show.
  if (!tm || tm->tm_mon < 0 || tm->tm_mon > 11 || tm->tm_year + 1900 < 0 || tm->tm_year + 1900 > 9999)
    return fmt::format("Recording {}", unix_seconds);
  // Maps the 24-hour clock to 12 hours: 0 and 12 both show as 12, and 13 shows as 1. Seven minutes
  // past midnight on 5 March 2024 gives "March  5, 2024 - 12:07AM", the day padded to two places.
  const int hour12 = tm->tm_hour % 12 == 0 ? 12 : tm->tm_hour % 12;
  return fmt::format("{} {:>2}, {:04} - {:>2}:{:02}{}", MONTHS[tm->tm_mon], tm->tm_mday, tm->tm_year + 1900, hour12,
                     tm->tm_min, tm->tm_hour < 12 ? "AM" : "PM");
}

// Judges the name by its text alone, without touching the disk. Refused are an empty name, an
// absolute one, any ".." part and a leading "."; "a/b.wav", "a//b.wav" and "a/./b.wav" pass. Dots
// inside a part, as in "a..b", are ordinary characters.
bool is_plain_relative_name(const std::string& file_name) {
  if (file_name.empty() || file_name.front() == '/') return false;
  std::size_t start = 0;
  bool first = true;
  // `<=` lets the empty part after a trailing slash be looked at too. The last part sets `end` to
  // the size, so `start` becomes size + 1 and the loop ends.
  while (start <= file_name.size()) {
    std::size_t end = file_name.find('/', start);
    if (end == std::string::npos) end = file_name.size();
    const std::string_view part(file_name.data() + start, end - start);
    if (part == "..") return false;
    if (part == "." && first) return false;
    // Empty parts do not count as the first one, so a "." is still refused when nothing but
    // slashes came before it.
    if (!part.empty()) first = false;
    start = end + 1;
  }
  return true;
}

// Both paths are built from the member `options_`, not from the parameter, which has been moved
// from by then. Members are initialised in the order of their declaration, so `options_` must stay
// declared before them.
HistoryManager::HistoryManager(HistoryManagerOptions options)
    : options_(std::move(options)),
      recordings_dir_(options_.data_dir / "recordings"),
      db_path_(options_.data_dir / "history.db") {
  // Saving and cleanup both use the clock without a null check, so it has to be set from here on.
  if (!options_.clock) options_.clock = Clock::real();
}

// Nothing is handed out until folder, database and schema are ready; any failure on the way
// returns an error and drops the manager.
Result<std::shared_ptr<HistoryManager>> HistoryManager::create(HistoryManagerOptions options) {
  // An empty folder would make both paths relative, and the files would land in whatever directory
  // the process was started from.
  if (options.data_dir.empty()) return err("Could not resolve the application data folder: no home folder");
  std::shared_ptr<HistoryManager> manager(new HistoryManager(std::move(options)));
  std::error_code ec;
  if (!std::filesystem::exists(manager->recordings_dir_, ec)) {
    std::filesystem::create_directories(manager->recordings_dir_, ec);
    if (ec) return err(io_error_text(ec));
    LOG.debug("Created recordings directory: {}", quoted(manager->recordings_dir_));
  }
  LOG.info("Initializing database at {}", quoted(manager->db_path_));
  auto db = manager->open_connection();
  if (db.is_err()) return std::move(db).take_error();
  // Has to come before the schema steps. A file from the earlier plug-in still has version 0, so
  // the steps would start from the first, and adding a column that already exists is an error in
  // SQLite.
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
  return manager;
}

// Opened afresh by the methods that need it, so no SQLite handle is shared between callers. The
// timeout lets a connection wait up to five seconds for another one's lock before it reports the
// database as busy.
Result<sqlite::Connection> HistoryManager::open_connection() const {
  return sqlite::Connection::open(db_path_, sqlite::OpenOptions{.busy_timeout_ms = 5000, .foreign_keys = true});
}

// Asked anew at each use, so a changed setting counts from the next save. Without a reader the
// defaults of HistorySettings apply.
HistorySettings HistoryManager::settings() const {
  return options_.read_settings ? options_.read_settings() : HistorySettings{};
}

// Called once the change is stored. A failed announcement is therefore only logged: reporting it
// as an error would suggest that the change itself was lost.
void HistoryManager::announce_change() const {
  if (!options_.emit_history_updated) return;
  auto emitted = options_.emit_history_updated();
  if (emitted.is_err()) LOG.error("Failed to emit history-updated event: {}", emitted.error());
}

Result<std::vector<HistoryEntry>> HistoryManager::get_history_entries() const {
  auto db = open_connection();
  if (db.is_err()) return std::move(db).take_error();
  auto statement = db->prepare(std::string(SELECT_COLUMNS) + " ORDER BY timestamp DESC");
  if (statement.is_err()) return std::move(statement).take_error();
  return read_entries(*statement);
}

Result<std::vector<HistoryEntry>> HistoryManager::get_history_entries_paginated(std::uint64_t limit,
                                                                                std::uint64_t offset) const {
  auto db = open_connection();
  if (db.is_err()) return std::move(db).take_error();
  auto statement = db->prepare(std::string(SELECT_COLUMNS) + " ORDER BY timestamp DESC LIMIT ?1 OFFSET ?2");
  if (statement.is_err()) return std::move(statement).take_error();
  // SQLite integers are signed; beyond i64 the page cannot hold more anyway.
  auto clamp = [](std::uint64_t v) { return static_cast<std::int64_t>(std::min<std::uint64_t>(v, INT64_MAX)); };
  BRINDLOW_TRY(statement->bind_all(clamp(limit), clamp(offset)));
  return read_entries(*statement);
}

// An unknown id is a success holding an empty optional; an error means that the database could not
// be read.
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

// Latest by timestamp, not by id. An empty history is a success holding an empty optional.
Result<std::optional<HistoryEntry>> HistoryManager::get_latest_entry() const {
  auto db = open_connection();
  if (db.is_err()) return std::move(db).take_error();
  auto statement = db->prepare(std::string(SELECT_COLUMNS) + " ORDER BY timestamp DESC LIMIT 1");
  if (statement.is_err()) return std::move(statement).take_error();
  auto has_row = statement->step();
  if (has_row.is_err()) return std::move(has_row).take_error();
  if (!*has_row) return std::optional<HistoryEntry>{};
  auto entry = read_entry(*statement);
  if (entry.is_err()) return std::move(entry).take_error();
  return std::optional<HistoryEntry>(std::move(*entry));
}

// Replaces text, confidence and model name together, since they describe one transcription run. A
// missing payload or model name overwrites the earlier one rather than keeping it. Title, audio
// name and post-processed columns stay as they were.
Result<void> HistoryManager::update_transcription_text(std::int64_t id, const std::string& text,
                                                       const std::optional<TranscriptionConfidencePayload>& confidence,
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

// Only builds the path; whether a file exists there is for the caller to find out. Rows saved
// without audio have an empty name and get the first error.
Result<std::filesystem::path> HistoryManager::get_audio_file_path(const std::string& file_name) const {
  if (file_name.empty()) return err("Recording file name cannot be empty");
  if (!is_plain_relative_name(file_name)) return err("Recording file name contains invalid path components");
  return recordings_dir_ / file_name;
}

// The stricter check, made before a file is deleted. Nullopt means "do not touch": the name is
// empty or not plain, a path could not be resolved, or the result lies outside the recordings
// folder.
std::optional<std::filesystem::path> HistoryManager::contained_recording_path(const std::string& file_name) const {
  if (file_name.empty() || !is_plain_relative_name(file_name)) return std::nullopt;
  std::error_code ec;
  const auto root = std::filesystem::weakly_canonical(recordings_dir_, ec);
  if (ec) return std::nullopt;
  // Resolving symbolic links catches a name whose folder leads out of the
  // recordings folder; the file itself may be a link and is removed as a link.
  const auto joined = recordings_dir_ / file_name;
  // Only the folder part is resolved, so the last name stays as written. If "sub" in the
  // recordings folder is a link to /tmp, "sub/a.wav" resolves to /tmp/a.wav and is refused below.
  const auto parent = std::filesystem::weakly_canonical(joined.parent_path(), ec);
  if (ec) return std::nullopt;
  const auto resolved = parent / joined.filename();
  // Compares whole path components, each one of the root having to match. A text prefix test would
  // take /data/recordings2/a.wav to be inside /data/recordings.
  auto r = root.begin();
  auto p = resolved.begin();
  for (; r != root.end(); ++r, ++p) {
    if (p == resolved.end() || *p != *r) return std::nullopt;
  }
  if (p == resolved.end()) return std::nullopt;  // the folder itself
  return resolved;
}

// Only inserts; cleanup and the announcement are left to `save_transcription`. The row starts with
// `saved` false, which leaves it open to removal by age.
Result<void> HistoryManager::save_to_database(const std::string& file_name, std::int64_t timestamp,
                                              const std::string& title, const std::string& transcription_text,
                                              const std::optional<std::string>& post_processed_text,
                                              const std::optional<std::string>& post_process_prompt,
                                              const std::optional<std::uint8_t>& post_process_action_key,
                                              const std::optional<std::string>& model_name,
                                              const std::optional<TranscriptionConfidencePayload>& confidence_payload) const {
  auto db = open_connection();
  if (db.is_err()) return std::move(db).take_error();
  auto inserted = db->execute(
      "INSERT INTO transcription_history (file_name, timestamp, saved, title, transcription_text, "
      "post_processed_text, post_process_prompt, post_process_action_key, model_name, confidence_payload_json) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
      file_name, timestamp, false, title, transcription_text, post_processed_text, post_process_prompt,
      post_process_action_key, model_name, payload_text(confidence_payload));
  if (inserted.is_err()) return std::move(inserted).take_error();
  LOG.debug("Saved transcription to database");
  return ok();
}

// Returns the bare file name, which is what the row stores. For timestamp 1700000000 it tries
// brindlow-1700000000.wav, then brindlow-1700000000-1.wav, and so on up to -999.
Result<std::string> HistoryManager::write_recording(std::int64_t timestamp, const std::vector<float>& samples) const {
  // The first name keeps the plain format; only a clash within the same
  // second gets a counter, so no stored row loses the file it names.
  for (int attempt = 0; attempt < MAX_NAME_ATTEMPTS; ++attempt) {
    const std::string name = attempt == 0 ? fmt::format("brindlow-{}.wav", timestamp)
                                          : fmt::format("brindlow-{}-{}.wav", timestamp, attempt);
    const auto path = recordings_dir_ / name;
    // Exclusive creation leaves the choice of a free name to the file system. Checking for the
    // file first and writing afterwards would leave a gap in which two saves could pick the same
    // name.
    auto written = wav::write_pcm16_file(path, samples, RECORDING_SAMPLE_RATE_HZ, wav::CreateMode::Exclusive);
    if (written.is_ok()) return name;
    std::error_code ec;
    // Tells a clash from a real failure: if nothing exists at the path, the name was not the
    // obstacle and another one would not help, so the write error is returned.
    if (!std::filesystem::exists(path, ec) || ec) return std::move(written).take_error();
  }
  return err(fmt::format("No free recording name for timestamp {}", timestamp));
}

Result<void> HistoryManager::save_transcription(const TranscriptionToSave& input) const {
  // One clock reading feeds the row's timestamp, the title and the file name, so the three cannot
  // disagree across a second's boundary.
  const std::int64_t timestamp =
      std::chrono::duration_cast<std::chrono::seconds>(options_.clock->system_now().time_since_epoch()).count();
  const std::string title = format_history_title(timestamp, options_.to_local_time);
  // Stays empty when recordings are switched off; the row is then stored without audio, and
  // cleanup later finds no path to delete for it.
  std::string file_name;
  if (settings().save_audio_recordings) {
    // The file comes before the row, so a failed write ends the save with no row naming audio that
    // was never stored.
    auto written = write_recording(timestamp, input.samples);
    if (written.is_err()) return std::move(written).take_error();
    file_name = std::move(*written);
  }
  auto saved = save_to_database(file_name, timestamp, title, input.transcription_text, input.post_processed_text,
                                input.post_process_prompt, input.post_process_action_key, input.model_name,
                                input.confidence_payload);
  if (saved.is_err()) {
    // No row refers to the new file now, and cleanup finds files only through rows, so it has to
    // be removed here. Its own failure is ignored in favour of the database error.
    if (!file_name.empty()) {
      std::error_code ec;
      std::filesystem::remove(recordings_dir_ / file_name, ec);
    }
    return saved;
  }
  // Runs before the announcement, so whoever reloads the list on that event sees the new row added
  // and the expired ones gone.
  BRINDLOW_TRY(cleanup_by_time(settings().recording_retention_period));
  announce_change();
  return ok();
}

// Collects the expired rows first, then deletes each row and its audio through a second
// connection. Rows marked as saved are left alone whatever their age.
Result<void> HistoryManager::cleanup_by_time(RecordingRetentionPeriod period) const {
  auto db = open_connection();
  if (db.is_err()) return std::move(db).take_error();
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(options_.clock->system_now().time_since_epoch()).count();
  // Rows strictly older than this go. With a retention of 86400 seconds and a present time of
  // 1000000 the cutoff is 913600: a row stamped 913599 is deleted, one stamped 913600 stays.
  const std::int64_t cutoff = now - static_cast<std::int64_t>(settings::retention_seconds(period));
  auto statement = db->prepare("SELECT id, file_name FROM transcription_history WHERE saved = 0 AND timestamp < ?1");
  if (statement.is_err()) return std::move(statement).take_error();
  BRINDLOW_TRY(statement->bind_all(cutoff));
  std::vector<std::pair<std::int64_t, std::string>> old_entries;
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
  // Ends the read before the second connection starts to write, so that no read lock of this
  // statement can hold up the deletes.
  statement->reset();
  if (old_entries.empty()) return ok();

  auto writer = open_connection();
  if (writer.is_err()) return std::move(writer).take_error();
  auto remove = writer->prepare("DELETE FROM transcription_history WHERE id = ?1");
  if (remove.is_err()) return std::move(remove).take_error();
  std::size_t deleted = 0;
  for (const auto& [id, file_name] : old_entries) {
    // SQLite refuses new bindings on a statement that has run and not been reset, so this must
    // precede the bind in each round.
    remove->reset();
    BRINDLOW_TRY(remove->bind(1, id));
    // The row goes before its file: if this fails, the audio is still there for the row that
    // remains. No transaction is opened here, so rows deleted in earlier rounds stay deleted.
    BRINDLOW_TRY(remove->run());
    ++deleted;
    const auto path = contained_recording_path(file_name);
    // The row is already gone; a name that fails the check only means that no file is touched.
    if (!path) continue;
    std::error_code ec;
    // `symlink_status` looks at the link itself, so a link whose target is missing still counts as
    // present and is removed.
    if (!std::filesystem::exists(std::filesystem::symlink_status(*path, ec))) continue;
    // False without an error code means the file vanished after the check, which is the wanted
    // outcome and goes unlogged. A real failure is logged and the loop carries on with the next
    // row.
    if (std::filesystem::remove(*path, ec)) {
      LOG.debug("Deleted old WAV file: {}", file_name);
    } else if (ec) {
      LOG.error("Failed to delete WAV file {}: {}", file_name, io_error_text(ec));
    }
  }
  LOG.debug("Cleaned up {} old history entries based on retention period", deleted);
  return ok();
}

// Describes the JSON that `to_json` writes, so the two have to change together: same names, same
// order, and `nullable` for the fields that can be null there. The description is built once, on
// the first call, and shared by reference afterwards. The payload's type is referred to through
// the registry instead of being spelled out here.
const catalogue::NamedType& history_entry_type() {
  static const catalogue::NamedType TYPE{
      "HistoryEntry", "", {"src/managers/history.h"}, [](catalogue::TypeRegistry& registry) {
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
             catalogue::nullable(catalogue::describe_reference(registry, transcription_confidence_payload_type()))},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::managers
