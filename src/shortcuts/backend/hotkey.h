#pragma once
// Hotkey: the parsed form of a shortcut text such as "option+space",
// "ctrl_left+shift+a" or "fn": modifier requirements (Modifiers) and an
// optional key. Equality and hashing are exact, bit for bit, so "cmd+a" and
// "cmd_left+a" are different hotkeys.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shortcuts/backend/error.h"
#include "shortcuts/backend/key.h"
#include "shortcuts/backend/modifiers.h"

namespace brindlow::shortcuts::backend {

struct Hotkey {
  Modifiers modifiers;
  std::optional<Key> key;

  // Parts split at "+", trimmed and lower-cased; modifier names are tried
  // before key names, empty parts are skipped, at most one key. Errors:
  // EmptyHotkey, InvalidFormat ("Multiple keys specified: ..."), UnknownKey
  // (the part as written).
  static Outcome<Hotkey> from_str(std::string_view text);

  // "Opt+Space", "CtrlLeft+Shift+A", "Fn", "F6"; "(none)" for neither.
  std::string display_text() const;
  // "Hotkey { modifiers: Modifiers(OPT_LEFT | OPT_RIGHT), key: Some(Space) }".
  std::string debug_text() const;
  // The stored lower-case form, which parses back to an equal hotkey:
  // "shift+command+a", "option_left+space", "fn"; "" for neither.
  std::string to_portable_string() const;

  bool operator==(const Hotkey&) const = default;
};

}  // namespace brindlow::shortcuts::backend

template <>
struct std::hash<brindlow::shortcuts::backend::Hotkey> {
  std::size_t operator()(const brindlow::shortcuts::backend::Hotkey& hotkey) const noexcept {
    const std::size_t key = hotkey.key ? static_cast<std::size_t>(*hotkey.key) + 1 : 0;
    return (static_cast<std::size_t>(hotkey.modifiers.bits) << 8) ^ key;
  }
};
