#pragma once
// Launch sequencing: the tray icon and login item at the end of the core
// initialisation, the choice between an interactive and a background-lean
// launch, the run events, the front end's readiness report, and the
// start-up threads (the 3 s fallback, the 20 s visible-launch watchdog, the
// 8 s lean clean-up, the microphone standby and the keyboard-shortcut
// start-up). An interactive launch makes its main window, hidden, on Ready.
//
// Every wait goes through the registered `LaunchState`'s clock. Log target
// "brindlow_app_lib". Threads are detached and hold their own handle.

#include <chrono>
#include <string>

#include "app/setup_environment.h"
#include "settings/app_settings.h"
#include "shell/shell.h"

namespace brindlow::app {

inline constexpr const char* INTERACTIVE_LAUNCH_REASON = "interactive-launch";
inline constexpr const char* BACKGROUND_LEAN_LAUNCH_REASON = "background-lean-launch";

struct LaunchInputs {
  bool start_hidden_option = false;   // H
  bool no_tray_option = false;        // N
  bool start_hidden_setting = false;  // P
  bool show_tray_icon_setting = false;  // S
  bool tray_icon_ready = false;       // R
};

struct LaunchDecision {
  bool background_lean = false;
  // "Ignoring persisted start_hidden during interactive launch; ..."
  bool ignores_persisted_start_hidden = false;
  // "Tray unavailable while launch requested hidden; ..."
  bool tray_unavailable_warning = false;
  bool operator==(const LaunchDecision&) const = default;
};

LaunchDecision decide_launch(const LaunchInputs& inputs);

// End of the core initialisation: the status-bar icon with its first menu
// (a failure is logged and leaves TRAY_ICON_READY false), its visibility,
// the menu refresh on "model-state-changed", and the login-item sync.
void initialize_tray_and_login_item(const shell::AppHandle& app, const SetupEnvironment& env);

// End of the setup step: hides the icon for --no-tray, decides the launch
// and starts what that launch needs.
void run_launch_decision(const shell::AppHandle& app, const SetupFlags& flags, const settings::AppSettings& loaded);

// The status-bar menu's item handler (main thread). What may wait on the
// keyring or on managers' locks (the cancel, the model unload) runs on the
// runtime, so the handler returns at once.
void handle_tray_menu_event(const shell::AppHandle& app, const std::string& item_id);
// Makes the login item match `autostart_enabled`; failures are logged.
void sync_autostart_state(const shell::AppHandle& app);

// The run-event handler.
void handle_run_event(const shell::AppHandle& app, shell::RunEvent event);
// The "desktop-ui-ready" listener; every report.
void on_desktop_ui_ready(const shell::AppHandle& app);

// After a dictation has ended (its text saved in the history or the
// overlay hidden), 2 s after the newest end: the heap's free pages go back
// to the system, on a start-up thread. Several ends less than 2 s apart
// make one give-back.
inline constexpr std::chrono::milliseconds HEAP_GIVE_BACK_DELAY{2000};
void give_back_free_heap_after_dictations(const shell::AppHandle& app);
// What that give-back does when no test stands in for it: the voice
// detector's session, the free heap, the recognition's library pages and the
// program's own code pages, each left while a dictation runs.
void give_back_idle_memory(const shell::AppHandle& app);

void schedule_microphone_standby(const shell::AppHandle& app, const std::string& reason);
void schedule_input_runtime_init(const shell::AppHandle& app, const std::string& reason);
void start_main_window_fallback(const shell::AppHandle& app);
void start_visible_launch_watchdog(const shell::AppHandle& app);

}  // namespace brindlow::app
