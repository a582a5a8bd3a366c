#pragma once
// The two commands that start or stop a dictation for a binding without its
// shortcut, as the front end's buttons and a second launch ask.
//
// Log target of the trigger's warning: "brindlow_app_lib::platform::signal_handle",
// the hand-over the signal and second-launch inputs share.
// Thread-safety: main thread, one call at a time, as the dispatcher serves
// them. The toggle reads the coordinator's state once under its lock and
// starts or stops without holding it.

#include <string>
#include <string_view>

#include "common/result.h"
#include "observability/runtime_observability.h"
#include "shell/shell.h"

namespace brindlow::commands::bindings {

inline constexpr const char* MISSING_BINDING_ID = "Missing binding id";
inline constexpr const char* COORDINATOR_MISSING = "Transcription coordinator not initialized";
// The hotkey text a front-end press carries where a shortcut carries its keys.
inline constexpr const char* UI_INPUT_SOURCE = "UI";

// "Idle", "PreparingMicrophone", ... "Error": a stage as the busy message names it.
std::string_view stage_display_name(observability::TranscriptionLifecycleState stage);

// Queues a toggle press of the trimmed binding for the coordinator; without
// one, only a warning. Error: MISSING_BINDING_ID for a blank id.
Result<void> trigger_transcription_binding(const shell::AppHandle& app, std::string_view binding_id);

// "starting" from a startable stage, whatever binding ran before;
// "stopping" when the binding's own operation is under way (stopped with
// the post-processing flag that binding's shortcut uses). Errors:
// MISSING_BINDING_ID; "No binding has the id '…'. The bindings are: …" (the
// ids of the stored bindings, sorted) for an id that names none, which
// would start a recording no shortcut of the person's stops;
// COORDINATOR_MISSING; "Pipeline busy in state " + the stage's name while
// another binding's operation runs.
Result<std::string> toggle_transcription_binding(const shell::AppHandle& app, std::string_view binding_id);

}  // namespace brindlow::commands::bindings
