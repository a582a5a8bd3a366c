#pragma once
// X key codes to keys and back, and the key symbols of the modifier keys to
// their modifier bits. A key code names a physical key (os/key_source.h), so
// "a" in a stored shortcut is the key where a US layout has its A, whatever
// the layout shows there; a modifier is known by its key symbol instead, so
// a key the user remapped to Ctrl counts as Ctrl.

#include <cstdint>
#include <optional>

#include "shortcuts/backend/key.h"

namespace brindlow::shortcuts::backend {

// None for the modifier and media keys and the codes no Key names.
std::optional<Key> keycode_to_key(std::uint8_t keycode);
// None for keys without a code on a PC keyboard (KeypadClear, the mouse
// buttons).
std::optional<std::uint8_t> key_to_keycode(Key key);

// The bit of a modifier key (left and right apart; AltGr is the right Alt,
// Meta the Alt of its side) by its key symbol; none for other symbols.
std::optional<std::uint32_t> modifier_bit(std::uint32_t keysym);

}  // namespace brindlow::shortcuts::backend
