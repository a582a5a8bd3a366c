#pragma once
// KeySource: the system-wide stream of keyboard and mouse-button events, and
// the means to keep chosen key combinations from reaching the focused
// application. Events are described the way the keyboard backend's callback
// expects them, whatever the platform underneath: the key codes of the
// backend's table (shortcuts/backend/keycode.h), and the event type
// numbers and flag bits below.
//
// Ownership: one source serves one listener; callers share it by
// std::shared_ptr. A source may be started again after stop().
// Thread-safety: every member may be called from any thread. The event
// handler runs on the source's own thread, one event at a time; it must not
// call stop() (stop waits for that thread).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"

namespace brindlow::os {

// The event types, by number.
enum class KeyEventType : std::uint32_t {
  LeftMouseDown = 1,
  LeftMouseUp = 2,
  RightMouseDown = 3,
  RightMouseUp = 4,
  KeyDown = 10,
  KeyUp = 11,
  FlagsChanged = 12,
  OtherMouseDown = 25,
  OtherMouseUp = 26,
  // The source stopped watching for a while and may have missed changes;
  // `flags` then holds the combined session state at the time of the notice.
  TapDisabledByTimeout = 0xFFFFFFFE,
  TapDisabledByUserInput = 0xFFFFFFFF,
};

// The flag bits of the modifiers held at an event.
inline constexpr std::uint64_t KEY_FLAG_CAPS_LOCK = 0x10000;
inline constexpr std::uint64_t KEY_FLAG_SHIFT = 0x20000;
inline constexpr std::uint64_t KEY_FLAG_CONTROL = 0x40000;
inline constexpr std::uint64_t KEY_FLAG_OPTION = 0x80000;
inline constexpr std::uint64_t KEY_FLAG_COMMAND = 0x100000;
inline constexpr std::uint64_t KEY_FLAG_FUNCTION = 0x800000;

struct RawKeyEvent {
  KeyEventType type = KeyEventType::KeyDown;
  // The key code, for key and flags-changed events.
  std::uint16_t keycode = 0;
  // KEY_FLAG_* bits held at the event (for flags-changed: after the change).
  std::uint64_t flags = 0;
  // Mouse button number for other-mouse events: 2 middle, 3 and 4 the side
  // buttons.
  std::int64_t button_number = 0;
};

// A key combination to swallow: the key (its key code) pressed
// while exactly these modifier kinds are held (KEY_FLAG_SHIFT, _CONTROL,
// _OPTION, _COMMAND; lock keys are ignored).
struct SwallowedKey {
  std::uint16_t keycode = 0;
  std::uint64_t flags = 0;
  bool operator==(const SwallowedKey&) const = default;
};

// Returns true to swallow the event. A platform that can only swallow what it
// was told in advance (set_swallowed) ignores the answer.
using KeyEventHandler = std::function<bool(const RawKeyEvent&)>;

class KeySource {
 public:
  virtual ~KeySource() = default;

  // Whether this process may watch and swallow input at all.
  virtual bool is_trusted() = 0;
  // When not trusted: what is missing on this machine and how to get it, in
  // the user's words; empty when the platform has nothing better to say
  // than the keyboard backend's own text.
  virtual std::string untrusted_reason() { return {}; }

  // Starts the source's thread and returns once it delivers events, or with
  // the text of why it cannot. `on_ended` runs once when the thread ends for
  // any reason after a successful start (stop() included).
  virtual Result<void> start(KeyEventHandler on_event, std::function<void()> on_ended) = 0;

  // Stops the thread and waits for it; no handler runs after it returns.
  virtual void stop() = 0;

  // Replaces the whole set of swallowed combinations. Takes effect before it
  // returns. A combination the platform cannot swallow is left out; those
  // another program holds are answered (their presses go to that program,
  // so they cannot be this process's shortcuts).
  virtual std::vector<SwallowedKey> set_swallowed(std::vector<SwallowedKey> keys) = 0;
};

// The source of this platform (the X display named by $DISPLAY).
std::shared_ptr<KeySource> make_system_key_source();

}  // namespace brindlow::os
