#pragma once
// The cancel of a dictation: drop the per-recording shortcuts, end the
// coordinator's operation as cancelled, throw the recording away, stop the
// chunked session, undo the output mute and media pause this application
// applied, and return the tray and the overlay to idle. Safe to call when
// nothing is in progress: each step then finds nothing to do. Every step
// writes an info line ("[cancel] step ...") so a cancel can be followed.
//
// Never runs on the coordinator thread. Takes each lock on its own, in the
// order coordinator state, recorder, chunked session.
//
// Log target: "brindlow_app_lib::actions::cancel".
#include "shell/shell.h"

namespace brindlow::dictation {

void cancel_current_operation(const shell::AppHandle& app);

// The same cancel on the runtime (a thread of its own without one), returning
// at once: it waits on several managers' locks, the microphone's close, the
// sound server and the players, and neither the main thread (the tray, a
// second launch's --cancel) nor a shortcut handler may wait for those.
void cancel_current_operation_in_background(const shell::AppHandle& app);

}  // namespace brindlow::dictation
