#pragma once
// Quitting the application: what the tray's Quit, the page's quit request
// and the close of the main window without a status-bar icon all do. Kept
// apart from the launch sequencing and the main window, which both reach
// it, so that neither needs the other for it.
//
// Log target "brindlow_app_lib". Any thread; the exit itself runs on the
// main thread.

#include "shell/shell.h"

namespace brindlow::lib {

// Exits at once when nothing is in flight; otherwise a start-up thread
// waits, polling with the registered `LaunchState`'s clock, until the
// dictation being finished has been pasted and saved (at most 20 s), then
// exits on the main thread.
void quit_once_the_dictation_is_kept(const shell::AppHandle& app);

}  // namespace brindlow::lib
