#pragma once
// Raw key events as the key source delivers them, for feeding the listener
// and the hotkey manager in tests.

#include <cstdint>

#include "os/key_source.h"

namespace brindlow::shortcuts::backend::raw_keys {

using os::KeyEventType;
using os::RawKeyEvent;

inline constexpr std::uint64_t SHIFT = os::KEY_FLAG_SHIFT;
inline constexpr std::uint64_t CONTROL = os::KEY_FLAG_CONTROL;
inline constexpr std::uint64_t OPTION = os::KEY_FLAG_OPTION;
inline constexpr std::uint64_t COMMAND = os::KEY_FLAG_COMMAND;
inline constexpr std::uint64_t FUNCTION = os::KEY_FLAG_FUNCTION;
inline constexpr std::uint64_t CAPS = os::KEY_FLAG_CAPS_LOCK;

inline RawKeyEvent flags_changed(std::uint16_t code, std::uint64_t flags = 0) {
  return {KeyEventType::FlagsChanged, code, flags, 0};
}
inline RawKeyEvent down(std::uint16_t code, std::uint64_t flags = 0) { return {KeyEventType::KeyDown, code, flags, 0}; }
inline RawKeyEvent up(std::uint16_t code, std::uint64_t flags = 0) { return {KeyEventType::KeyUp, code, flags, 0}; }

}  // namespace brindlow::shortcuts::backend::raw_keys
