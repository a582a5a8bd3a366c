#pragma once
// The status-bar icon of the desktop shell, over Ayatana AppIndicator: a
// StatusNotifierItem on the session bus with its menu exported over
// dbusmenu (or the desktop's legacy tray where no item watcher runs).

#include <memory>

#include "common/result.h"
#include "shell/tray_icon.h"

namespace brindlow::shell::gtk {

// Main thread; GTK must be initialised.
Result<std::shared_ptr<TrayIcon>> make_indicator_tray_icon(const TrayIconOptions& options);

}  // namespace brindlow::shell::gtk
