#include "lib/device_commands.h"

#include "actions/dictation_cancel.h"
#include "actions/transcription_coordinator.h"
#include "commands/audio_devices.h"
#include "commands/folders.h"
#include "commands/model_status.h"
#include "lib/settings_access.h"
#include "commands/settings/settings_file.h"
#include "lib/startup_warmup.h"
#include "managers/audio.h"
#include "managers/transcription.h"
#include "os/path_opener.h"
#include "os/power_supplies.h"
#include "platform/sounds.h"
#include "settings/mod.h"
#include "settings/persistence.h"

namespace brindlow::lib {
namespace {

using managers::TranscriptionManager;
using managers::audio::AudioRecordingManager;
using settings::AppSettings;
namespace audio_commands = commands::audio;
namespace transcription_commands = commands::transcription;

// The settings as this application holds them: the store when one is
// registered, else the access a test keeps in memory.
Result<commands::SettingsHooks> settings_hooks(const shell::AppHandle& app) {
  if (auto store = app.try_state<settings::SettingsStore>()) {
    return commands::SettingsHooks{
        [store] { return store->get_settings(); },
        [store](const std::function<void(AppSettings&)>& change) { store->update_settings(change); }};
  }
  auto access = app.try_state<SettingsAccess>();
  if (!access) return err(commands::settings_record::SETTINGS_STORE_MISSING_MESSAGE);
  return commands::SettingsHooks{[access] { return access->read(); },
                                 [access](const std::function<void(AppSettings&)>& change) {
                                   if (access->update) {
                                     access->update(change);
                                   } else {
                                     AppSettings record = access->read();
                                     change(record);
                                     access->write(record);
                                   }
                                 }};
}

// Everything the audio bodies reach, looked up for one call.
Result<audio_commands::AudioCommandContext> audio_context(const shell::AppHandle& app,
                                                          std::shared_ptr<AudioRecordingManager> recorder) {
  auto hooks = settings_hooks(app);
  if (hooks.is_err()) return std::move(hooks).take_error();
  audio_commands::AudioCommandContext ctx;
  ctx.recorder = std::move(recorder);
  ctx.host = app.try_state<os::AudioHost>();
  ctx.settings = std::move(hooks).value();
  ctx.operation_active = [app] {
    auto coordinator = app.try_state<actions::TranscriptionCoordinator>();
    return coordinator && coordinator->active_operation_id().has_value();
  };
  ctx.request_warmup = [app](std::string_view requester) { request_startup_warmup(app, requester); };
  return ctx;
}

template <class Body>
auto with_audio(const shell::AppHandle& app, std::shared_ptr<AudioRecordingManager> recorder, Body body)
    -> decltype(body(std::declval<const audio_commands::AudioCommandContext&>())) {
  auto ctx = audio_context(app, std::move(recorder));
  if (ctx.is_err()) return std::move(ctx).take_error();
  return body(*ctx);
}

// Payload arguments are declared before shared state, so a call that lacks
// one is refused for it whatever is registered.
auto recorder_state() { return state<AudioRecordingManager>("manager"); }
auto host_state() { return state<os::AudioHost>("host"); }

void add_folder_commands(std::vector<CommandEntry>& out, const AppPaths& paths) {
  out.push_back(command(
      "open_recordings_folder", CommandMode::Sync,
      [paths](std::shared_ptr<os::PathOpener> opener) { return commands::open_recordings_folder(paths, *opener); },
      state<os::PathOpener>("opener")));
  out.push_back(command(
      "open_log_dir", CommandMode::Sync,
      [paths](std::shared_ptr<os::PathOpener> opener) { return commands::open_log_dir(paths, *opener); },
      state<os::PathOpener>("opener")));
  out.push_back(command(
      "open_app_data_dir", CommandMode::Sync,
      [paths](std::shared_ptr<os::PathOpener> opener) { return commands::open_app_data_dir(paths, *opener); },
      state<os::PathOpener>("opener")));
}

void add_maintenance_commands(std::vector<CommandEntry>& out) {
  out.push_back(command(
      "trigger_update_check", CommandMode::Sync,
      [](const shell::AppHandle& app) -> Result<void> {
        auto hooks = settings_hooks(app);
        if (hooks.is_err()) return std::move(hooks).take_error();
        return commands::trigger_update_check(app, hooks->read());
      },
      app_handle()));
  out.push_back(command(
      "cancel_operation", CommandMode::Sync,
      [](const shell::AppHandle& app) { actions::cancel_current_operation(app); }, app_handle()));
  out.push_back(command(
      "toggle_pause", CommandMode::Sync,
      [](const shell::AppHandle& app, std::shared_ptr<AudioRecordingManager> recorder) {
        return commands::toggle_pause(app, *recorder);
      },
      app_handle(), recorder_state()));
  out.push_back(command(
      "set_log_level", CommandMode::Sync,
      [](const shell::AppHandle& app, settings::LogLevel level) -> Result<void> {
        auto hooks = settings_hooks(app);
        if (hooks.is_err()) return std::move(hooks).take_error();
        commands::set_log_level(level, *hooks);
        return ok();
      },
      app_handle(), arg<settings::LogLevel>("level")));
}

// The mode and device setters open or close the microphone (a second or
// more on some sound servers) and write the settings through the keyring:
// off the main thread, in the order they were called.
void add_microphone_mode_commands(std::vector<CommandEntry>& out) {
  out.push_back(in_call_order(command(
      "update_microphone_mode", CommandMode::Sync,
      [](const shell::AppHandle& app, bool always_on, std::shared_ptr<AudioRecordingManager> recorder) {
        return with_audio(app, std::move(recorder), [&](const auto& ctx) {
          return audio_commands::update_microphone_mode(ctx, always_on);
        });
      },
      app_handle(), arg<bool>("alwaysOn"), recorder_state())));
  out.push_back(in_call_order(command(
      "change_recording_mode", CommandMode::Sync,
      [](const shell::AppHandle& app, settings::RecordingMode mode, std::shared_ptr<AudioRecordingManager> recorder) {
        return with_audio(app, std::move(recorder), [&](const auto& ctx) {
          return audio_commands::change_recording_mode(ctx, mode);
        });
      },
      app_handle(), arg<settings::RecordingMode>("mode"), recorder_state())));
  out.push_back(command(
      "get_microphone_mode", CommandMode::Sync,
      [](const shell::AppHandle& app) -> Result<bool> {
        return with_audio(app, nullptr, [](const auto& ctx) -> Result<bool> {
          return audio_commands::get_microphone_mode(ctx);
        });
      },
      app_handle()));
}

// The selection commands need the device list as well as the recorder.
template <Result<void> (*Set)(const audio_commands::AudioCommandContext&, const std::string&)>
CommandEntry microphone_setter(const char* name) {
  return in_call_order(command(
      name, CommandMode::Sync,
      [](const shell::AppHandle& app, const std::string& selector, std::shared_ptr<AudioRecordingManager> recorder,
         std::shared_ptr<os::AudioHost>) {
        return with_audio(app, std::move(recorder), [&](const auto& ctx) { return Set(ctx, selector); });
      },
      app_handle(), arg<std::string>("deviceName"), recorder_state(), host_state()));
}

template <std::string (*Get)(const audio_commands::AudioCommandContext&)>
CommandEntry microphone_getter(const char* name) {
  return command(
      name, CommandMode::Sync,
      [](const shell::AppHandle& app, std::shared_ptr<os::AudioHost>) -> Result<std::string> {
        return with_audio(app, nullptr, [](const auto& ctx) -> Result<std::string> { return Get(ctx); });
      },
      app_handle(), host_state());
}

void add_device_commands(std::vector<CommandEntry>& out) {
  out.push_back(command(
      "get_available_microphones", CommandMode::Sync,
      [](std::shared_ptr<os::AudioHost> host) { return audio_commands::get_available_microphones(*host); },
      host_state()));
  out.push_back(microphone_setter<audio_commands::set_selected_microphone>("set_selected_microphone"));
  out.push_back(microphone_getter<audio_commands::get_selected_microphone>("get_selected_microphone"));
  out.push_back(command(
      "get_available_output_devices", CommandMode::Sync,
      [](std::shared_ptr<os::AudioHost> host) { return audio_commands::get_available_output_devices(*host); },
      host_state()));
  out.push_back(in_call_order(command(
      "set_selected_output_device", CommandMode::Sync,
      [](const shell::AppHandle& app, const std::string& selector, std::shared_ptr<os::AudioHost>) {
        return with_audio(app, nullptr, [&](const auto& ctx) {
          return audio_commands::set_selected_output_device(ctx, selector);
        });
      },
      app_handle(), arg<std::string>("deviceName"), host_state())));
  out.push_back(command(
      "get_selected_output_device", CommandMode::Sync,
      [](const shell::AppHandle& app) -> Result<std::string> {
        return with_audio(app, nullptr, [](const auto& ctx) -> Result<std::string> {
          return audio_commands::get_selected_output_device(ctx);
        });
      },
      app_handle()));
  out.push_back(microphone_setter<audio_commands::set_clamshell_microphone>("set_clamshell_microphone"));
  out.push_back(microphone_getter<audio_commands::get_clamshell_microphone>("get_clamshell_microphone"));
}

void add_recorder_commands(std::vector<CommandEntry>& out) {
  out.push_back(command(
      "play_test_sound", CommandMode::Async,
      [](const std::string& sound_type, std::shared_ptr<platform::AudioFeedback> feedback) {
        feedback->play_test_sound(sound_type);
      },
      arg<std::string>("soundType"), state<platform::AudioFeedback>("feedback")));
  out.push_back(command(
      "check_custom_sounds", CommandMode::Sync,
      [](std::shared_ptr<platform::AudioFeedback> feedback) {
        const platform::CustomSounds found = feedback->check_custom_sounds();
        return audio_commands::CustomSounds{found.start, found.stop};
      },
      state<platform::AudioFeedback>("feedback")));
  out.push_back(command(
      "is_recording", CommandMode::Sync,
      [](std::shared_ptr<AudioRecordingManager> recorder) { return recorder->is_recording(); }, recorder_state()));
  out.push_back(command(
      "start_microphone_level_test", CommandMode::Sync,
      [](const shell::AppHandle& app, std::shared_ptr<AudioRecordingManager> recorder) {
        return with_audio(app, std::move(recorder), [](const auto& ctx) {
          return audio_commands::start_microphone_level_test(ctx);
        });
      },
      app_handle(), recorder_state()));
  out.push_back(command(
      "stop_microphone_level_test", CommandMode::Sync,
      [](const shell::AppHandle& app, std::shared_ptr<AudioRecordingManager> recorder) -> Result<void> {
        return with_audio(app, std::move(recorder), [](const auto& ctx) -> Result<void> {
          audio_commands::stop_microphone_level_test(ctx);
          return ok();
        });
      },
      app_handle(), recorder_state()));
  out.push_back(command(
      "probe_microphone_access", CommandMode::Sync,
      [](std::shared_ptr<os::AudioHost> host) { return audio_commands::probe_microphone_access(host); },
      host_state()));
  out.push_back(command(
      "is_laptop", CommandMode::Sync,
      [](const shell::AppHandle& app) {
        auto supplies = app.try_state<os::PowerSupplies>();
        if (!supplies) supplies = os::make_system_power_supplies();
        return audio_commands::is_laptop(*supplies);
      },
      app_handle()));
}

void add_model_status_commands(std::vector<CommandEntry>& out) {
  out.push_back(command(
      "set_model_unload_timeout", CommandMode::Sync,
      [](const shell::AppHandle& app, settings::ModelUnloadTimeout timeout) -> Result<void> {
        auto hooks = settings_hooks(app);
        if (hooks.is_err()) return std::move(hooks).take_error();
        // Only the setting: the idle watcher reads it at its next check.
        hooks->update([timeout](AppSettings& s) { s.model_unload_timeout = timeout; });
        return ok();
      },
      app_handle(), arg<settings::ModelUnloadTimeout>("timeout")));
  out.push_back(command(
      "get_model_load_status", CommandMode::Sync,
      [](std::shared_ptr<TranscriptionManager> manager) {
        return transcription_commands::get_model_load_status(*manager);
      },
      state<TranscriptionManager>("transcription_manager")));
  out.push_back(command(
      "unload_model_manually", CommandMode::Sync,
      [](std::shared_ptr<TranscriptionManager> manager) { manager->unload_model(); },
      state<TranscriptionManager>("transcription_manager")));
}

}  // namespace

std::vector<CommandEntry> device_commands(const AppPaths& paths) {
  std::vector<CommandEntry> out;
  add_folder_commands(out, paths);
  add_maintenance_commands(out);
  add_microphone_mode_commands(out);
  add_device_commands(out);
  add_recorder_commands(out);
  add_model_status_commands(out);
  return out;
}

}  // namespace brindlow::lib
