#pragma once
// The one place where a press or a release of a registered shortcut becomes
// an effect. Both keyboard backends call it: the native manager thread and
// the global-shortcut facility's event thread. It routes by binding id:
// dictation bindings to the transcription coordinator, cancel / pause /
// action keys to the running dictation, two bindings to the history, every
// other id to its entry in ACTION_MAP.
//
// The cancel shortcut needs a confirming second press within
// CANCEL_CONFIRMATION_WINDOW; the instant of a first press is CANCEL_PENDING,
// kept in ShortcutHandlerState (process-wide, since the backend can change
// while the application runs).
//
// Log target: "brindlow_app_lib::shortcut::handler".
// Thread-safety: may be called from any thread. No lock is held while it
// calls other parts; nothing it calls waits for the native manager thread.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "common/clock.h"
#include "shell/shell.h"
#include "shortcuts/held_bindings.h"

namespace brindlow::dictation::shortcut_handler {

inline constexpr std::chrono::milliseconds CANCEL_CONFIRMATION_WINDOW{1500};

using shortcuts::LAUNCH_HIDDEN_BINDING_IDS;

struct ShortcutHandlerState {
  std::mutex mutex;
  std::optional<Clock::SteadyTime> CANCEL_PENDING;
};

// The registered state, registered fresh when missing.
ShortcutHandlerState& handler_state(const shell::AppHandle& app);

void handle_shortcut_event(const shell::AppHandle& app, const std::string& binding_id, const std::string& shortcut,
                           bool pressed);

// Forgets a first cancel press, so the next one opens a new window.
void reset_cancel_confirmation(const shell::AppHandle& app);

}  // namespace brindlow::dictation::shortcut_handler
