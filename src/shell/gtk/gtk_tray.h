#pragma once
// The status-bar icon of the desktop shell, over Ayatana AppIndicator: a
// StatusNotifierItem on the session bus with its menu exported over
// dbusmenu (or the desktop's legacy tray where no item watcher runs).

#include <functional>
#include <memory>

#include "common/result.h"
#include "shell/tray_icon.h"

namespace brindlow::shell::gtk {

// Main thread; GTK must be initialised.
Result<std::shared_ptr<TrayIcon>> make_indicator_tray_icon(const TrayIconOptions& options);

// Follows the status-bar hosts' watcher on the session bus: `on_change`
// gets whether one runs now (asked at once, on this thread), then each of
// its comings and goings on the main loop. The watch lasts while the
// returned handle does. Without a session bus the answer is false.
std::shared_ptr<void> watch_status_notifier_host(std::function<void(bool present)> on_change);

}  // namespace brindlow::shell::gtk
