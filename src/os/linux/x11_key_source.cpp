// The key source over X11: the RECORD extension observes every key and
// button event of the display, and passive key grabs keep the registered
// combinations from reaching the focused window.
//
// X cannot drop an event after seeing it, so swallowing is decided ahead of
// time: each SwallowedKey becomes a grab of its key with the X modifier mask
// of its kinds (plus the Caps Lock and Num Lock variants). X masks have no
// sides, so a combination that needs one side is grabbed for both; events
// are still reported with their side, so only the right side fires.
//
// Events are reported in X's own terms: the key code of the event, the key
// symbol the display's map gives it (read once at start and again when the
// map changes) and a modifier mask made from tracking the modifier keys
// themselves, since the state field of recorded device events is not
// reliable.
//
// Threads: the source's thread owns the data connection; the control
// connection (record context, grabs) is used under grab_mutex_ by
// set_swallowed, start, stop and the thread's draining of grab events.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "common/log.h"
#include "os/key_source.h"
#include "os/linux/x11_error_trap.h"

namespace brindlow::os {

namespace {

const logging::Logger LOG("brindlow_app_lib::os::linux::x11_key_source");

// The mask bit each modifier key (by its key symbol) holds while down; Fn
// holds none but is tracked like the others.
std::optional<std::uint32_t> modifier_mask(KeySym symbol) {
  switch (symbol) {
    case XK_Shift_L: case XK_Shift_R: return SHIFT_MASK;
    case XK_Control_L: case XK_Control_R: return CONTROL_MASK;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: case XK_ISO_Level3_Shift: return ALT_MASK;
    case XK_Super_L: case XK_Super_R: return SUPER_MASK;
    case keysym::FN: return 0u;
    default: return std::nullopt;
  }
}

static_assert(keysym::SHIFT_L == XK_Shift_L && keysym::SHIFT_R == XK_Shift_R);
static_assert(keysym::CONTROL_L == XK_Control_L && keysym::CONTROL_R == XK_Control_R);
static_assert(keysym::ALT_L == XK_Alt_L && keysym::ALT_R == XK_Alt_R);
static_assert(keysym::META_L == XK_Meta_L && keysym::META_R == XK_Meta_R);
static_assert(keysym::SUPER_L == XK_Super_L && keysym::SUPER_R == XK_Super_R);
static_assert(keysym::CAPS_LOCK == XK_Caps_Lock && keysym::ISO_LEVEL3_SHIFT == XK_ISO_Level3_Shift);
static_assert(SHIFT_MASK == ShiftMask && LOCK_MASK == LockMask && CONTROL_MASK == ControlMask);
static_assert(ALT_MASK == Mod1Mask && SUPER_MASK == Mod4Mask);
static_assert(static_cast<int>(InputEventType::KeyDown) == KeyPress &&
              static_cast<int>(InputEventType::KeyUp) == KeyRelease &&
              static_cast<int>(InputEventType::ButtonDown) == ButtonPress &&
              static_cast<int>(InputEventType::ButtonUp) == ButtonRelease);

// The connections of the running sources, whose loss must not end the
// process. Xlib's I/O error handler is one for the process and its default
// exits; ours returns for these connections (their exit handler then marks
// the source's display lost) and hands every other one to the handler that
// was there before.
std::mutex LISTENING_MUTEX;
std::vector<Display*> LISTENING;
XIOErrorHandler PREVIOUS_IO_ERROR_HANDLER = nullptr;

int on_io_error(Display* display) {
  XIOErrorHandler previous = nullptr;
  {
    std::lock_guard lock(LISTENING_MUTEX);
    if (std::find(LISTENING.begin(), LISTENING.end(), display) != LISTENING.end()) return 0;
    previous = PREVIOUS_IO_ERROR_HANDLER;
  }
  return previous ? previous(display) : 0;
}

void listen_without_exit(Display* display, XIOErrorExitHandler on_lost, void* owner) {
  XSetIOErrorExitHandler(display, on_lost, owner);
  std::lock_guard lock(LISTENING_MUTEX);
  LISTENING.push_back(display);
  XIOErrorHandler current = XSetIOErrorHandler(&on_io_error);
  if (current != &on_io_error) PREVIOUS_IO_ERROR_HANDLER = current;
}

struct DisplayCloser {
  void operator()(Display* display) const {
    if (!display) return;
    {
      std::lock_guard lock(LISTENING_MUTEX);
      std::erase(LISTENING, display);
    }
    XCloseDisplay(display);
  }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

class X11KeySource final : public KeySource {
 public:
  ~X11KeySource() override { stop(); }

  Result<void> can_capture() override {
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) {
      return err("The X display cannot be opened (DISPLAY is unset or names no running X server), so global "
                 "shortcuts cannot work. Start the app from within the X session");
    }
    int major = 0, minor = 0, event_base = 0, error_base = 0;
    std::string missing;
    if (!XRecordQueryVersion(display.get(), &major, &minor)) missing = "RECORD";
    if (!XTestQueryExtension(display.get(), &event_base, &error_base, &major, &minor))
      missing += missing.empty() ? "XTEST" : " and XTEST";
    if (missing.empty()) return ok();
    return err("The X display lacks the " + missing +
               " extension, which global shortcuts need. Start the X server with it (Xorg and Xvfb offer both "
               "unless started with -extension RECORD or -extension XTEST)");
  }

  Result<void> start(KeyEventHandler on_event, std::function<void()> on_ended) override {
    std::lock_guard lifecycle(lifecycle_mutex_);
    if (thread_.joinable()) return err("The key source is already running");

    display_lost_.store(false);
    DisplayPtr control(XOpenDisplay(nullptr));
    DisplayPtr data(XOpenDisplay(nullptr));
    if (!control || !data) return err("Failed to open the X display");
    // A connection that breaks ends the listening, not the process: Xlib's
    // own answer is exit(), and a request made between the server's end and
    // the poll seeing it (a grab change, the record reply) would meet it.
    listen_without_exit(control.get(), &X11KeySource::connection_broken, this);
    listen_without_exit(data.get(), &X11KeySource::connection_broken, this);
    int major = 0, minor = 0;
    if (!XRecordQueryVersion(control.get(), &major, &minor)) {
      return err("The X display has no RECORD extension");
    }

    XRecordRange* range = XRecordAllocRange();
    if (!range) return err("Failed to allocate a record range");
    range->device_events.first = KeyPress;
    range->device_events.last = ButtonRelease;
    XRecordClientSpec clients = XRecordAllClients;
    XRecordContext context = XRecordCreateContext(control.get(), 0, &clients, 1, &range, 1);
    XFree(range);
    if (!context) return err("Failed to create the record context");
    XSync(control.get(), False);
    if (!XRecordEnableContextAsync(data.get(), context, &X11KeySource::record_callback,
                                   reinterpret_cast<XPointer>(this))) {
      XRecordFreeContext(control.get(), context);
      return err("Failed to enable the record context");
    }
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
      XRecordDisableContext(control.get(), context);
      XRecordFreeContext(control.get(), context);
      return err("Failed to create the wake-up pipe");
    }

    {
      std::lock_guard grab(grab_mutex_);
      control_ = std::move(control);
      read_key_map_locked();
      (void)apply_grabs_locked();
    }
    data_ = std::move(data);
    context_ = context;
    wake_read_ = pipe_fds[0];
    wake_write_ = pipe_fds[1];
    on_event_ = std::move(on_event);
    on_ended_ = std::move(on_ended);
    held_.clear();
    caps_locked_ = initial_caps_lock();
    pending_release_.reset();
    running_.store(true);
    thread_ = std::thread([this] { run(); });
    return ok();
  }

  void stop() override {
    std::lock_guard lifecycle(lifecycle_mutex_);
    if (!thread_.joinable()) return;
    running_.store(false);
    const char byte = 1;
    [[maybe_unused]] auto written = write(wake_write_, &byte, 1);
    thread_.join();
    if (display_lost_.load()) {
      // Any request on a dead connection ends the process through Xlib's
      // I/O error handler; the connections are abandoned instead.
      std::lock_guard grab(grab_mutex_);
      (void)control_.release();
      (void)data_.release();
      grabbed_.clear();
    } else {
      std::lock_guard grab(grab_mutex_);
      X11ErrorTrap trap(control_.get());
      XRecordDisableContext(control_.get(), context_);
      XRecordFreeContext(control_.get(), context_);
      ungrab_all_locked();
      trap.errors(control_.get());
      control_.reset();
    }
    data_.reset();
    close(wake_read_);
    close(wake_write_);
    wake_read_ = wake_write_ = -1;
    on_event_ = nullptr;
    on_ended_ = nullptr;
  }

  std::vector<SwallowedKey> set_swallowed(std::vector<SwallowedKey> keys) override {
    std::lock_guard grab(grab_mutex_);
    swallowed_ = std::move(keys);
    if (!control_ || display_lost_.load()) return {};
    std::vector<SwallowedKey> refused = apply_grabs_locked();
    // Tried once: a combination another program holds is not asked for
    // again at the next change of the set.
    std::erase_if(swallowed_, [&](const SwallowedKey& key) {
      return std::find(refused.begin(), refused.end(), key) != refused.end();
    });
    return refused;
  }

 private:
  struct Grab {
    int keycode;
    unsigned int mods;
  };

  static void connection_broken(Display*, void* self) { static_cast<X11KeySource*>(self)->display_lost_.store(true); }

  static void record_callback(XPointer closure, XRecordInterceptData* data) {
    auto* self = reinterpret_cast<X11KeySource*>(closure);
    if (data->category == XRecordFromServer && data->data_len * 4 >= 8) {
      const unsigned char* bytes = data->data;
      std::uint32_t time = 0;
      std::memcpy(&time, bytes + 4, sizeof(time));
      self->on_record(bytes[0] & 0x7F, bytes[1], time);
    }
    XRecordFreeData(data);
  }

  void run() {
    pollfd fds[3] = {
        {ConnectionNumber(data_.get()), POLLIN, 0},
        {ConnectionNumber(control_.get()), POLLIN, 0},
        {wake_read_, POLLIN, 0},
    };
    while (running_.load()) {
      XRecordProcessReplies(data_.get());
      flush_pending_release();
      drain_control();
      if (display_lost_.load()) break;
      if (poll(fds, 3, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if ((fds[0].revents | fds[1].revents) & (POLLHUP | POLLERR | POLLNVAL)) {
        display_lost_.store(true);
        break;
      }
      if (fds[2].revents & POLLIN) {
        char buffer[16];
        while (read(wake_read_, buffer, sizeof(buffer)) > 0) {
        }
      }
    }
    if (display_lost_.load()) LOG.warn("The X display closed; key events stop");
    if (on_ended_) on_ended_();
  }

  // Events delivered to the grab window are not wanted: the grab exists
  // only to keep the press from the focused window. The press of a grabbed
  // combination makes the grab active, and an active grab would take every
  // key event until the key goes up, a modifier's release included: released
  // first, it would never reach the focused window, which would go on
  // believing it held. The active grab is given up at once; the record
  // context still reports the releases to us.
  void drain_control() {
    std::lock_guard grab(grab_mutex_);
    while (XPending(control_.get()) > 0) {
      XEvent event;
      XNextEvent(control_.get(), &event);
      if (event.type == KeyPress) XUngrabKeyboard(control_.get(), event.xkey.time);
      if (event.type == MappingNotify && event.xmapping.request != MappingPointer) {
        XRefreshKeyboardMapping(&event.xmapping);
        read_key_map_locked();
      }
    }
    XFlush(control_.get());
  }

  // `keycode` is 0 for button events, `button` 0 for key events.
  void deliver(InputEventType type, std::uint8_t keycode, std::uint8_t button = 0) {
    if (on_event_) on_event_(RawKeyEvent{type, keycode, static_cast<std::uint32_t>(keysyms_[keycode]), state(), button});
  }

  // The mask of the held modifier keys, as X would report it.
  std::uint32_t state() const {
    std::uint32_t mask = caps_locked_ ? LOCK_MASK : 0;
    for (const std::uint8_t code : held_) mask |= modifier_mask(keysyms_[code]).value_or(0);
    return mask;
  }

  // A server-made auto-repeat shows as a release and a press of the same key
  // at the same time; the release waits one event to see whether the press
  // follows, so a held key reads as repeated key presses, as elsewhere.
  void flush_pending_release() {
    if (!pending_release_) return;
    const std::uint8_t keycode = pending_release_->keycode;
    pending_release_.reset();
    deliver(InputEventType::KeyUp, keycode);
  }

  void on_record(int type, int detail, std::uint32_t time) {
    if (type == KeyPress || type == KeyRelease) {
      if (detail < 8 || detail > 255) return;
      const auto keycode = static_cast<std::uint8_t>(detail);
      const bool press = type == KeyPress;
      if (pending_release_) {
        if (press && pending_release_->keycode == keycode && pending_release_->time == time) {
          pending_release_.reset();
          deliver(InputEventType::KeyDown, keycode);
          return;
        }
        flush_pending_release();
      }
      const auto event_type = press ? InputEventType::KeyDown : InputEventType::KeyUp;
      if (modifier_mask(keysyms_[keycode])) {
        const bool held = std::find(held_.begin(), held_.end(), keycode) != held_.end();
        // Only real changes: a held modifier's repeats are no news.
        if (press == held) return;
        // The mask is the one before the change, as X reports it.
        deliver(event_type, keycode);
        if (press) held_.push_back(keycode);
        else std::erase(held_, keycode);
        return;
      }
      if (keysyms_[keycode] == XK_Caps_Lock) {
        deliver(event_type, keycode);
        if (press) caps_locked_ = !caps_locked_;
        return;
      }
      if (press) deliver(InputEventType::KeyDown, keycode);
      else pending_release_ = PendingRelease{keycode, time};
      return;
    }
    if (type == ButtonPress || type == ButtonRelease) {
      flush_pending_release();
      // 4 to 7 are the scroll wheel.
      if (detail < 1 || detail > 255 || (detail >= 4 && detail <= 7)) return;
      deliver(type == ButtonPress ? InputEventType::ButtonDown : InputEventType::ButtonUp, 0,
              static_cast<std::uint8_t>(detail));
    }
  }

  bool initial_caps_lock() {
    std::lock_guard grab(grab_mutex_);
    XkbStateRec state;
    if (XkbGetState(control_.get(), XkbUseCoreKbd, &state) != Success) return false;
    return (state.locked_mods & LockMask) != 0;
  }

  // The key symbol of every key code (first group, first level), and which
  // of Mod1..Mod5 the Alt, Super and Num Lock keys drive on this display;
  // the usual layout (Mod1, Mod4, Mod2) when the map says nothing.
  void read_key_map_locked() {
    Display* display = control_.get();
    for (int code = 0; code < 256; ++code) {
      keysyms_[code] = code < 8 ? NoSymbol : XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0);
    }
    alt_mask_ = Mod1Mask;
    super_mask_ = Mod4Mask;
    numlock_mask_ = Mod2Mask;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map) return;
    auto mask_of = [&](KeySym symbol) -> unsigned int {
      const KeyCode code = XKeysymToKeycode(display, symbol);
      if (code == 0) return 0;
      for (int mod = 3; mod < 8; ++mod) {
        for (int i = 0; i < map->max_keypermod; ++i) {
          if (map->modifiermap[mod * map->max_keypermod + i] == code) return 1u << mod;
        }
      }
      return 0;
    };
    if (unsigned m = mask_of(XK_Alt_L)) alt_mask_ = m;
    if (unsigned m = mask_of(XK_Super_L)) super_mask_ = m;
    if (unsigned m = mask_of(XK_Num_Lock)) numlock_mask_ = m;
    XFreeModifiermap(map);
  }

  void ungrab_all_locked() {
    const Window root = DefaultRootWindow(control_.get());
    for (const auto& grab : grabbed_) XUngrabKey(control_.get(), grab.keycode, grab.mods, root);
    grabbed_.clear();
  }

  // Grabs every combination of swallowed_; answers those another program
  // holds, of which nothing stays grabbed.
  std::vector<SwallowedKey> apply_grabs_locked() {
    std::vector<SwallowedKey> refused;
    Display* display = control_.get();
    const Window root = DefaultRootWindow(display);
    X11ErrorTrap trap(display);
    ungrab_all_locked();
    const unsigned int variants[] = {0, LockMask, numlock_mask_, LockMask | numlock_mask_};
    for (const auto& key : swallowed_) {
      if (key.keycode < 8) continue;
      const int x = key.keycode;
      unsigned int mods = 0;
      if (key.modifiers & SHIFT_MASK) mods |= ShiftMask;
      if (key.modifiers & CONTROL_MASK) mods |= ControlMask;
      if (key.modifiers & ALT_MASK) mods |= alt_mask_;
      if (key.modifiers & SUPER_MASK) mods |= super_mask_;
      const int before = trap.errors(display);
      for (unsigned int variant : variants) XGrabKey(display, x, mods | variant, root, False, GrabModeAsync, GrabModeAsync);
      if (trap.errors(display) != before) {
        // Some lock variants may have been granted; none may stay, or the
        // key would be half ours.
        for (unsigned int variant : variants) XUngrabKey(display, x, mods | variant, root);
        trap.errors(display);
        LOG.debug("Another program holds the key combination (key code {}, modifiers {:#x})", key.keycode,
                  key.modifiers);
        refused.push_back(key);
        continue;
      }
      for (unsigned int variant : variants) grabbed_.push_back({x, mods | variant});
    }
    XSync(display, False);
    return refused;
  }

  struct PendingRelease {
    std::uint8_t keycode;
    std::uint32_t time;
  };

  std::mutex lifecycle_mutex_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> display_lost_{false};
  int wake_read_ = -1;
  int wake_write_ = -1;
  DisplayPtr data_;
  XRecordContext context_ = 0;
  KeyEventHandler on_event_;
  std::function<void()> on_ended_;

  // The thread's own state.
  // The modifier keys down, by key code (a handful at most).
  std::vector<std::uint8_t> held_;
  bool caps_locked_ = false;
  std::optional<PendingRelease> pending_release_;

  std::mutex grab_mutex_;
  DisplayPtr control_;
  std::vector<SwallowedKey> swallowed_;
  std::vector<Grab> grabbed_;
  // Written at start and, on the source's thread, when the map changes; read
  // on the source's thread.
  std::array<KeySym, 256> keysyms_{};
  unsigned int alt_mask_ = Mod1Mask;
  unsigned int super_mask_ = Mod4Mask;
  unsigned int numlock_mask_ = Mod2Mask;
};

}  // namespace

std::shared_ptr<KeySource> make_system_key_source() { return std::make_shared<X11KeySource>(); }

}  // namespace brindlow::os
