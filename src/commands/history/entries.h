#pragma once
// The bodies of the history entry commands: browse, keep, delete, clear,
// play a recording, choose the retention period, edit a transcript. Each
// works on the shared HistoryManager and opens its own connection; none
// holds a lock, so they may run on any worker at the same time as each
// other and as the save after a dictation (SQLite orders the writers).
//
// Errors are the database library's or the file system's text unless a
// function names its own. A recording file that cannot be removed is
// logged and never fails a command. Changes are announced with
// "history-updated" (null payload) through the application handle; a
// failed emit is logged and never turns a stored change into an error.
// Log target: "brindlow_app_lib::managers::history".

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "commands/history_events.h"
#include "common/result.h"
#include "stores/history.h"
#include "settings/recording.h"
#include "shell/shell.h"

namespace brindlow::commands::history {

using stores::HistoryEntry;
using stores::HistoryManager;

// Emits "history-updated"; a failure is logged, not returned.
void announce_history_updated(const shell::AppHandle& app);

// Flips the flag in one statement, so two toggles at the same moment both
// count. Error for an unknown id: "Query returned no rows".
Result<void> toggle_history_entry_saved(const shell::AppHandle& app, const HistoryManager& history, std::int64_t id);

// Removes the entry's recording (only a file inside the recordings folder),
// then the row; an unknown id succeeds.
Result<void> delete_history_entry(const shell::AppHandle& app, const HistoryManager& history, std::int64_t id);

// Removes every recording of the folder that a row names (imports have
// none), then every row, saved ones too.
Result<void> clear_all_history(const shell::AppHandle& app, const HistoryManager& history);

// The bytes of a recording inside the recordings folder. Errors: "Recording
// file name cannot be empty", "Recording file name contains invalid path
// components", "Recording path escapes the recordings directory",
// "Recording path must be a regular file, not a symbolic link", the file
// system's text.
Result<std::vector<std::uint8_t>> read_recording_audio(const HistoryManager& history, const std::string& file_name);

// The answer form of a recording: a compact JSON array of the byte values
// ("[82,73,...]"). A recording of minutes is megabytes, so it is written
// straight from a table of the 256 texts, without a JSON value per byte.
std::string recording_bytes_json(std::span<const std::uint8_t> bytes);

// "days3", "weeks2", "months3", "preserve_limit" or "never" (stored as
// preserve_limit); anything else: "Invalid retention period: {text}".
Result<brindlow::settings::RecordingRetentionPeriod> parse_retention_period(const std::string& text);

// Stores the period in the settings and applies it at once; announces the
// change when the clean-up removed entries, so the list does not show rows
// that are gone.
Result<void> update_recording_retention_period(const shell::AppHandle& app, const HistoryManager& history,
                                               const std::string& period);

// New transcript; clears the confidence payload and the model name.
Result<void> update_history_entry_text(const HistoryManager& history, std::int64_t id, const std::string& new_text);

}  // namespace brindlow::commands::history
