#pragma once
// GlobalShortcuts: system-wide hot keys registered one by one, each with its
// own handler that hears the press and the release. It is the shell's
// global-shortcut facility; the keyboard-shortcut subsystem falls back to it
// whenever its own keyboard backend is not running.
//
// A hot key is a set of modifiers and one main key, parsed from texts such
// as "option+space" or "ctrl+shift+F6" (case-insensitive, blanks around the
// parts ignored). Its text form, `HotKey::text()`, is canonical: modifiers
// in the order ctrl, alt, shift, super, then the key, all lower case.
//
// Thread-safety: every member may be called from any thread, also from a
// handler. Handlers run on the facility's own event thread, one event at a
// time, with no lock of the facility held.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace brindlow::os {

inline constexpr std::uint32_t HOTKEY_CTRL = 1;
inline constexpr std::uint32_t HOTKEY_ALT = 2;
inline constexpr std::uint32_t HOTKEY_SHIFT = 4;
inline constexpr std::uint32_t HOTKEY_SUPER = 8;

struct HotKey {
  std::uint32_t modifiers = 0;  // HOTKEY_* bits
  std::string key;              // canonical key name: "space", "a", "f6", "escape"
  std::uint32_t id = 0;         // derived from modifiers and key
  std::string text() const;
  bool operator==(const HotKey&) const = default;
};

// The facility's grammar. Errors: "empty shortcut", "empty key part",
// "unknown key '<part>'", "more than one main key", "no main key".
Result<HotKey> parse_hotkey(std::string_view text);

enum class HotKeyState { Pressed, Released };
using HotKeyHandler = std::function<void(const HotKey& hotkey, HotKeyState state)>;

class GlobalShortcuts {
 public:
  virtual ~GlobalShortcuts() = default;
  Result<HotKey> parse(std::string_view text) const { return parse_hotkey(text); }
  virtual bool is_registered(const HotKey& hotkey) = 0;
  // Takes the hot key system-wide; an error when another program holds it
  // or the display cannot be reached. A held hot key is refused.
  virtual Result<void> register_hotkey(const HotKey& hotkey, HotKeyHandler handler) = 0;
  // Releases the hot key and drops its handler; an error for one not held.
  virtual Result<void> unregister_hotkey(const HotKey& hotkey) = 0;
  virtual Result<void> unregister_all() = 0;
};

// Passive key grabs on the X display named by $DISPLAY, opened on first use.
std::shared_ptr<GlobalShortcuts> make_system_global_shortcuts();

}  // namespace brindlow::os
