#include "shortcuts/backend/key_event_handler.h"

#include "shortcuts/backend/keycode.h"

namespace brindlow::shortcuts::backend {

namespace {

using os::InputEventType;

// The mask says which kinds are held but not which side; when the tracked
// sides disagree with it, the mask wins and an unknown side counts as left.
void reconcile(Modifiers& held, std::uint32_t mask) {
  struct Kind {
    std::uint32_t mask;
    std::uint32_t left;
    std::uint32_t right;
  };
  static constexpr Kind KINDS[] = {
      {os::CONTROL_MASK, Modifiers::CTRL_LEFT, Modifiers::CTRL_RIGHT},
      {os::SHIFT_MASK, Modifiers::SHIFT_LEFT, Modifiers::SHIFT_RIGHT},
      {os::SUPER_MASK, Modifiers::CMD_LEFT, Modifiers::CMD_RIGHT},
      {os::ALT_MASK, Modifiers::OPT_LEFT, Modifiers::OPT_RIGHT},
  };
  for (const auto& kind : KINDS) {
    const bool present = (mask & kind.mask) != 0;
    if (!present) {
      held.remove(kind.left | kind.right);
    } else if (!held.intersects(kind.left | kind.right)) {
      held.insert(kind.left);
    }
  }
}

}  // namespace

bool handle_raw_key_event(ListenerState& state, const os::RawKeyEvent& event) {
  std::lock_guard lock(state.mutex);
  bool blocked = false;
  auto send = [&](KeyEvent key_event) {
    if (state.sender) state.sender->send(key_event);
  };

  switch (event.type) {
    case InputEventType::KeyDown:
    case InputEventType::KeyUp: {
      const bool press = event.type == InputEventType::KeyDown;
      if (auto bit = modifier_bit(event.keysym)) {
        reconcile(state.modifiers, event.state);
        // A press of a key already held is the server's auto-repeat.
        if (press && state.modifiers.intersects(*bit)) break;
        if (press) state.modifiers.insert(*bit);
        else state.modifiers.remove(*bit);
        if (press) blocked = ListenerState::should_block(state.blocking, state.modifiers, std::nullopt);
        send({Modifiers(*bit), state.modifiers, press, std::nullopt});
      } else if (event.keysym == os::keysym::CAPS_LOCK) {
        // Reported by its lock state after the press; its release changes
        // nothing.
        if (!press) break;
        blocked = ListenerState::should_block(state.blocking, state.modifiers, Key::CapsLock);
        send({std::nullopt, state.modifiers, (event.state & os::LOCK_MASK) == 0, Key::CapsLock});
      } else {
        reconcile(state.modifiers, event.state);
        const auto key = keycode_to_key(event.keycode);
        // Fn with a key no Key names is the keyboard's own use of Fn
        // (brightness, media keys); it belongs to no hotkey.
        if (state.modifiers.intersects(Modifiers::FN) && !key) break;
        blocked = ListenerState::should_block(state.blocking, state.modifiers, key);
        send({std::nullopt, state.modifiers, press, key});
      }
      break;
    }
    case InputEventType::ButtonDown:
    case InputEventType::ButtonUp: {
      reconcile(state.modifiers, event.state);
      const bool down = event.type == InputEventType::ButtonDown;
      std::optional<Key> key;
      switch (event.button) {
        case 1: key = Key::MouseLeft; break;
        case 3: key = Key::MouseRight; break;
        case 2: key = Key::MouseMiddle; break;
        case 8: key = Key::MouseX1; break;
        case 9: key = Key::MouseX2; break;
        default: break;
      }
      if (!key) break;
      // A plain left or right click is never a hotkey; only clicks with a
      // modifier held are worth the channel traffic.
      const bool main_button = key == Key::MouseLeft || key == Key::MouseRight;
      if (main_button && state.modifiers.empty()) break;
      send({std::nullopt, state.modifiers, down, key});
      break;
    }
  }
  return blocked;
}

}  // namespace brindlow::shortcuts::backend
