#pragma once
// The window that has the keyboard focus, as the desktop names it: paste
// chooses its key combination by the program (terminals paste with other
// keys), and a dictation that goes into the window the previous one went
// into may need a space between the two.
//
// Thread-safety: `focused_window` may be called from any thread; the
// implementation serialises its own display connection.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace brindlow::os {

struct FocusedWindow {
  std::uint64_t id = 0;        // the desktop's window id, never 0
  std::string instance;        // the program's instance name (first half of WM_CLASS)
  std::string window_class;    // its class name (second half of WM_CLASS)
  bool operator==(const FocusedWindow&) const = default;
};

class FocusedWindowSource {
 public:
  virtual ~FocusedWindowSource() = default;
  // Nothing when no window has the focus or the desktop cannot say.
  virtual std::optional<FocusedWindow> focused_window() = 0;
};

// The X display named by DISPLAY, opened on first use; a source that
// answers nothing when there is no display.
std::shared_ptr<FocusedWindowSource> make_system_focused_window_source();

}  // namespace brindlow::os
