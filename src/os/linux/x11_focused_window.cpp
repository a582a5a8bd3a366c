// The focused window over Xlib: the input focus, walked up to the window
// that carries WM_CLASS (toolkits give the focus to a child of the
// program's top-level window, which alone is named).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <mutex>

#include "os/focused_window.h"
#include "os/linux/x11_error_trap.h"

namespace brindlow::os {

namespace {

// Far more than any toolkit nests its focus window.
constexpr int MAX_PARENT_STEPS = 16;

class X11FocusedWindowSource final : public FocusedWindowSource {
 public:
  ~X11FocusedWindowSource() override {
    if (display_) XCloseDisplay(display_);
  }

  std::optional<FocusedWindow> focused_window() override {
    std::lock_guard lock(mutex_);
    if (!display_ && !tried_) {
      tried_ = true;
      display_ = XOpenDisplay(nullptr);
    }
    if (!display_) return std::nullopt;
    // The focus window may vanish between two requests: its BadWindow is
    // an answer of "nothing", not the end of the process.
    X11ErrorTrap trap(display_);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    const Window root = DefaultRootWindow(display_);
    Window window = focus;
    for (int step = 0; step < MAX_PARENT_STEPS && window != 0 && window != PointerRoot && window != root; ++step) {
      XClassHint hint{nullptr, nullptr};
      if (XGetClassHint(display_, window, &hint) != 0) {
        FocusedWindow found;
        found.id = window;
        if (hint.res_name) found.instance = hint.res_name;
        if (hint.res_class) found.window_class = hint.res_class;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        if (trap.errors(display_) != 0) return std::nullopt;
        return found;
      }
      Window parent = 0, query_root = 0;
      Window* children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(display_, window, &query_root, &parent, &children, &count) == 0) break;
      if (children) XFree(children);
      window = parent;
    }
    // A focused window nobody named is still a window: the separator between
    // two dictations needs only its identity.
    if (focus != 0 && focus != PointerRoot && focus != root && trap.errors(display_) == 0) {
      return FocusedWindow{static_cast<std::uint64_t>(focus), {}, {}};
    }
    return std::nullopt;
  }

 private:
  std::mutex mutex_;
  bool tried_ = false;
  Display* display_ = nullptr;
};

}  // namespace

std::shared_ptr<FocusedWindowSource> make_system_focused_window_source() {
  return std::make_shared<X11FocusedWindowSource>();
}

}  // namespace brindlow::os
