#pragma once
// The setup step: turns the assembled shell into the running application.
// The shell runs it once on the main thread when its loop is ready; an error
// is fatal ("Failed to setup app: " + the message).
//
// Order, as this build has it (later arrivals take their place in it):
//   1. "[startup] setup() — start"; the obsolete plaintext secret folder is
//      purged (a failure is logged, the start goes on).
//   2. The fast settings load, timed; the file log level from the record's
//      `log_level` (5 with --debug). The settings access and the audio host
//      are registered so that the warm-up and the commands reach them.
//   3. Shared state, in order: coordinator, chunking handle, worker cancel
//      flag, app context, vocabulary store, session glossary (+ clipboard
//      watcher), local model server, voice profile, speech-model diagnostics,
//      RuntimeObservabilityState, TranscriptionTelemetry, StartupWarmupState,
//      InsertionFacilities (when the environment has a clipboard).
//      Present here: the coordinator (with the dictation facilities and
//      its views for errors, insertion and model commands), app context,
//      vocabulary store, session glossary, voice profile and the last five.
//   4. `initialize_core_logic`: AudioRecordingManager, ModelManager,
//      TranscriptionManager (created, timed, not yet registered), then
//      HistoryManager, DictionaryManager, CorrectionTracker, the batch
//      registration of those six, NoteManager and MeetingManager (each
//      registered once made), the signal listener, the tray and login item,
//      the TOTAL line. Present here: the audio, model, transcription,
//      history, dictionary (also as its compiled snapshot source),
//      correction, note and meeting managers, the signal listener, the tray
//      icon and the login item.
//   5. The warm-up refresh "core-logic-initialized", the "(outer)" line, the
//      llama prefetch line, then the launch decision (lib/launch.h).
//
// Thread-safety: main thread only; runs once per process.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/app_paths.h"
#include "common/clock.h"
#include "common/result.h"
#include "lib/settings_access.h"
#include "lib/signal_listener.h"
#include "managers/audio.h"
#include "os/audio_host.h"
#include "os/system_audio.h"
#include "os/clipboard.h"
#include "os/key_synth.h"
#include "os/global_shortcuts.h"
#include "os/key_source.h"
#include "settings/persistence.h"
#include "shell/shell.h"

namespace brindlow::lib {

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
  SettingsAccess settings;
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
  std::shared_ptr<Clock> clock = Clock::real();
  std::string model_asset_base_url;  // empty: the build's
  // Whether the laptop lid is closed; empty: read from /proc.
  std::function<bool()> lid_closed;
  // The recorder's voice-activity detector; empty: the bundled model.
  managers::audio::DetectorFactory create_detector;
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
};

Result<void> setup_app(const shell::AppHandle& app, const SetupFlags& flags, const SetupEnvironment& env);

// The managers and signal input; called only by `setup_app`. Errors:
// "Failed to initialize recording manager: " (no audio host), "Failed to initialize model manager: ",
// "Failed to initialize transcription manager: ", "Failed to initialize history
// manager: ", "Failed to initialize note manager: ", "Failed to initialize
// meeting manager: ", each followed by the manager's message.
Result<void> initialize_core_logic(const shell::AppHandle& app, const SetupEnvironment& env);

// 5 with `debug`, else trace 5, debug 4, info 3, warn 2, error 1.
std::uint8_t file_log_level_for(settings::LogLevel level, bool debug);

}  // namespace brindlow::lib
