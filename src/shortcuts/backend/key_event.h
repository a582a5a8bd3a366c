#pragma once
// KeyEvent: one entry of a keyboard listener's event stream.

#include <optional>
#include <string>

#include "shortcuts/backend/key.h"
#include "shortcuts/backend/modifiers.h"

namespace brindlow::shortcuts::backend {

struct KeyEvent {
  // Only for a modifier-key change: the single bit of the key that moved.
  std::optional<Modifiers> changed_modifier;
  // The modifier keys held after the event (an observation).
  Modifiers modifiers;
  // Pressed (or a modifier went down); for Caps Lock, the lock state after
  // the change.
  bool is_key_down = false;
  // None for modifier changes and key codes without a Key.
  std::optional<Key> key;

  bool operator==(const KeyEvent&) const = default;
  // "KeyEvent { changed_modifier: None, modifiers: Modifiers(...), is_key_down: true, key: Some(Space) }"
  std::string debug_text() const;
};

}  // namespace brindlow::shortcuts::backend
