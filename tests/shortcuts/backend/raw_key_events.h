#pragma once
// Raw key events as the key source delivers them (X key codes of a US map,
// the modifier mask before the event), for feeding the listener and the
// hotkey manager in tests.

#include <cstdint>

#include "os/fake/fake_key_source.h"
#include "os/key_source.h"

namespace brindlow::shortcuts::backend::raw_keys {

using os::InputEventType;
using os::RawKeyEvent;
using namespace os::us_key;

inline constexpr std::uint32_t SHIFT = os::SHIFT_MASK;
inline constexpr std::uint32_t CONTROL = os::CONTROL_MASK;
inline constexpr std::uint32_t ALT = os::ALT_MASK;
inline constexpr std::uint32_t SUPER = os::SUPER_MASK;
inline constexpr std::uint32_t LOCK = os::LOCK_MASK;

inline RawKeyEvent down(std::uint8_t code, std::uint32_t state = 0) {
  return os::us_key_event(InputEventType::KeyDown, code, state);
}
inline RawKeyEvent up(std::uint8_t code, std::uint32_t state = 0) {
  return os::us_key_event(InputEventType::KeyUp, code, state);
}
inline RawKeyEvent button(InputEventType type, std::uint8_t number, std::uint32_t state = 0) {
  return {type, 0, 0, state, number};
}
// A key whose symbol is the keyboard's Fn, where a map gives one.
inline constexpr std::uint8_t FN_KEY = 151;
inline RawKeyEvent fn(InputEventType type, std::uint32_t state = 0) {
  return {type, FN_KEY, os::keysym::FN, state, 0};
}

}  // namespace brindlow::shortcuts::backend::raw_keys
