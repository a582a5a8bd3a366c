#include "commands/application/folders.h"

#include "dictation/transcription_coordinator.h"
#include "common/log.h"
#include "audio/recording.h"
#include "windows/overlay.h"

namespace brindlow::commands::application {
namespace {

const logging::Logger LOG("brindlow_app_lib::commands");

// The opener gets the path itself rather than a display text of it, so a
// folder whose name is not UTF-8 still opens.
Result<void> open_folder(const std::filesystem::path& folder, const char* resolve_prefix, const char* open_prefix,
                         os::PathOpener& opener) {
  if (folder.empty()) return err(std::string(resolve_prefix) + NO_HOME_FOLDER);
  auto opened = opener.open_path(folder.string());
  if (opened.is_err()) return err(std::string(open_prefix) + opened.error());
  return ok();
}

}  // namespace

Result<void> open_recordings_folder(const AppPaths& paths, os::PathOpener& opener) {
  const auto folder = paths.data_dir.empty() ? paths.data_dir : paths.data_dir / "recordings";
  return open_folder(folder, "Failed to get app data directory: ", "Failed to open recordings folder: ", opener);
}

Result<void> open_log_dir(const AppPaths& paths, os::PathOpener& opener) {
  return open_folder(paths.log_dir, "Failed to get log directory: ", "Failed to open log directory: ", opener);
}

Result<void> open_app_data_dir(const AppPaths& paths, os::PathOpener& opener) {
  return open_folder(paths.data_dir, "Failed to get app data directory: ", "Failed to open app data directory: ",
                     opener);
}

Result<void> trigger_update_check(const shell::AppHandle& app, const brindlow::settings::AppSettings& current) {
  if (!current.update_checks_enabled) return ok();
  return app.emit("check-for-updates", nullptr);
}

bool toggle_pause(const shell::AppHandle& app, brindlow::audio::AudioRecordingManager& recorder) {
  if (!recorder.is_recording()) return false;
  const bool paused = recorder.toggle_pause();
  if (auto coordinator = app.try_state<dictation::TranscriptionCoordinator>()) {
    if (auto operation = coordinator->active_operation_id()) {
      const bool moved = coordinator->set_paused(app, *operation, paused);
      // The operation ended in between; the recorder's pause stands.
      if (!moved) LOG.warn("[toggle_pause] set_paused returned false — coordinator may be in an unexpected state");
    }
  }
  windows::overlay::emit_recording_paused(app, paused);
  return paused;
}

std::uint8_t file_filter_for(brindlow::settings::LogLevel level) {
  return static_cast<std::uint8_t>(5 - static_cast<int>(level));
}

void set_log_level(brindlow::settings::LogLevel level, const SettingsHooks& settings) {
  // The live filter changes first: a store that cannot be saved leaves the
  // running process at the level the user asked for.
  logging::FILE_LOG_LEVEL.store(file_filter_for(level), std::memory_order_relaxed);
  settings.update([level](brindlow::settings::AppSettings& s) { s.log_level = level; });
}

}  // namespace brindlow::commands::application
