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
//      llama prefetch line, then the launch decision (app/launch.h).
//
// Thread-safety: main thread only; runs once per process.
#include <cstdint>

#include "common/result.h"
#include "app/setup_environment.h"
#include "settings/app_settings.h"
#include "shell/shell.h"

namespace brindlow::app {

Result<void> setup_app(const shell::AppHandle& app, const SetupFlags& flags, const SetupEnvironment& env);

// The managers and signal input; called only by `setup_app`. Errors:
// "Failed to initialize recording manager: " (no audio host), "Failed to initialize model manager: ",
// "Failed to initialize transcription manager: ", "Failed to initialize history
// manager: ", "Failed to initialize note manager: ", "Failed to initialize
// meeting manager: ", each followed by the manager's message.
Result<void> initialize_core_logic(const shell::AppHandle& app, const SetupEnvironment& env);

// 5 with `debug`, else trace 5, debug 4, info 3, warn 2, error 1.
std::uint8_t file_log_level_for(settings::LogLevel level, bool debug);

}  // namespace brindlow::app
