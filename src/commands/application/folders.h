#pragma once
// The folder and maintenance commands: open the recordings, log and data
// folders in the desktop's file browser, ask the front end for an update
// check, cancel the dictation, pause or resume the recording, and change
// the log file's level at run time.
//
// Folders come from AppPaths (data: $XDG_DATA_HOME/com.brindlow.desktop,
// logs: data/logs, recordings: data/recordings); none is created here, and
// an open of a folder that does not exist is the handler's to report.
//
// Log target: "brindlow_app_lib::commands".
// Thread-safety: main thread, one call at a time, as the dispatcher serves
// them; nothing is kept between calls.

#include <string>

#include "common/app_paths.h"
#include "common/result.h"
#include "commands/settings_hooks.h"
#include "os/path_opener.h"
#include "settings/logging.h"
#include "shell/shell.h"

namespace brindlow::audio {
class AudioRecordingManager;
}

namespace brindlow::commands::application {

inline constexpr const char* NO_HOME_FOLDER = "no home folder is known";

// Errors: "Failed to get app data directory: " + NO_HOME_FOLDER when the
// data folder is unknown; "Failed to open recordings folder: " + the
// opener's text.
Result<void> open_recordings_folder(const AppPaths& paths, os::PathOpener& opener);
// Errors: "Failed to get log directory: " / "Failed to open log directory: ".
Result<void> open_log_dir(const AppPaths& paths, os::PathOpener& opener);
// Errors: "Failed to get app data directory: " / "Failed to open app data
// directory: ".
Result<void> open_app_data_dir(const AppPaths& paths, os::PathOpener& opener);

// Emits "check-for-updates" (payload null) to every window unless update
// checks are switched off. Error: the emission's text.
Result<void> trigger_update_check(const shell::AppHandle& app, const brindlow::settings::AppSettings& current);

// Flips the pause of the recording in progress and moves the active
// operation between paused and recording; false, with nothing changed,
// when nothing records. Sends "recording-paused" while the overlay exists.
bool toggle_pause(const shell::AppHandle& app, brindlow::audio::AudioRecordingManager& recorder);

// The log file's live filter first, then the stored `log_level`.
void set_log_level(brindlow::settings::LogLevel level, const SettingsHooks& settings);
// The file filter byte for a level: trace 5, debug 4, info 3, warn 2, error 1.
std::uint8_t file_filter_for(brindlow::settings::LogLevel level);

}  // namespace brindlow::commands::application
