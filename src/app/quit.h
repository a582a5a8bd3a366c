#pragma once
// Quitting the application: what the tray's Quit, the page's quit request
// and the close of the main window without a status-bar icon all do. Kept
// apart from the launch sequencing and the main window, which both reach
// it, so that neither needs the other for it.
//
// Log target "brindlow_app_lib". Any thread; the exit itself runs on the
// main thread.

#include <chrono>

#include "shell/shell.h"

namespace brindlow::app {

// The longest a quit waits for a dictation: a person who quits from the
// window or the tray, or by Ctrl+C, can wait a while; a session manager
// (SIGTERM, SIGHUP) gives a program only a few seconds.
inline constexpr std::chrono::milliseconds QUIT_DRAIN_LIMIT{20000};
inline constexpr std::chrono::milliseconds SESSION_END_DRAIN_LIMIT{4000};

// Stops a recording as its shortcut would (the coordinator's quit), then
// exits at once when nothing is in flight; otherwise a start-up thread
// waits, polling with the registered `LaunchState`'s clock, until the
// dictations being finished have been kept (in the history, not pasted) or
// `limit` has passed, then exits on the main thread. A second call while
// the first waits does nothing.
void quit_once_the_dictation_is_kept(const shell::AppHandle& app, std::chrono::milliseconds limit = QUIT_DRAIN_LIMIT);

}  // namespace brindlow::app
