#include "os/desktop_session.h"

#include <cstdlib>
#include <string>

namespace brindlow::os {

bool is_wayland_session(const std::function<const char*(const char*)>& lookup) {
  // A session type names the session itself; WAYLAND_DISPLAY alone may be
  // left over from a parent (an X session started from a Wayland one says
  // "x11").
  if (const char* type = lookup("XDG_SESSION_TYPE"); type && *type) return std::string_view(type) == "wayland";
  const char* display = lookup("WAYLAND_DISPLAY");
  return display && *display;
}

bool is_wayland_session() {
  return is_wayland_session([](const char* name) { return static_cast<const char*>(std::getenv(name)); });
}

std::string toggle_command_for(const std::string& program) {
  const bool plain = !program.empty() && program.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                                   "0123456789/._+-") == std::string::npos;
  std::string word = plain ? program : "'";
  if (!plain) {
    for (char c : program) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    word += "'";
  }
  return word + " --toggle-transcription";
}

}  // namespace brindlow::os
