#pragma once
// What the keyboard-shortcut subsystem is built over: the settings calls,
// the native backend's key source, the shell's global-shortcut facility,
// the clock of the cancel window, and the few application steps it triggers
// (the main window, the recorder's pause). Registered once by start-up;
// tests register their own with fakes.
//
// Thread-safety: set before the first shortcut is registered and only read
// afterwards; the facilities themselves are thread-safe.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "common/clock.h"
#include "os/global_shortcuts.h"
#include "os/key_source.h"
#include "settings/app_settings.h"
#include "shell/shell.h"

namespace brindlow::shortcuts {

class NativeKeyboardState;

struct ShortcutFacilities {
  // Empty: the settings store registered with the application.
  std::function<settings::AppSettings()> read_settings;
  std::function<settings::AppSettings()> load_or_create_settings;
  std::function<void(const settings::AppSettings&)> write_settings;
  // Read, change and write as one step; empty: the registered store's
  // update, or read_settings and write_settings when those are given.
  std::function<settings::AppSettings(const std::function<void(settings::AppSettings&)>&)> update_settings;
  // A fresh key source for each start of the native backend; empty: the
  // native backend cannot start on this machine.
  std::function<std::shared_ptr<os::KeySource>()> key_source;
  // Null: the plug-in backend refuses every registration.
  std::shared_ptr<os::GlobalShortcuts> global_shortcuts;
  std::shared_ptr<Clock> clock = Clock::real();
  // How long a native start may take before the plug-in serves instead.
  std::chrono::milliseconds native_start_wait{2000};
  // The main window, for the history shortcut; empty: nothing is shown.
  std::function<void(const shell::AppHandle&)> show_main_window;
  // The recorder; empty: the registered AudioRecordingManager.
  std::function<bool()> is_recording;
  std::function<bool()> toggle_pause;  // true: paused now
  // Short work that must not run on the caller's thread; empty: the
  // application's asynchronous runtime, or a detached thread without one.
  std::function<void(std::function<void()>)> spawn_task;
  // What a press or a release of a registered binding does: the dictation's
  // shortcut handler, which sits above this folder and is handed in by the
  // composition. Empty: nothing.
  std::function<void(const shell::AppHandle&, const std::string& binding_id, const std::string& shortcut,
                     bool pressed)>
      on_event;
  // Forgets a first press of the cancel shortcut (the handler's); empty: nothing.
  std::function<void(const shell::AppHandle&)> forget_cancel_press;
};

// The registered facilities, or defaults (not registered) when none are.
std::shared_ptr<const ShortcutFacilities> shortcut_facilities(const shell::AppHandle& app);

// Hands a press or a release to the facilities' on_event.
void dispatch_shortcut_event(const shell::AppHandle& app, const std::string& binding_id, const std::string& shortcut,
                             bool pressed);
void forget_cancel_press(const shell::AppHandle& app);

settings::AppSettings read_settings(const shell::AppHandle& app);
settings::AppSettings load_or_create_settings(const shell::AppHandle& app);
void write_settings(const shell::AppHandle& app, const settings::AppSettings& settings);
// Changes only what `change` edits on the current record, so a write made by
// another thread meanwhile is kept; answers the written record.
settings::AppSettings update_settings(const shell::AppHandle& app,
                                      const std::function<void(settings::AppSettings&)>& change);
void spawn_task(const shell::AppHandle& app, std::function<void()> task);

// The native state when the native backend serves: the setting asks for it
// and its manager thread runs (a NativeKeyboardState is registered).
std::shared_ptr<NativeKeyboardState> serving_native_state(const shell::AppHandle& app,
                                                          const settings::AppSettings& settings);

}  // namespace brindlow::shortcuts
