#pragma once
// macOS virtual key codes (0 to 126) to keys and back: a fixed table equal to
// the platform's published assignment; no keyboard layout is consulted.

#include <cstdint>
#include <optional>

#include "shortcuts/backend/types/key.h"

namespace brindlow::shortcuts::backend::platform::macos {

// None for modifier and media codes, the unassigned codes and any code
// above 126.
std::optional<Key> keycode_to_key(std::uint16_t keycode);
// None for keys without a code (ScrollLock, NumLock, the mouse buttons).
std::optional<std::uint16_t> key_to_keycode(Key key);

}  // namespace brindlow::shortcuts::backend::platform::macos
