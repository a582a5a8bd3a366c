#pragma once
// What the setup step is handed: the command-line flags and the facilities
// the managers are built over. Apart from the setup step so that the launch
// sequencing, which the setup step ends with, takes the same environment
// without reaching back into it.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "settings/settings_access.h"
#include "common/app_paths.h"
#include "common/clock.h"
#include "app/signal_listener.h"
#include "audio/recording.h"
#include "os/audio_host.h"
#include "os/clipboard.h"
#include "os/caret_text.h"
#include "os/focused_window.h"
#include "os/global_shortcuts.h"
#include "os/key_source.h"
#include "os/key_synth.h"
#include "os/system_audio.h"
#include "settings/persistence.h"

namespace brindlow::app {

// The three command-line values the setup step is given.
struct SetupFlags {
  bool start_hidden = false;
  bool no_tray = false;
  bool debug = false;
};

// The facilities the managers are built over; the assembly fills it for the
// product, tests fill it with fakes and a temporary folder.
struct SetupEnvironment {
  AppPaths paths;
  settings::SettingsAccess settings;
  // The persistent store behind `settings`, registered first so the
  // settings commands reach the same record; null in tests that keep
  // their settings in memory.
  std::shared_ptr<settings::SettingsStore> settings_store;
  std::shared_ptr<os::AudioHost> audio_host;
  std::string audio_host_error;  // why `audio_host` is empty
  // Output volume, mute and media players; sounds, mute and media pause
  // are not set up without it.
  std::shared_ptr<os::SystemAudio> system_audio;
  // Text insertion's clipboard and key synthesis; insertion is not set up
  // without a clipboard.
  std::shared_ptr<os::Clipboard> clipboard;
  os::KeySynthFactory key_synth_factory;
  // The window that has the focus, for the paste keys and the space
  // between two dictations; null: not known.
  std::shared_ptr<os::FocusedWindowSource> focused_windows;
  // What stands before the caret where the focused field tells; null: not
  // known.
  std::shared_ptr<os::CaretTextSource> caret_text;
  // A Wayland session (detected at start): paste leaves the text on the
  // clipboard and says so; Get started explains the desktop's own shortcut.
  bool wayland_session = false;
  std::shared_ptr<Clock> clock = Clock::real();
  std::string model_asset_base_url;  // empty: the build's
  // Whether the laptop lid is closed; empty: read from /proc.
  std::function<bool()> lid_closed;
  // The recorder's voice-activity detector; empty: the bundled model.
  audio::DetectorFactory create_detector;
  // Installs the SIGUSR1/SIGUSR2 listener; off in tests that share a process.
  bool listen_for_signals = true;
  // Told of each signal after it went to the coordinator; may be empty.
  SignalHook on_signal;
  // The program the login item starts; empty: the running executable.
  std::filesystem::path executable;
  // Starts each start-up thread (standby, shortcuts, launch timers); empty:
  // a detached thread. Tests that only look at the setup step drop them.
  std::function<void(std::function<void()>)> spawn_startup_thread;
  // The native keyboard backend's event source, made afresh for each start;
  // empty: only the global-shortcut facility serves.
  std::function<std::shared_ptr<os::KeySource>()> key_source_factory;
  // The shell's global-shortcut facility; null: no plug-in registration.
  std::shared_ptr<os::GlobalShortcuts> global_shortcuts;
  // Told the type name of every piece of shared state as it is registered.
  std::function<void(std::string_view)> on_registered;
  // Given the recorder's access to its slice of the settings, answers the
  // one it uses; empty: that one. Tests watch the learnt pauses go by.
  std::function<std::shared_ptr<audio::AudioSettingsAccess>(std::shared_ptr<audio::AudioSettingsAccess>)>
      wrap_audio_settings;
};

}  // namespace brindlow::app
