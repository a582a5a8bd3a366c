#include "shortcuts/backend/key_event_handler.h"

#include "shortcuts/backend/keycode.h"

namespace brindlow::shortcuts::backend {

namespace {

using os::KeyEventType;

std::optional<std::uint32_t> modifier_bit(std::uint16_t keycode) {
  switch (keycode) {
    case 54: return Modifiers::CMD_RIGHT;
    case 55: return Modifiers::CMD_LEFT;
    case 56: return Modifiers::SHIFT_LEFT;
    case 58: return Modifiers::OPT_LEFT;
    case 59: return Modifiers::CTRL_LEFT;
    case 60: return Modifiers::SHIFT_RIGHT;
    case 61: return Modifiers::OPT_RIGHT;
    case 62: return Modifiers::CTRL_RIGHT;
    case 63: return Modifiers::FN;
    default: return std::nullopt;
  }
}

// Flags say a kind is held but not which side; when the tracked sides
// disagree with the flags, the flags win and an unknown side counts as left.
void reconcile(Modifiers& held, std::uint64_t flags) {
  struct Kind {
    std::uint64_t flag;
    std::uint32_t left;
    std::uint32_t right;
  };
  static constexpr Kind KINDS[] = {
      {os::KEY_FLAG_CONTROL, Modifiers::CTRL_LEFT, Modifiers::CTRL_RIGHT},
      {os::KEY_FLAG_SHIFT, Modifiers::SHIFT_LEFT, Modifiers::SHIFT_RIGHT},
      {os::KEY_FLAG_COMMAND, Modifiers::CMD_LEFT, Modifiers::CMD_RIGHT},
      {os::KEY_FLAG_OPTION, Modifiers::OPT_LEFT, Modifiers::OPT_RIGHT},
  };
  for (const auto& kind : KINDS) {
    const bool present = (flags & kind.flag) != 0;
    if (!present) {
      held.remove(kind.left | kind.right);
    } else if (!held.intersects(kind.left | kind.right)) {
      held.insert(kind.left);
    }
  }
}

Modifiers reported(const ListenerState& state, bool fn_held) {
  Modifiers mods = state.modifiers;
  if (fn_held) mods.insert(Modifiers::FN);
  else mods.remove(Modifiers::FN);
  return mods;
}

}  // namespace

bool handle_raw_key_event(ListenerState& state, const os::RawKeyEvent& event) {
  std::lock_guard lock(state.mutex);
  const bool fn_held = (event.flags & os::KEY_FLAG_FUNCTION) != 0;
  bool blocked = false;
  auto send = [&](KeyEvent key_event) {
    if (state.sender) state.sender->send(key_event);
  };

  switch (event.type) {
    case KeyEventType::FlagsChanged: {
      if (auto bit = modifier_bit(event.keycode)) {
        // Toggled by key code alone: the flags cannot tell which side moved.
        const bool release = state.modifiers.intersects(*bit);
        if (release) state.modifiers.remove(*bit);
        else state.modifiers.insert(*bit);
        const Modifiers mods = reported(state, fn_held);
        if (!release) blocked = ListenerState::should_block(state.blocking, mods, std::nullopt);
        send({Modifiers(*bit), mods, !release, std::nullopt});
      } else if (auto key = keycode_to_key(event.keycode)) {
        const Modifiers mods = reported(state, fn_held);
        blocked = ListenerState::should_block(state.blocking, mods, key);
        send({std::nullopt, mods, (event.flags & os::KEY_FLAG_CAPS_LOCK) != 0, key});
      }
      break;
    }
    case KeyEventType::LeftMouseDown:
    case KeyEventType::LeftMouseUp:
    case KeyEventType::RightMouseDown:
    case KeyEventType::RightMouseUp: {
      reconcile(state.modifiers, event.flags);
      const Modifiers mods = reported(state, fn_held);
      // A plain click is never a hotkey; only clicks with a modifier held
      // are worth the channel traffic.
      if (mods.empty()) break;
      const bool left = event.type == KeyEventType::LeftMouseDown || event.type == KeyEventType::LeftMouseUp;
      const bool down = event.type == KeyEventType::LeftMouseDown || event.type == KeyEventType::RightMouseDown;
      send({std::nullopt, mods, down, left ? Key::MouseLeft : Key::MouseRight});
      break;
    }
    case KeyEventType::KeyDown:
    case KeyEventType::KeyUp: {
      reconcile(state.modifiers, event.flags);
      const auto key = keycode_to_key(event.keycode);
      // Fn with an unmapped code is the system's own use of Fn (brightness,
      // media keys); it belongs to no hotkey.
      if (fn_held && !key) break;
      const Modifiers mods = reported(state, fn_held);
      blocked = ListenerState::should_block(state.blocking, mods, key);
      send({std::nullopt, mods, event.type == KeyEventType::KeyDown, key});
      break;
    }
    case KeyEventType::OtherMouseDown:
    case KeyEventType::OtherMouseUp: {
      reconcile(state.modifiers, event.flags);
      std::optional<Key> key;
      if (event.button_number == 2) key = Key::MouseMiddle;
      else if (event.button_number == 3) key = Key::MouseX1;
      else if (event.button_number == 4) key = Key::MouseX2;
      if (!key) break;
      send({std::nullopt, reported(state, fn_held), event.type == KeyEventType::OtherMouseDown, key});
      break;
    }
    case KeyEventType::TapDisabledByTimeout:
    case KeyEventType::TapDisabledByUserInput:
      reconcile(state.modifiers, event.flags);
      break;
  }
  return blocked;
}

}  // namespace brindlow::shortcuts::backend
