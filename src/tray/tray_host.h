#pragma once
// Whether a status-bar host is there to draw the tray icon. Without one the
// icon and its menu exist only on paper, and a hidden main window could
// come back only through a second launch, which a person does not know of.
//
// The desktop start registers it and keeps it current as hosts come and go;
// where it is not registered a built icon counts as shown.

#include <atomic>

namespace brindlow::tray {

struct TrayHostState {
  std::atomic<bool> present{false};
};

}  // namespace brindlow::tray
