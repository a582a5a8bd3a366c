#pragma once
// Modifiers: a set of modifier keys with a bit per side. The same type serves
// two readings that must not be mixed up:
//   - in a Hotkey (a requirement): both bits of a kind mean either side, one
//     bit that side only, no bit that the kind must not be held;
//   - in a KeyEvent (an observation): a bit means that key is held.
// matches() is the one comparison between the two.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindlow::shortcuts::backend {

struct Modifiers {
  std::uint32_t bits = 0;

  static constexpr std::uint32_t CMD_LEFT = 0x001;
  static constexpr std::uint32_t SHIFT_LEFT = 0x002;
  static constexpr std::uint32_t CTRL_LEFT = 0x004;
  static constexpr std::uint32_t OPT_LEFT = 0x008;
  static constexpr std::uint32_t FN = 0x010;
  static constexpr std::uint32_t CMD_RIGHT = 0x020;
  static constexpr std::uint32_t SHIFT_RIGHT = 0x040;
  static constexpr std::uint32_t CTRL_RIGHT = 0x080;
  static constexpr std::uint32_t OPT_RIGHT = 0x100;
  static constexpr std::uint32_t CMD = CMD_LEFT | CMD_RIGHT;
  static constexpr std::uint32_t SHIFT = SHIFT_LEFT | SHIFT_RIGHT;
  static constexpr std::uint32_t CTRL = CTRL_LEFT | CTRL_RIGHT;
  static constexpr std::uint32_t OPT = OPT_LEFT | OPT_RIGHT;

  constexpr Modifiers() = default;
  constexpr explicit Modifiers(std::uint32_t value) : bits(value) {}

  constexpr bool empty() const { return bits == 0; }
  constexpr bool contains(std::uint32_t flags) const { return (bits & flags) == flags; }
  constexpr bool intersects(std::uint32_t flags) const { return (bits & flags) != 0; }
  constexpr void insert(std::uint32_t flags) { bits |= flags; }
  constexpr void remove(std::uint32_t flags) { bits &= ~flags; }
  constexpr Modifiers operator|(Modifiers other) const { return Modifiers(bits | other.bits); }
  constexpr bool operator==(const Modifiers&) const = default;

  // Side-aware equality of a requirement and an observation (symmetric): per
  // kind the side pairs are equal, or one holds both bits and the other at
  // least one; Fn is in both or in neither.
  static bool matches(Modifiers a, Modifiers b);

  // "Ctrl+Opt+Shift+Cmd+Fn" order; a side-specific kind shows as "CtrlLeft",
  // "OptRight" and so on; the empty set is "".
  std::string display_text() const;
  // "Modifiers(CMD_LEFT | CMD_RIGHT)", "Modifiers(0x0)" for the empty set.
  std::string debug_text() const;

  // The bits of a modifier name ("cmd", "ctrl_left", "altgr"...), given
  // lower-cased; none for any other text.
  static std::optional<Modifiers> from_name(std::string_view lower_name);
};

}  // namespace brindlow::shortcuts::backend
