#include "commands/application/commands.h"

#include "dictation/dictation_cancel.h"
#include "commands/application/folders.h"
#include "common/app_paths.h"
#include "commands/app_settings_hooks.h"
#include "command_kit/command_declaration.h"
#include "startup/startup_warmup.h"
#include "audio/recording.h"
#include "os/desktop_session.h"
#include "os/path_opener.h"
#include "os/power_supplies.h"
#include "insertion/input.h"
#include "shortcuts/startup.h"
#include "tray/tray_host.h"

namespace brindlow::commands::application {
namespace {

using brindlow::audio::AudioRecordingManager;

Result<std::string> folder_text(const std::filesystem::path& folder, const char* failure_prefix) {
  if (folder.empty()) return err(std::string(failure_prefix) + NO_HOME_FOLDER);
  return folder.string();
}

using FolderOpen = Result<void> (*)(const AppPaths&, os::PathOpener&);

// Opens one of the application's folders in the desktop's file browser.
command_kit::CommandDeclaration open_folder_command(std::string_view name, FolderOpen open) {
  return command_kit::declare(
      {.name = name},
      [open](const AppPaths& paths, std::shared_ptr<os::PathOpener> opener) { return open(paths, *opener); },
      command_kit::app_paths(), command_kit::state<os::PathOpener>("opener"));
}

Result<void> update_check(const shell::AppHandle& app) {
  auto hooks = commands::app_settings_hooks(app, commands::SettingsRead::WithoutWaiting);
  if (hooks.is_err()) return std::move(hooks).take_error();
  return trigger_update_check(app, hooks->read());
}

Result<void> log_level_change(const shell::AppHandle& app, brindlow::settings::LogLevel level) {
  auto hooks = commands::app_settings_hooks(app);
  if (hooks.is_err()) return std::move(hooks).take_error();
  set_log_level(level, *hooks);
  return ok();
}

// A battery of the system's own (a mouse's does not count), asked of the
// registered supplies, else of this machine's.
Result<bool> laptop(const shell::AppHandle& app) {
  auto supplies = app.try_state<os::PowerSupplies>();
  if (!supplies) supplies = os::make_system_power_supplies();
  return supplies->has_system_battery();
}

}  // namespace

std::vector<command_kit::CommandDeclaration> declarations() {
  using command_kit::app_handle;
  using command_kit::arg;
  using command_kit::declare;
  using command_kit::state;
  std::vector<command_kit::CommandDeclaration> c;
  c.push_back(declare({.name = "trigger_update_check", .after = "stop_native_keyboard_recording"}, update_check, app_handle()));
  // The cancel unregisters the dictation's shortcuts (a native one waits up
  // to a second for the native manager thread), closes the microphone and
  // waits for the sound server and the players: on the blocking pool, at
  // once, not behind a settings change on the ordered lane that may be
  // waiting on the keyring. The page's answer still comes once it is done.
  c.push_back(declare(
      {.name = "cancel_operation", .blocking_pool = true},
      [](const shell::AppHandle& app) { dictation::cancel_current_operation(app); }, app_handle()));
  c.push_back(declare(
      {.name = "toggle_pause"},
      [](const shell::AppHandle& app, std::shared_ptr<AudioRecordingManager> recorder) {
        return toggle_pause(app, *recorder);
      },
      app_handle(), state<AudioRecordingManager>("manager")));
  // A settings write: the keyring round trip stays off the main thread.
  c.push_back(declare({.name = "set_log_level", .after = "get_log_dir_path", .in_call_order = true}, log_level_change, app_handle(),
                      arg<brindlow::settings::LogLevel>("level", &brindlow::settings::log_level_type)));
  c.push_back(open_folder_command("open_recordings_folder", &open_recordings_folder));
  c.push_back(open_folder_command("open_log_dir", &open_log_dir));
  c.push_back(open_folder_command("open_app_data_dir", &open_app_data_dir));
  c.push_back(declare({.name = "is_laptop", .after = "clear_secure_auth_session",
                       .documentation = " Checks if this computer is a laptop by looking for a battery of its own\n"
                                        "\n"
                                        " Reads the power supplies the kernel lists in /sys/class/power_supply;\n"
                                        " a mouse's or keyboard's battery does not count.\n"
                                        " Returns true if a battery is detected (laptop), false otherwise "
                                        "(desktop)"},
                      laptop, app_handle()));
  // Insertion never needs a helper program here: the key synthesiser types
  // itself, so "auto" is the only tool there is to choose.
  c.push_back(
      declare({.name = "get_available_typing_tools", .after = "change_paste_method_setting"}, [] { return std::vector<std::string>{"auto"}; }));
  // Get started explains what a Wayland session keeps from working.
  c.push_back(declare(
      {.name = "is_wayland_session",
       .after = "stop_llama_server",
       .documentation = " Whether the desktop runs a Wayland session (XDG_SESSION_TYPE, else WAYLAND_DISPLAY),\n"
                        " as found at start: its programs see neither the global shortcut nor the pasted keys."},
      [](const shell::AppHandle& app) {
        auto session = app.try_state<os::DesktopSession>();
        return session ? session->wayland : os::is_wayland_session();
      },
      app_handle()));
  // There the person binds a shortcut of the desktop's own to this.
  c.push_back(declare(
      {.name = "get_toggle_transcription_command",
       .documentation = " The command line that starts or stops a dictation from outside the program: its launcher\n"
                        " by its absolute path, then --toggle-transcription."},
      [](const shell::AppHandle& app) {
        auto session = app.try_state<os::DesktopSession>();
        return session && !session->toggle_command.empty() ? session->toggle_command
                                                           : os::toggle_command_for("brindlow");
      },
      app_handle()));
  // The person picks a recording in the desktop's file chooser; the page
  // then imports the path as if typed. The dialog waits for the person, so
  // the call waits on the blocking pool, never on the main thread.
  c.push_back(declare(
      {.name = "choose_audio_file",
       .documentation = " Opens the desktop's file chooser for an audio file to import.\n"
                        " `title` is the dialog's title and `filterName` the name of its WAV filter, in the\n"
                        " page's language. Returns the chosen path, or null when the person cancels.",
       .blocking_pool = true},
      [](const shell::AppHandle& app, const std::string& title,
         const std::string& filter_name) -> Result<std::optional<std::string>> {
        return app->choose_file({title, filter_name, {"*.wav", "*.WAV"}});
      },
      app_handle(), arg<std::string>("title"), arg<std::string>("filterName")));
  c.push_back(declare(
      {.name = "get_app_dir_path", .after = "toggle_pause"},
      [](const AppPaths& paths) { return folder_text(paths.data_dir, "Failed to get app data directory: "); },
      command_kit::app_paths()));
  c.push_back(declare(
      {.name = "get_startup_warmup_status",
       .after = "get_default_settings",
       .result = command_kit::fallible_record<startup::startup_warmup_status_type>},
      [](std::shared_ptr<startup::StartupWarmupState> state) { return state->status(); },
      command_kit::state<startup::StartupWarmupState>("state")));
  c.push_back(declare(
      {.name = "get_log_dir_path"},
      [](const AppPaths& paths) { return folder_text(paths.log_dir, "Failed to get log directory: "); },
      command_kit::app_paths()));
  c.push_back(declare({.name = "check_apple_intelligence_available", .after = "store_secure_auth_token",
                       .documentation = " Check if Apple Intelligence is available on this device.\n"
                                        " Called by the frontend when the user selects Apple Intelligence provider."},
                      [] { return false; }));
  c.push_back(declare(
      {.name = "initialize_input_simulator"},
      [](const shell::AppHandle& app) { return insertion::commands::initialize_input_simulator(app); }, app_handle()));
  // Reads and may create the settings, and waits up to the native start's
  // bound for the native backend: on the lane the binding changes take, so
  // a change called after it finds the backends it set up.
  c.push_back(declare({.name = "initialize_shortcuts",
                       .documentation = " Initialize keyboard shortcuts.\n"
                                        " Call it again once the desktop lets the program capture keys (the X display is\n"
                                        " reachable and offers the RECORD and XTEST extensions).\n"
                                        " This is idempotent - calling it multiple times is safe.",
                       .in_call_order = true},
                      [](const shell::AppHandle& app) { return shortcuts::initialize_shortcuts(app); }, app_handle()));
  // Without a status-bar icon a hidden window could not be found again, so
  // a close quits: the page says so once.
  c.push_back(declare(
      {.name = "get_main_window_close_quits",
       .after = "choose_audio_file",
       .documentation = " Whether closing the main window quits the program: true where no status-bar icon is\n"
                        " shown (the setting is off, --no-tray was given, or no status-bar host draws it).\n"
                        " The event \"main-window-close-quits-changed\" carries the new answer when a host\n"
                        " comes or goes or the setting changes."},
      [](const shell::AppHandle& app) { return tray::main_window_close_quits(app); }, app_handle()));
  return c;
}

}  // namespace brindlow::commands::application
