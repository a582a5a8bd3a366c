#pragma once
// Which kind of graphical session the program runs in. Under a Wayland
// session an X11 key grab sees no keys pressed in Wayland programs and a
// synthetic key reaches only X11 programs, so global shortcuts and the
// automatic paste cannot work there.

#include <functional>
#include <string>
#include <string_view>

namespace brindlow::os {

// What start-up found, registered as shared state for the page to ask.
struct DesktopSession {
  bool wayland = false;
  // The command line a shortcut of the desktop's own runs to start or stop
  // a dictation: the running program's launcher by its absolute path (a
  // build run from its folder is on no PATH), quoted for a shell where it
  // must be, then "--toggle-transcription".
  std::string toggle_command;
};

// `program` quoted as a shell word where it needs it, then
// " --toggle-transcription".
std::string toggle_command_for(const std::string& program);

// `lookup` answers an environment variable or null. A Wayland session is
// one whose XDG_SESSION_TYPE is "wayland", or, without that variable, one
// with a WAYLAND_DISPLAY.
bool is_wayland_session(const std::function<const char*(const char*)>& lookup);
// The same over this process's environment.
bool is_wayland_session();

}  // namespace brindlow::os
