#pragma once
// Collecting the runtime diagnostics snapshot from the running system: the
// settings, the observability rings, the coordinator, the recording and
// transcription managers, the application context, the voice profile and
// the speech-model sessions. It only reads and never fails: a source that
// is not registered gives its absent values.
//
// Thread-safety: any thread. Each source's lock is taken briefly and one at
// a time; the voice profile is asked while no other lock of the collection
// is held.

#include <vector>

#include "lib/invoke_handler.h"
#include "runtime/diagnostics_snapshot.h"
#include "shell/shell.h"

namespace brindlow::lib {

runtime::RuntimeDiagnostics collect_runtime_diagnostics(const shell::AppHandle& app);

// "get_runtime_diagnostics" and "get_adaptive_runtime_profile".
std::vector<CommandEntry> diagnostics_snapshot_commands();

}  // namespace brindlow::lib
