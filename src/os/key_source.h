#pragma once
// KeySource: the system-wide stream of keyboard and mouse-button events, and
// the means to keep chosen key combinations from reaching the focused
// application. Events speak X11's own terms: its event types, its key codes
// (8 to 255: on every current server the Linux input code plus 8, so a code
// names one physical key whatever the layout), the key symbol the display's
// map gives the key, its core modifier mask and its button numbers.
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

// X's event types, by X's numbers (KeyPress, KeyRelease, ButtonPress,
// ButtonRelease; Xlib's macros take those names).
enum class InputEventType : std::uint8_t {
  KeyDown = 2,
  KeyUp = 3,
  ButtonDown = 4,
  ButtonUp = 5,
};

// X's core modifier mask bits. Alt (AltGr included) is reported as Mod1 and
// Super as Mod4, their usual places, whichever of Mod1..Mod5 this display's
// modifier map gives them.
inline constexpr std::uint32_t SHIFT_MASK = 1u << 0;
inline constexpr std::uint32_t LOCK_MASK = 1u << 1;
inline constexpr std::uint32_t CONTROL_MASK = 1u << 2;
inline constexpr std::uint32_t ALT_MASK = 1u << 3;
inline constexpr std::uint32_t SUPER_MASK = 1u << 6;

// The X key symbols that tell modifier keys apart (their values are X's).
namespace keysym {
inline constexpr std::uint32_t SHIFT_L = 0xffe1;
inline constexpr std::uint32_t SHIFT_R = 0xffe2;
inline constexpr std::uint32_t CONTROL_L = 0xffe3;
inline constexpr std::uint32_t CONTROL_R = 0xffe4;
inline constexpr std::uint32_t CAPS_LOCK = 0xffe5;
inline constexpr std::uint32_t META_L = 0xffe7;
inline constexpr std::uint32_t META_R = 0xffe8;
inline constexpr std::uint32_t ALT_L = 0xffe9;
inline constexpr std::uint32_t ALT_R = 0xffea;
inline constexpr std::uint32_t SUPER_L = 0xffeb;
inline constexpr std::uint32_t SUPER_R = 0xffec;
inline constexpr std::uint32_t ISO_LEVEL3_SHIFT = 0xfe03;  // AltGr
inline constexpr std::uint32_t FN = 0x100811d0;            // XF86Fn (the Linux input code 464)
}  // namespace keysym

struct RawKeyEvent {
  InputEventType type = InputEventType::KeyDown;
  // Key events: the X key code, and the key symbol of its first level on
  // this display's map (0 when the map gives none). The symbol tells which
  // modifier a key drives, after any remapping; the code which key it is.
  std::uint8_t keycode = 0;
  std::uint32_t keysym = 0;
  // The modifier mask as X reports it: held just before the event, LOCK_MASK
  // while Caps Lock is locked.
  std::uint32_t state = 0;
  // Button events: the X button number (1 left, 2 middle, 3 right, 8 back,
  // 9 forward; 4 to 7 are the wheel and never reported).
  std::uint8_t button = 0;
};

// A key combination to swallow: the key (its X key code) pressed while
// exactly these modifiers are held (SHIFT_MASK, CONTROL_MASK, ALT_MASK,
// SUPER_MASK; lock states are ignored).
struct SwallowedKey {
  std::uint8_t keycode = 0;
  std::uint32_t modifiers = 0;
  bool operator==(const SwallowedKey&) const = default;
};

// Returns true to swallow the event. A platform that can only swallow what it
// was told in advance (set_swallowed) ignores the answer.
using KeyEventHandler = std::function<bool(const RawKeyEvent&)>;

class KeySource {
 public:
  virtual ~KeySource() = default;

  // Whether this desktop lets the process watch and swallow input at all;
  // when not, what is missing and what to do, in the user's words.
  virtual Result<void> can_capture() = 0;

  // Starts the source's thread and returns once it delivers events, or with
  // the text of what failed. `on_ended` runs once when the thread ends for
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
