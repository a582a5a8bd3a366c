#pragma once
// A plain top-level window of a client of its own that takes the keyboard
// focus on the current display: the user's other application in the tests
// of global keys. Header-only: only programs that link X11 include it.

#include <X11/Xlib.h>

#include <chrono>
#include <thread>
#include <vector>

namespace brindlow::testing {

class FocusedXWindow {
 public:
  // Mapped at (x, y), focused, listening to `event_mask` besides its own
  // map notification. ok() is false when the display cannot be opened.
  FocusedXWindow(int x, int y, long event_mask) {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y, 200, 100, 0,
                                  BlackPixel(display_, screen), WhitePixel(display_, screen));
    XSelectInput(display_, window_, event_mask | StructureNotifyMask);
    XMapWindow(display_, window_);
    XEvent event;
    do {
      XNextEvent(display_, &event);
    } while (event.type != MapNotify);
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
  }
  ~FocusedXWindow() {
    if (!display_) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  FocusedXWindow(const FocusedXWindow&) = delete;
  FocusedXWindow& operator=(const FocusedXWindow&) = delete;

  bool ok() const { return display_ != nullptr; }
  int keycode(KeySym sym) const { return XKeysymToKeycode(display_, sym); }

  // Key codes of the KeyPress events received until one of `until` arrives
  // (or the time runs out).
  std::vector<int> presses_until(int until, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    return keys_until(KeyPress, until, limit);
  }
  // The same for KeyRelease events.
  std::vector<int> releases_until(int until, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    return keys_until(KeyRelease, until, limit);
  }

 private:
  std::vector<int> keys_until(int type, int until, std::chrono::milliseconds limit) {
    std::vector<int> keys;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type != type) continue;
        keys.push_back(static_cast<int>(event.xkey.keycode));
        if (static_cast<int>(event.xkey.keycode) == until) return keys;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return keys;
  }

  Display* display_ = nullptr;
  ::Window window_ = 0;
};

}  // namespace brindlow::testing
