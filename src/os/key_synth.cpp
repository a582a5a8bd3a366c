/*
 * Turns the key enums into fixed words, as for messages. The switches have no default, and a value
 * outside the enum falls through to "?". The views point at string literals, so they stay valid
 * for the whole run.
 */
#include "os/key_synth.h"

namespace brindlow::os {

std::string_view named_key_text(NamedKey key) {
  switch (key) {
    case NamedKey::Meta: return "Meta";
    case NamedKey::Shift: return "Shift";
    case NamedKey::Control: return "Control";
    case NamedKey::Return: return "Return";
    case NamedKey::Insert: return "Insert";
  }
  return "?";
}

std::string_view key_position_text(KeyPosition key) {
  switch (key) {
    case KeyPosition::C: return "position C";
    case KeyPosition::V: return "position V";
  }
  return "?";
}

std::string_view key_direction_text(KeyDirection dir) {
  switch (dir) {
    case KeyDirection::Press: return "press";
    case KeyDirection::Release: return "release";
    case KeyDirection::Click: return "click";
  }
  return "?";
}

}  // namespace brindlow::os
