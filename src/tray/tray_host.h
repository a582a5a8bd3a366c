#pragma once
// Whether a status-bar host is there to draw the tray icon. Without one the
// icon and its menu exist only on paper, and a hidden main window could
// come back only through a second launch, which a person does not know of.
//
// The desktop start registers it and keeps it current as hosts come and go;
// where it is not registered a built icon counts as shown.
//
// Threads: every function here may be called from any thread.

#include <atomic>

#include "shell/shell.h"

namespace brindlow::tray {

struct TrayHostState {
  std::atomic<bool> present{false};
};

// Whether closing the shown main window quits the program: no status-bar
// icon is shown (the setting is off, --no-tray was given, no icon could be
// built, or no host draws it), so a hidden window could not be found again.
bool main_window_close_quits(const shell::AppHandle& app);

// Heard by the pages when that answer changes; the payload is the new one.
inline constexpr const char* CLOSE_QUITS_CHANGED_EVENT = "main-window-close-quits-changed";

// Tells the pages the answer when it differs from the one last worked out
// here. Called after anything it reads changes.
void announce_main_window_close_quits(const shell::AppHandle& app);

}  // namespace brindlow::tray
