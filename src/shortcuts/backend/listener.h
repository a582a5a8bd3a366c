#pragma once
// KeyboardListener: watches the keyboard and the mouse buttons system-wide
// through a key source, tracks the held left/right modifier keys and turns
// each relevant input event into a KeyEvent on an unbounded channel. With a
// blocking set it also swallows the presses of the hotkeys in that set, so
// the focused application does not see them.
//
// Ownership: the listener owns its channel and stops its source when
// destroyed. Thread-safety: every member may be called from any thread.

#include <chrono>
#include <memory>
#include <optional>

#include "shortcuts/backend/error.h"
#include "shortcuts/backend/listener_state.h"
#include "shortcuts/backend/key_event.h"
#include "os/key_source.h"

namespace brindlow::shortcuts::backend {

class KeyboardListener {
 public:
  // CaptureUnavailable with the source's text when this desktop does not let
  // it capture keys (nothing is started); CaptureStart with the source's
  // text when it cannot start.
  static Outcome<std::unique_ptr<KeyboardListener>> new_internal(
      std::shared_ptr<os::KeySource> source, std::shared_ptr<BlockingSet> blocking);

  ~KeyboardListener();
  KeyboardListener(const KeyboardListener&) = delete;
  KeyboardListener& operator=(const KeyboardListener&) = delete;

  // The oldest queued event, without waiting.
  std::optional<KeyEvent> try_recv();
  // Timeout when nothing arrived in time; EventLoopNotRunning once the
  // source has ended and the queue is empty.
  Outcome<KeyEvent> recv_timeout(std::chrono::nanoseconds timeout);
  // Waits without a limit; EventLoopNotRunning as above.
  Outcome<KeyEvent> recv();

  // Stops the source and closes the channel (queued events stay readable).
  // Idempotent.
  void stop();

 private:
  KeyboardListener(std::shared_ptr<os::KeySource> source, std::shared_ptr<ListenerState> state,
                   std::shared_ptr<Channel<KeyEvent>> events, std::shared_ptr<BlockingSet> blocking);

  std::shared_ptr<os::KeySource> source_;
  std::shared_ptr<ListenerState> state_;
  std::shared_ptr<Channel<KeyEvent>> events_;
  std::shared_ptr<BlockingSet> blocking_;
};

// The combinations a key source is asked to swallow for these hotkeys: those
// with a keyboard key that has a code and without Fn (sources that swallow
// ahead of time cannot see Fn, so such a grab would take the plain key).
std::vector<os::SwallowedKey> swallowed_keys(const std::vector<Hotkey>& hotkeys);

}  // namespace brindlow::shortcuts::backend
