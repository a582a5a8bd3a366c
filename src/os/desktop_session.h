#pragma once
// Which kind of graphical session the program runs in. Under a Wayland
// session an X11 key grab sees no keys pressed in Wayland programs and a
// synthetic key reaches only X11 programs, so global shortcuts and the
// automatic paste cannot work there.

#include <functional>
#include <string_view>

namespace brindlow::os {

// What start-up found, registered as shared state for the page to ask.
struct DesktopSession {
  bool wayland = false;
};

// `lookup` answers an environment variable or null. A Wayland session is
// one whose XDG_SESSION_TYPE is "wayland", or, without that variable, one
// with a WAYLAND_DISPLAY.
bool is_wayland_session(const std::function<const char*(const char*)>& lookup);
// The same over this process's environment.
bool is_wayland_session();

}  // namespace brindlow::os
