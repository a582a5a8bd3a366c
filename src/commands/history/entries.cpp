/*
 * Carries out the commands on history rows and their recordings, joining the SQLite table, the
 * recordings folder and the settings. Functions that change rows themselves open a connection, run
 * their statement and then announce the change, so listeners that reload on the event find the new
 * state. File names come from rows or from the front end, so they are checked against the
 * recordings folder before a file is read or removed. When entries are deleted, recordings go
 * before rows, and a recording that is refused or cannot be removed is logged while the row still
 * goes.
 */
#include "commands/history/entries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "common/log.h"
#include "common/os_error.h"
#include "common/read_all.h"
#include "common/sqlite/connection.h"
#include "settings/persistence.h"

namespace brindlow::commands::history {

// `settings` alone would name commands::settings here.
namespace settings = ::brindlow::settings;

namespace {

namespace fs = std::filesystem;

const logging::Logger LOG("brindlow_app_lib::managers::history");

// Named once because the same wording is used both for returned errors and for log lines.
constexpr const char* INVALID_COMPONENTS = "Recording file name contains invalid path components";
constexpr const char* ESCAPES_FOLDER = "Recording path escapes the recordings directory";
constexpr const char* NOT_REGULAR = "Recording path must be a regular file, not a symbolic link";

// Matches only at the very start: "file::memo.wav" is an import, "my file::memo.wav" is not. Such
// names are labels for imported audio and stand for no recording.
bool is_import_name(const std::string& file_name) { return file_name.rfind("file::", 0) == 0; }

// Missing is kept apart from Failed because callers log only Failed.
enum class Removal { Removed, Missing, Failed };

// Removes a recording (a link as a link); a missing file is no failure.
Removal remove_recording(const fs::path& path, std::error_code& ec) {
  if (!fs::exists(fs::symlink_status(path, ec))) {
    // Looking up a missing path can leave an error code behind; it is cleared so that the caller
    // does not take it for a failure.
    ec.clear();
    return Removal::Missing;
  }
  // A false result without an error means the file vanished between the look-up and the removal,
  // which counts as missing.
  if (fs::remove(path, ec)) return Removal::Removed;
  return ec ? Removal::Failed : Removal::Missing;
}

// COUNT(*) gives exactly one row even for an empty table, so the step is checked for an error
// only.
Result<std::int64_t> count_rows(const HistoryManager& history) {
  auto db = history.open_connection();
  if (db.is_err()) return std::move(db).take_error();
  auto statement = db->prepare("SELECT COUNT(*) FROM transcription_history");
  if (statement.is_err()) return std::move(statement).take_error();
  auto has_row = statement->step();
  if (has_row.is_err()) return std::move(has_row).take_error();
  return statement->get_int64(0);
}

// True when `inner` lies inside `outer` or is it, compared component by
// component (both canonical).
bool within(const fs::path& outer, const fs::path& inner) {
  // Whole components are compared because a text prefix would be wrong: "/data/rec" is a prefix of
  // "/data/rec2/a.wav", yet "rec" and "rec2" differ and the answer is false. If the inner path
  // ends first, it lies above the folder and the answer is also false.
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace

void announce_history_updated(const shell::AppHandle& app) {
  // Without an application handle there is nobody to tell, so the call does nothing.
  if (!app) return;
  auto emitted = app.emit(HISTORY_UPDATED_EVENT, nullptr);
  if (emitted.is_err()) LOG.error("Failed to emit history-updated event: {}", emitted.error());
}

Result<void> toggle_history_entry_saved(const shell::AppHandle& app, const HistoryManager& history, std::int64_t id) {
  auto db = history.open_connection();
  if (db.is_err()) return std::move(db).take_error();
  // Read and write in one statement: a separate read would let two toggles
  // at the same moment both write the same value and lose one.
  auto statement = db->prepare("UPDATE transcription_history SET saved = NOT saved WHERE id = ?1 RETURNING saved");
  if (statement.is_err()) return std::move(statement).take_error();
  BRINDLOW_TRY(statement->bind_all(id));
  auto has_row = statement->step();
  if (has_row.is_err()) return std::move(has_row).take_error();
  // RETURNING yields a row only for an updated entry, so no row means the id is unknown.
  if (!*has_row) return err(sqlite::NO_ROWS_MESSAGE);
  auto saved = statement->get_bool(0);
  if (saved.is_err()) return std::move(saved).take_error();
  // The statement still stands on its returned row here. SQLite commits a write outside a
  // transaction when its statement finishes, so this must come before the event.
  BRINDLOW_TRY(statement->run());
  LOG.debug("Toggled saved status for entry {}: {}", id, *saved);
  announce_history_updated(app);
  return ok();
}

Result<void> delete_history_entry(const shell::AppHandle& app, const HistoryManager& history, std::int64_t id) {
  auto entry = history.get_entry_by_id(id);
  if (entry.is_err()) return std::move(entry).take_error();
  // An unknown id or an empty file name skips the file part. The DELETE below then matches at most
  // the row, and matching none is still a success.
  if (*entry && !(*entry)->file_name.empty()) {
    const std::string& name = (*entry)->file_name;
    auto checked = history.get_audio_file_path(name);
    if (checked.is_err()) {
      LOG.error("Refusing to delete recording for invalid file path '{}': {}", name, checked.error());
    } else if (auto path = history.contained_recording_path(name); !path) {
      // The name passed the first check, but no path inside the folder came of it. The file is
      // left alone and the row is deleted all the same.
      LOG.error("Refusing to delete recording for invalid file path '{}': {}", name, ESCAPES_FOLDER);
    } else {
      std::error_code ec;
      if (remove_recording(*path, ec) == Removal::Failed) {
        LOG.error("Failed to delete audio file {}: {}", name, os_error_text(ec));
      }
    }
  }
  auto db = history.open_connection();
  if (db.is_err()) return std::move(db).take_error();
  auto deleted = db->execute("DELETE FROM transcription_history WHERE id = ?1", id);
  if (deleted.is_err()) return std::move(deleted).take_error();
  LOG.debug("Deleted history entry with id: {}", id);
  announce_history_updated(app);
  return ok();
}

Result<void> clear_all_history(const shell::AppHandle& app, const HistoryManager& history) {
  auto db = history.open_connection();
  if (db.is_err()) return std::move(db).take_error();
  // All rows are read into memory first, so no SELECT is open on this connection while files are
  // removed and the table is emptied.
  std::vector<std::pair<std::int64_t, std::string>> rows;
  {
    auto statement = db->prepare("SELECT id, file_name FROM transcription_history");
    if (statement.is_err()) return std::move(statement).take_error();
    for (;;) {
      auto has_row = statement->step();
      if (has_row.is_err()) return std::move(has_row).take_error();
      if (!*has_row) break;
      auto row_id = statement->get_int64(0);
      if (row_id.is_err()) return std::move(row_id).take_error();
      auto name = statement->get_text(1);
      if (name.is_err()) return std::move(name).take_error();
      rows.emplace_back(*row_id, std::move(*name));
    }
  }
  for (const auto& [row_id, name] : rows) {
    // Rows without a recording are passed over quietly; they are normal and deserve no error line.
    if (name.empty() || is_import_name(name)) continue;
    if (!stores::is_plain_relative_name(name)) {
      LOG.error("Refusing to delete file with invalid name '{}': {}", name, INVALID_COMPONENTS);
      // Skips this file only. One bad name must not keep the other recordings or the rows from
      // being cleared.
      continue;
    }
    auto path = history.contained_recording_path(name);
    if (!path) {
      LOG.error("Refusing to delete file with invalid name '{}': {}", name, ESCAPES_FOLDER);
      continue;
    }
    std::error_code ec;
    if (remove_recording(*path, ec) == Removal::Failed) LOG.error("Failed to delete WAV file {}: {}", name, os_error_text(ec));
  }
  // Has no WHERE clause, so it also removes the rows whose recordings were refused or could not be
  // deleted above.
  auto deleted = db->execute("DELETE FROM transcription_history");
  if (deleted.is_err()) return std::move(deleted).take_error();
  LOG.info("Cleared all history ({} entries)", *deleted);
  announce_history_updated(app);
  return ok();
}

Result<std::vector<std::uint8_t>> read_recording_audio(const HistoryManager& history, const std::string& file_name) {
  if (file_name.empty()) return err("Recording file name cannot be empty");
  // The name's form is checked before the disk is touched, so a malformed name gets this error
  // whether or not such a file exists.
  if (!stores::is_plain_relative_name(file_name)) return err(INVALID_COMPONENTS);
  const fs::path joined = history.recordings_dir() / file_name;
  std::error_code ec;
  // Both paths are made canonical, because comparing them only makes sense once links and dots are
  // resolved on both sides. A missing file already fails here with the system's text.
  const fs::path folder = fs::canonical(history.recordings_dir(), ec);
  if (ec) return err(os_error_text(ec));
  const fs::path resolved = fs::canonical(joined, ec);
  if (ec) return err(os_error_text(ec));
  if (!within(folder, resolved)) return err(ESCAPES_FOLDER);
  // Looks at the unresolved path without following a link. A link whose target lies inside the
  // folder passes the test above and is turned down here.
  const fs::file_status status = fs::symlink_status(joined, ec);
  if (ec) return err(os_error_text(ec));
  if (!fs::is_regular_file(status)) return err(NOT_REGULAR);

  // Without blocking and checked again on the descriptor: a FIFO swapped in
  // after the checks above must not hang the worker.
  const int fd = ::open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return err(os_error_text(errno));
  // Closes the descriptor on every way out from here on, including the error returns and an
  // exception while the bytes grow.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return err(os_error_text(errno));
  if (!S_ISREG(info.st_mode)) return err(NOT_REGULAR);
  std::vector<std::uint8_t> bytes;
  // The size is only a hint that saves reallocations; the bytes returned are those actually read.
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  const int failed = read_chunks(fd, [&](std::string_view chunk) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    return true;
  });
  if (failed != 0) return err(os_error_text(failed));
  return bytes;
}

std::string recording_bytes_json(std::span<const std::uint8_t> bytes) {
  // Holds each byte value as text with its comma. The longest, "255,", fills the four characters
  // exactly, so there is no room for a terminator and the length is kept beside it.
  struct Texts {
    char text[256][4];
    std::uint8_t length[256];
    Texts() {
      for (int v = 0; v < 256; ++v) {
        auto written = fmt::format_to_n(text[v], 4, "{},", v);
        length[v] = static_cast<std::uint8_t>(written.size);
      }
    }
  };
  // Built on the first call and shared afterwards; C++ makes this initialisation safe when several
  // threads arrive together.
  static const Texts TEXTS;
  std::string out;
  // Room for the worst case: four characters per byte and two brackets. It also covers the fixed
  // four-byte copy, since the last one starts at 4n - 3 at most and ends within 4n + 2.
  out.resize(bytes.size() * 4 + 2);
  char* p = out.data();
  *p++ = '[';
  for (const std::uint8_t b : bytes) {
    // Each entry carries its comma; copying four bytes always is cheaper
    // than copying exactly, and the next entry overwrites the excess.
    std::memcpy(p, TEXTS.text[b], 4);
    p += TEXTS.length[b];
  }
  // Steps back so the bracket replaces the comma: bytes 82 and 73 give "[82,73," and then
  // "[82,73]". Empty input has no comma, and stepping back would overwrite the opening bracket.
  if (!bytes.empty()) --p;  // the last comma
  *p++ = ']';
  out.resize(static_cast<std::size_t>(p - out.data()));
  return out;
}

Result<settings::RecordingRetentionPeriod> parse_retention_period(const std::string& text) {
  using settings::RecordingRetentionPeriod;
  if (text == "days3") return RecordingRetentionPeriod::Days3;
  if (text == "weeks2") return RecordingRetentionPeriod::Weeks2;
  if (text == "months3") return RecordingRetentionPeriod::Months3;
  // Two spellings give one value, so "never" cannot be told from "preserve_limit" once stored.
  if (text == "preserve_limit" || text == "never") return RecordingRetentionPeriod::PreserveLimit;
  return err("Invalid retention period: " + text);
}

Result<void> update_recording_retention_period(const shell::AppHandle& app, const HistoryManager& history,
                                               const std::string& period) {
  auto parsed = parse_retention_period(period);
  if (parsed.is_err()) return std::move(parsed).take_error();
  // The clean-up uses the value from the record that update_settings returns, not the parsed text.
  // The setting is stored first, so a later database error is returned with the new period already
  // in place.
  const auto stored = settings::update_settings(app, [&](settings::AppSettings& record) {
                        record.recording_retention_period = *parsed;
                      }).recording_retention_period;
  auto before = count_rows(history);
  if (before.is_err()) return std::move(before).take_error();
  BRINDLOW_TRY(history.cleanup_by_time(settings::effective_retention(stored)));
  // Rows the clean-up removed would otherwise stay listed until the next
  // change; a count taken around it is enough to know whether any went.
  auto after = count_rows(history);
  // A failed second count only costs the event: the period is stored and the clean-up done, so the
  // command still succeeds.
  if (after.is_ok() && *after < *before) announce_history_updated(app);
  return ok();
}

Result<void> update_history_entry_text(const HistoryManager& history, std::int64_t id, const std::string& new_text) {
  // The edit replaces what the entry shows and Copy gives: its final text
  // when it has one (the transcript under it stays), else the transcript,
  // whose word confidences no longer fit. The model that heard it stays.
  auto entry = history.get_entry_by_id(id);
  if (entry.is_err()) return std::move(entry).take_error();
  // An unknown id is no error: nothing is written and the caller gets success.
  if (!*entry) return ok();
  const HistoryEntry& found = **entry;
  // Tests whether a final text is present, not whether it is blank. Without one the transcript is
  // replaced, and the empty optional drops its confidences.
  if (!found.post_processed_text) {
    return history.update_transcription_text(id, new_text, std::nullopt, found.model_name);
  }
  auto db = history.open_connection();
  if (db.is_err()) return std::move(db).take_error();
  // Touches the final text alone; the transcript and its confidences still belong together and are
  // kept.
  auto changed = db->execute("UPDATE transcription_history SET post_processed_text = ?1 WHERE id = ?2", new_text, id);
  if (changed.is_err()) return std::move(changed).take_error();
  // Written back as it was, which tells the pages the entry changed.
  return history.update_transcription_text(id, found.transcription_text, found.confidence_payload, found.model_name);
}

}  // namespace brindlow::commands::history
