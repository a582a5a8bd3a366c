#pragma once
// A key source for tests: events are pushed in by the test and handed to the
// handler on the test's thread, which stands in for the source's own thread.
// It records what it was asked to swallow and can refuse trust or start.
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

class FakeKeySource final : public KeySource {
 public:
  bool is_trusted() override;
  Result<void> start(KeyEventHandler on_event, std::function<void()> on_ended) override;
  void stop() override;
  std::vector<SwallowedKey> set_swallowed(std::vector<SwallowedKey> keys) override;
  // Another program holds `key`: asked to swallow it, the source answers it
  // as held and leaves it out.
  void hold_elsewhere(SwallowedKey key);

  void set_trusted(bool trusted);
  // Makes the next start fail with this text.
  void fail_start(std::string text);

  // Delivers one event; returns the handler's answer, false when not running.
  bool emit(const RawKeyEvent& event);
  // Shortcuts for the common events.
  bool key_down(std::uint16_t keycode, std::uint64_t flags = 0);
  bool key_up(std::uint16_t keycode, std::uint64_t flags = 0);
  bool flags_changed(std::uint16_t keycode, std::uint64_t flags = 0);

  // The source's thread ending by itself (the display went away).
  void end();

  bool running() const;
  int start_count() const;
  std::vector<SwallowedKey> swallowed() const;

 private:
  mutable std::mutex mutex_;
  bool trusted_ = true;
  std::optional<std::string> start_failure_;
  KeyEventHandler on_event_;
  std::function<void()> on_ended_;
  bool running_ = false;
  int start_count_ = 0;
  std::vector<SwallowedKey> swallowed_;
  std::vector<SwallowedKey> held_elsewhere_;
};

}  // namespace brindlow::os
