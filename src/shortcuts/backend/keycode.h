#pragma once
// The key codes the key source reports (0 to 126, os/key_source.h) to keys
// and back: one fixed table, the same the X11 key source maps the Linux input
// codes onto (src/os/linux/x11_key_source.cpp), so a code means one physical
// key whatever the keyboard layout; no layout is consulted.

#include <cstdint>
#include <optional>

#include "shortcuts/backend/key.h"

namespace brindlow::shortcuts::backend {

// None for modifier and media codes, the unassigned codes and any code
// above 126.
std::optional<Key> keycode_to_key(std::uint16_t keycode);
// None for keys without a code (ScrollLock, NumLock, the mouse buttons).
std::optional<std::uint16_t> key_to_keycode(Key key);

}  // namespace brindlow::shortcuts::backend
