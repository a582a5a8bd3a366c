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
// Key codes are translated positionally: an X key code is the Linux input
// code plus 8 on every current server, and that code names a physical key,
// as a code of the keyboard backend's table does. The modifier flags come
// from tracking the modifier keys themselves, since the state field of
// recorded device events is not reliable.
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

constexpr std::uint16_t NO_CODE = 0xFFFF;
// Any code above 126 reads as "a key without a Key" in the listener.
constexpr std::uint16_t UNMAPPED_CODE = 0xFF;

// Linux input code -> the backend's key code (shortcuts/backend/key_codes).
constexpr std::pair<int, int> INPUT_TO_KEY_CODE[] = {
    {1, 53},    {2, 18},    {3, 19},    {4, 20},    {5, 21},    {6, 23},    {7, 22},    {8, 26},
    {9, 28},    {10, 25},   {11, 29},   {12, 27},   {13, 24},   {14, 51},   {15, 48},   {16, 12},
    {17, 13},   {18, 14},   {19, 15},   {20, 17},   {21, 16},   {22, 32},   {23, 34},   {24, 31},
    {25, 35},   {26, 33},   {27, 30},   {28, 36},   {29, 59},   {30, 0},    {31, 1},    {32, 2},
    {33, 3},    {34, 5},    {35, 4},    {36, 38},   {37, 40},   {38, 37},   {39, 41},   {40, 39},
    {41, 50},   {42, 56},   {43, 42},   {44, 6},    {45, 7},    {46, 8},    {47, 9},    {48, 11},
    {49, 45},   {50, 46},   {51, 43},   {52, 47},   {53, 44},   {54, 60},   {55, 67},   {56, 58},
    {57, 49},   {58, 57},   {59, 122},  {60, 120},  {61, 99},   {62, 118},  {63, 96},   {64, 97},
    {65, 98},   {66, 100},  {67, 101},  {68, 109},  {69, 71},   {71, 89},   {72, 91},   {73, 92},
    {74, 78},   {75, 86},   {76, 87},   {77, 88},   {78, 69},   {79, 83},   {80, 84},   {81, 85},
    {82, 82},   {83, 65},   {86, 10},   {87, 103},  {88, 111},  {89, 94},   {92, 104},  {94, 102},
    {95, 95},   {96, 76},   {97, 62},   {98, 75},   {100, 61},  {102, 115}, {103, 126}, {104, 116},
    {105, 123}, {106, 124}, {107, 119}, {108, 125}, {109, 121}, {110, 114}, {111, 117}, {113, 74},
    {114, 73},  {115, 72},  {117, 81},  {121, 95},  {124, 93},  {125, 55},  {126, 54},  {183, 105},
    {184, 107}, {185, 113}, {186, 106}, {187, 64},  {188, 79},  {189, 80},  {190, 90},
};
constexpr int X_KEYCODE_OFFSET = 8;

struct CodeTables {
  std::array<std::uint16_t, 256> x_to_key_code{};
  std::array<int, 128> key_code_to_x{};
  CodeTables() {
    x_to_key_code.fill(UNMAPPED_CODE);
    key_code_to_x.fill(0);
    for (const auto& [input, key_code] : INPUT_TO_KEY_CODE) {
      const int x = input + X_KEYCODE_OFFSET;
      x_to_key_code[x] = static_cast<std::uint16_t>(key_code);
      // Two input codes share the keypad comma; the first is the grab's.
      if (key_code_to_x[key_code] == 0) key_code_to_x[key_code] = x;
    }
  }
};

const CodeTables& codes() {
  static const CodeTables TABLES;
  return TABLES;
}

// The key codes of the modifier keys, and the flag each one holds.
std::uint64_t modifier_flag(std::uint16_t key_code) {
  switch (key_code) {
    case 54: case 55: return KEY_FLAG_COMMAND;
    case 56: case 60: return KEY_FLAG_SHIFT;
    case 58: case 61: return KEY_FLAG_OPTION;
    case 59: case 62: return KEY_FLAG_CONTROL;
    case 63: return KEY_FLAG_FUNCTION;
    default: return 0;
  }
}
constexpr std::uint16_t CAPS_LOCK_KEY_CODE = 57;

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

  bool is_trusted() override {
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) return false;
    int major = 0, minor = 0, event_base = 0, error_base = 0;
    return XRecordQueryVersion(display.get(), &major, &minor) &&
           XTestQueryExtension(display.get(), &event_base, &error_base, &major, &minor);
  }

  std::string untrusted_reason() override {
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) return "The X display cannot be opened (DISPLAY is unset or unreachable); global shortcuts need one";
    int major = 0, minor = 0, event_base = 0, error_base = 0;
    std::string missing;
    if (!XRecordQueryVersion(display.get(), &major, &minor)) missing = "RECORD";
    if (!XTestQueryExtension(display.get(), &event_base, &error_base, &major, &minor))
      missing += missing.empty() ? "XTEST" : " and XTEST";
    if (missing.empty()) return {};
    return "The X display lacks the " + missing +
           " extension, which global shortcuts need. Start the X server with it (Xorg and Xvfb offer both unless "
           "started with -extension RECORD or -extension XTEST)";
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
      read_modifier_masks();
      (void)apply_grabs_locked();
    }
    data_ = std::move(data);
    context_ = context;
    wake_read_ = pipe_fds[0];
    wake_write_ = pipe_fds[1];
    on_event_ = std::move(on_event);
    on_ended_ = std::move(on_ended);
    held_ = 0;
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
    }
    XFlush(control_.get());
  }

  void deliver(KeyEventType type, std::uint16_t keycode, std::int64_t button = 0) {
    if (on_event_) on_event_(RawKeyEvent{type, keycode, flags(), button});
  }

  std::uint64_t flags() const {
    std::uint64_t f = 0;
    for (int i = 0; i < 8; ++i) {
      if (held_ & (1u << i)) f |= modifier_flag(HELD_CODES[i]);
    }
    if (caps_locked_) f |= KEY_FLAG_CAPS_LOCK;
    return f;
  }

  static int held_index(std::uint16_t key_code) {
    for (int i = 0; i < 8; ++i) {
      if (HELD_CODES[i] == key_code) return i;
    }
    return -1;
  }

  // A server-made auto-repeat shows as a release and a press of the same key
  // at the same time; the release waits one event to see whether the press
  // follows, so a held key reads as repeated key-downs, as elsewhere.
  void flush_pending_release() {
    if (!pending_release_) return;
    const std::uint16_t key_code = pending_release_->key_code;
    pending_release_.reset();
    deliver(KeyEventType::KeyUp, key_code);
  }

  void on_record(int type, int detail, std::uint32_t time) {
    if (type == KeyPress || type == KeyRelease) {
      const std::uint16_t key_code = detail >= 0 && detail < 256 ? codes().x_to_key_code[detail] : UNMAPPED_CODE;
      const bool press = type == KeyPress;
      if (pending_release_) {
        if (press && pending_release_->key_code == key_code && pending_release_->time == time) {
          pending_release_.reset();
          deliver(KeyEventType::KeyDown, key_code);
          return;
        }
        flush_pending_release();
      }
      if (const int index = held_index(key_code); index >= 0) {
        const unsigned bit = 1u << index;
        // Only real changes: the listener toggles its state per event.
        if (press == ((held_ & bit) != 0)) return;
        if (press) held_ |= bit;
        else held_ &= ~bit;
        deliver(KeyEventType::FlagsChanged, key_code);
        return;
      }
      if (key_code == CAPS_LOCK_KEY_CODE) {
        if (!press) return;
        caps_locked_ = !caps_locked_;
        deliver(KeyEventType::FlagsChanged, key_code);
        return;
      }
      if (press) deliver(KeyEventType::KeyDown, key_code);
      else pending_release_ = PendingRelease{key_code, time};
      return;
    }
    if (type == ButtonPress || type == ButtonRelease) {
      flush_pending_release();
      const bool press = type == ButtonPress;
      switch (detail) {
        case 1: deliver(press ? KeyEventType::LeftMouseDown : KeyEventType::LeftMouseUp, 0); break;
        case 3: deliver(press ? KeyEventType::RightMouseDown : KeyEventType::RightMouseUp, 0); break;
        case 2: deliver(press ? KeyEventType::OtherMouseDown : KeyEventType::OtherMouseUp, 0, 2); break;
        case 8: deliver(press ? KeyEventType::OtherMouseDown : KeyEventType::OtherMouseUp, 0, 3); break;
        case 9: deliver(press ? KeyEventType::OtherMouseDown : KeyEventType::OtherMouseUp, 0, 4); break;
        default: break;  // 4 to 7 are the scroll wheel
      }
    }
  }

  bool initial_caps_lock() {
    std::lock_guard grab(grab_mutex_);
    XkbStateRec state;
    if (XkbGetState(control_.get(), XkbUseCoreKbd, &state) != Success) return false;
    return (state.locked_mods & LockMask) != 0;
  }

  // Which of Mod1..Mod5 the Alt, Super and Num Lock keys drive on this
  // display; the usual layout (Mod1, Mod4, Mod2) when the map says nothing.
  void read_modifier_masks() {
    alt_mask_ = Mod1Mask;
    super_mask_ = Mod4Mask;
    numlock_mask_ = Mod2Mask;
    XModifierKeymap* map = XGetModifierMapping(control_.get());
    if (!map) return;
    auto mask_of = [&](int input_code) -> unsigned int {
      const int x = input_code + X_KEYCODE_OFFSET;
      for (int mod = 3; mod < 8; ++mod) {
        for (int i = 0; i < map->max_keypermod; ++i) {
          if (map->modifiermap[mod * map->max_keypermod + i] == x) return 1u << mod;
        }
      }
      return 0;
    };
    if (unsigned m = mask_of(56)) alt_mask_ = m;
    if (unsigned m = mask_of(125)) super_mask_ = m;
    if (unsigned m = mask_of(69)) numlock_mask_ = m;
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
      if (key.keycode >= codes().key_code_to_x.size() || codes().key_code_to_x[key.keycode] == 0) continue;
      const int x = codes().key_code_to_x[key.keycode];
      unsigned int mods = 0;
      if (key.flags & KEY_FLAG_SHIFT) mods |= ShiftMask;
      if (key.flags & KEY_FLAG_CONTROL) mods |= ControlMask;
      if (key.flags & KEY_FLAG_OPTION) mods |= alt_mask_;
      if (key.flags & KEY_FLAG_COMMAND) mods |= super_mask_;
      const int before = trap.errors(display);
      for (unsigned int variant : variants) XGrabKey(display, x, mods | variant, root, False, GrabModeAsync, GrabModeAsync);
      if (trap.errors(display) != before) {
        // Some lock variants may have been granted; none may stay, or the
        // key would be half ours.
        for (unsigned int variant : variants) XUngrabKey(display, x, mods | variant, root);
        trap.errors(display);
        LOG.debug("Another program holds the key combination (key code {}, modifiers {:#x})", key.keycode, key.flags);
        refused.push_back(key);
        continue;
      }
      for (unsigned int variant : variants) grabbed_.push_back({x, mods | variant});
    }
    XSync(display, False);
    return refused;
  }

  // Left and right of each kind, in the bit order of held_.
  static constexpr std::uint16_t HELD_CODES[8] = {55, 54, 56, 60, 58, 61, 59, 62};

  struct PendingRelease {
    std::uint16_t key_code;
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
  unsigned held_ = 0;
  bool caps_locked_ = false;
  std::optional<PendingRelease> pending_release_;

  std::mutex grab_mutex_;
  DisplayPtr control_;
  std::vector<SwallowedKey> swallowed_;
  std::vector<Grab> grabbed_;
  unsigned int alt_mask_ = Mod1Mask;
  unsigned int super_mask_ = Mod4Mask;
  unsigned int numlock_mask_ = Mod2Mask;
};

}  // namespace

std::shared_ptr<KeySource> make_system_key_source() { return std::make_shared<X11KeySource>(); }

}  // namespace brindlow::os
