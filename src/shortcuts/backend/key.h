#pragma once
// Key: the keys and mouse buttons a hotkey can name, in a fixed order. Each
// has a display text (used in messages and, lower-cased, in stored shortcut
// texts) and the names the hotkey parser accepts for it.

#include <cstdint>
#include <optional>
#include <string_view>

#include "shortcuts/backend/key_list.inc"

namespace brindlow::shortcuts::backend {

enum class Key : std::uint8_t {
#define BRINDLOW_KEY_ENUMERATOR(name) name,
  BRINDLOW_KEY_LIST(BRINDLOW_KEY_ENUMERATOR)
#undef BRINDLOW_KEY_ENUMERATOR
};

inline constexpr std::size_t KEY_COUNT = 113;

// "A", "0", "F6", "Space", "Left", "§", "Eisu", "KeypadPlus", "MouseX1"...
std::string_view key_display_text(Key key);
// The enumerator's own name ("Num0", "LeftArrow"), for debug texts.
std::string_view key_debug_name(Key key);
// The key an accepted name (already lower-cased) stands for.
std::optional<Key> key_from_name(std::string_view lower_name);

}  // namespace brindlow::shortcuts::backend
