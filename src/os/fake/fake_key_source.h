#pragma once
// A key source for tests: events are pushed in by the test and handed to the
// handler on the test's thread, which stands in for the source's own thread.
// It records what it was asked to swallow and can refuse to capture or to
// start. Key events carry the key symbols of a US keyboard map (us_keysym).
//
// Thread-safety: every member may be called from any thread; emit() calls
// the handler outside the fake's own lock.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "os/key_source.h"

namespace brindlow::os {

// The X key codes of a US PC keyboard that tests name.
namespace us_key {
inline constexpr std::uint8_t ESCAPE = 9, NUM1 = 10, TAB = 23, Q = 24, RETURN = 36, A = 38, S = 39, K = 45,
                              C = 54, V = 55, B = 56, SPACE = 65, CAPS_LOCK = 66, F1 = 67, F6 = 72, F7 = 73,
                              F20 = 198, MUTE = 121;
inline constexpr std::uint8_t SHIFT_L = 50, SHIFT_R = 62, CONTROL_L = 37, CONTROL_R = 105, ALT_L = 64,
                              ALT_R = 108, SUPER_L = 133, SUPER_R = 134;
}  // namespace us_key

// The key symbol a US map gives a key code's first level: the modifier keys
// and Caps Lock, which the listener tells apart by it; 0 for the others.
std::uint32_t us_keysym(std::uint8_t keycode);
// A key event of that map.
RawKeyEvent us_key_event(InputEventType type, std::uint8_t keycode, std::uint32_t state = 0);

class FakeKeySource final : public KeySource {
 public:
  Result<void> can_capture() override;
  Result<void> start(KeyEventHandler on_event, std::function<void()> on_ended) override;
  void stop() override;
  std::vector<SwallowedKey> set_swallowed(std::vector<SwallowedKey> keys) override;
  // Another program holds `key`: asked to swallow it, the source answers it
  // as held and leaves it out.
  void hold_elsewhere(SwallowedKey key);

  // With a text: can_capture answers it; empty: capture is possible.
  void set_capture_unavailable(std::string reason);
  // Makes the next start fail with this text.
  void fail_start(std::string text);

  // Delivers one event; returns the handler's answer, false when not running.
  bool emit(const RawKeyEvent& event);
  // Shortcuts for the common events.
  // A key press or release; `state` is the modifier mask before the event.
  bool press(std::uint8_t keycode, std::uint32_t state = 0);
  bool release(std::uint8_t keycode, std::uint32_t state = 0);

  // The source's thread ending by itself (the display went away).
  void end();

  bool running() const;
  int start_count() const;
  std::vector<SwallowedKey> swallowed() const;

 private:
  mutable std::mutex mutex_;
  std::string capture_unavailable_;
  std::optional<std::string> start_failure_;
  KeyEventHandler on_event_;
  std::function<void()> on_ended_;
  bool running_ = false;
  int start_count_ = 0;
  std::vector<SwallowedKey> swallowed_;
  std::vector<SwallowedKey> held_elsewhere_;
};

}  // namespace brindlow::os
