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

#include <memory>

#include "common/clock.h"
#include "diagnostics/diagnostics_snapshot.h"
#include "settings/app_settings.h"
#include "shell/shell.h"

namespace brindlow::diagnostics {

diagnostics::RuntimeDiagnostics collect_runtime_diagnostics(const shell::AppHandle& app);

// The registered settings, or the defaults when none are.
settings::AppSettings current_settings(const shell::AppHandle& app);
// The observability state's clock, or the real one when none is registered.
std::shared_ptr<Clock> clock_of(const shell::AppHandle& app);

}  // namespace brindlow::diagnostics
