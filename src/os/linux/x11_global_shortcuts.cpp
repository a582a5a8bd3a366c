// Global shortcuts over X11 passive key grabs on the root window: each hot
// key is grabbed with its modifier mask and the Caps Lock / Num Lock
// variants, so it fires whatever the lock keys say. A grab activated by the
// press keeps the keyboard until the key goes up, so the release reaches us
// as well. Detectable auto-repeat is asked for so that a held key gives one
// press and one release; repeats that still arrive are dropped.
//
// Threads: one connection of our own, opened on first use, with an event
// thread that waits on the connection and a wake pipe. Every Xlib call on
// the connection happens under mutex_; handlers run on the event thread
// after the lock is released, so a handler may register or unregister.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "common/log.h"
#include "os/linux/x11_error_trap.h"
#include "os/global_shortcuts.h"

namespace brindlow::os {

namespace {

const logging::Logger LOG("brindlow_app_lib::os::linux::x11_global_shortcuts");

// Runs `calls` on `display` and answers how many protocol errors they raised
// (a combination another client holds answers BadAccess).
template <class F>
int count_x_errors(Display* display, F&& calls) {
  X11ErrorTrap trap(display);
  calls();
  return trap.errors(display);
}

KeySym keysym_of(const std::string& key) {
  static const std::map<std::string, KeySym> NAMED = {
      {"space", XK_space},     {"enter", XK_Return},      {"tab", XK_Tab},           {"escape", XK_Escape},
      {"backspace", XK_BackSpace}, {"delete", XK_Delete}, {"insert", XK_Insert},     {"home", XK_Home},
      {"end", XK_End},         {"pageup", XK_Prior},      {"pagedown", XK_Next},     {"up", XK_Up},
      {"down", XK_Down},       {"left", XK_Left},         {"right", XK_Right},       {"capslock", XK_Caps_Lock},
      {"printscreen", XK_Print}, {"pause", XK_Pause},     {"-", XK_minus},           {"=", XK_equal},
      {",", XK_comma},         {".", XK_period},          {"/", XK_slash},           {"\\", XK_backslash},
      {";", XK_semicolon},     {"'", XK_apostrophe},      {"`", XK_grave},           {"[", XK_bracketleft},
      {"]", XK_bracketright},
  };
  if (auto found = NAMED.find(key); found != NAMED.end()) return found->second;
  if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) return static_cast<KeySym>(key[0]);
  if (key.size() >= 2 && key[0] == 'f') return XK_F1 + (std::stoi(key.substr(1)) - 1);
  return NoSymbol;
}

unsigned int x_mask_of(std::uint32_t modifiers) {
  unsigned int mask = 0;
  if (modifiers & HOTKEY_CTRL) mask |= ControlMask;
  if (modifiers & HOTKEY_ALT) mask |= Mod1Mask;
  if (modifiers & HOTKEY_SHIFT) mask |= ShiftMask;
  if (modifiers & HOTKEY_SUPER) mask |= Mod4Mask;
  return mask;
}

constexpr unsigned int LOCK_VARIANTS[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned int RELEVANT_MASK = ControlMask | Mod1Mask | ShiftMask | Mod4Mask;

struct Grab {
  HotKey hotkey;
  int keycode = 0;
  unsigned int mask = 0;
  HotKeyHandler handler;
  bool pressed = false;
};

class X11GlobalShortcuts final : public GlobalShortcuts {
 public:
  ~X11GlobalShortcuts() override {
    stopping_.store(true);
    if (wake_[1] >= 0) (void)!write(wake_[1], "x", 1);
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    if (display_) XCloseDisplay(display_);
    for (int fd : wake_)
      if (fd >= 0) close(fd);
  }

  bool is_registered(const HotKey& hotkey) override {
    std::lock_guard lock(mutex_);
    return grabs_.count(hotkey.id) != 0;
  }

  Result<void> register_hotkey(const HotKey& hotkey, HotKeyHandler handler) override {
    std::lock_guard lock(mutex_);
    BRINDLOW_TRY(open_locked());
    if (grabs_.count(hotkey.id)) return err("hot key '" + hotkey.text() + "' is already registered");
    const KeySym sym = keysym_of(hotkey.key);
    const int keycode = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
    if (keycode == 0) return err("the keyboard has no key for '" + hotkey.key + "'");
    const unsigned int mask = x_mask_of(hotkey.modifiers);
    const Window root = DefaultRootWindow(display_);
    const int errors = count_x_errors(display_, [&] {
      for (unsigned int variant : LOCK_VARIANTS)
        XGrabKey(display_, keycode, mask | variant, root, False, GrabModeAsync, GrabModeAsync);
    });
    if (errors > 0) {
      count_x_errors(display_, [&] {
        for (unsigned int variant : LOCK_VARIANTS) XUngrabKey(display_, keycode, mask | variant, root);
      });
      return err("'" + hotkey.text() + "' is held by another program");
    }
    grabs_[hotkey.id] = Grab{hotkey, keycode, mask, std::move(handler), false};
    return ok();
  }

  Result<void> unregister_hotkey(const HotKey& hotkey) override {
    std::lock_guard lock(mutex_);
    auto found = grabs_.find(hotkey.id);
    if (found == grabs_.end()) return err("hot key '" + hotkey.text() + "' is not registered");
    ungrab_locked(found->second);
    grabs_.erase(found);
    return ok();
  }

  Result<void> unregister_all() override {
    std::lock_guard lock(mutex_);
    for (auto& [id, grab] : grabs_) ungrab_locked(grab);
    grabs_.clear();
    return ok();
  }

 private:
  Result<void> open_locked() {
    if (display_) return ok();
    display_ = XOpenDisplay(nullptr);
    if (!display_) return err("cannot open the X display");
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display_, True, &supported);
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
      XCloseDisplay(display_);
      display_ = nullptr;
      return err("cannot create the wake pipe");
    }
    XSelectInput(display_, DefaultRootWindow(display_), KeyPressMask | KeyReleaseMask);
    thread_ = std::thread([this] { run(); });
    return ok();
  }

  void ungrab_locked(const Grab& grab) {
    const Window root = DefaultRootWindow(display_);
    count_x_errors(display_, [&] {
      for (unsigned int variant : LOCK_VARIANTS) XUngrabKey(display_, grab.keycode, grab.mask | variant, root);
    });
  }

  void run() {
    const int x_fd = ConnectionNumber(display_);
    while (!stopping_.load()) {
      pollfd fds[2] = {{x_fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      (void)poll(fds, 2, 200);
      if (stopping_.load()) break;
      std::vector<std::pair<HotKeyHandler, std::pair<HotKey, HotKeyState>>> due;
      {
        std::lock_guard lock(mutex_);
        while (XPending(display_) > 0) {
          XEvent event;
          XNextEvent(display_, &event);
          if (event.type != KeyPress && event.type != KeyRelease) continue;
          const bool press = event.type == KeyPress;
          for (auto& [id, grab] : grabs_) {
            if (grab.keycode != static_cast<int>(event.xkey.keycode)) continue;
            if (press && (event.xkey.state & RELEVANT_MASK) != grab.mask) continue;
            // One press, one release per hold of the key.
            if (press == grab.pressed) continue;
            grab.pressed = press;
            due.push_back({grab.handler, {grab.hotkey, press ? HotKeyState::Pressed : HotKeyState::Released}});
            break;
          }
        }
      }
      char drain[16];
      while (read(wake_[0], drain, sizeof drain) > 0) {
      }
      for (auto& [handler, event] : due) {
        try {
          handler(event.first, event.second);
        } catch (const std::exception& e) {
          LOG.error("global shortcut handler failed: {}", e.what());
        }
      }
    }
  }

  std::mutex mutex_;
  Display* display_ = nullptr;
  int wake_[2] = {-1, -1};
  std::map<std::uint32_t, Grab> grabs_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace

std::shared_ptr<GlobalShortcuts> make_system_global_shortcuts() { return std::make_shared<X11GlobalShortcuts>(); }

}  // namespace brindlow::os
