/*
 * Connects a key source to a channel of key events and keeps the source's list of swallowed
 * combinations in step with the blocking set. Raw events arrive through a callback that passes
 * them to handle_raw_key_event, which queues the results for the receive methods. Changes to the
 * blocking set travel the other way, through an observer that hands the new list to the source and
 * reports which hotkeys it refused. Stopping undoes both connections.
 */
#include "shortcuts/backend/listener.h"

#include <algorithm>
#include <utility>

#include "shortcuts/backend/keycode.h"
#include "shortcuts/backend/key_event_handler.h"

namespace brindlow::shortcuts::backend {

std::vector<os::SwallowedKey> swallowed_keys(const std::vector<Hotkey>& hotkeys) {
  std::vector<os::SwallowedKey> keys;
  for (const auto& hotkey : hotkeys) {
    if (!hotkey.key || hotkey.modifiers.intersects(Modifiers::FN)) continue;
    const auto code = key_to_keycode(*hotkey.key);
    if (!code) continue;
    // The mask has one bit per modifier kind, so the side is lost here: "cmd+a" and "cmd_left+a"
    // both become code 38 with SUPER_MASK. That is why equal entries are dropped below.
    std::uint32_t mask = 0;
    if (hotkey.modifiers.intersects(Modifiers::SHIFT)) mask |= os::SHIFT_MASK;
    if (hotkey.modifiers.intersects(Modifiers::CTRL)) mask |= os::CONTROL_MASK;
    if (hotkey.modifiers.intersects(Modifiers::OPT)) mask |= os::ALT_MASK;
    if (hotkey.modifiers.intersects(Modifiers::CMD)) mask |= os::SUPER_MASK;
    const os::SwallowedKey entry{*code, mask};
    bool seen = false;
    for (const auto& k : keys) seen = seen || k == entry;
    if (!seen) keys.push_back(entry);
  }
  return keys;
}

KeyboardListener::KeyboardListener(std::shared_ptr<os::KeySource> source, std::shared_ptr<ListenerState> state,
                                   std::shared_ptr<Channel<KeyEvent>> events, std::shared_ptr<BlockingSet> blocking)
    : source_(std::move(source)), state_(std::move(state)), events_(std::move(events)), blocking_(std::move(blocking)) {}

Outcome<std::unique_ptr<KeyboardListener>> KeyboardListener::new_internal(std::shared_ptr<os::KeySource> source,
                                                                          std::shared_ptr<BlockingSet> blocking) {
  if (auto capture = source->can_capture(); capture.is_err()) {
    return Error(ErrorKind::CaptureUnavailable, capture.error());
  }

  auto events = std::make_shared<Channel<KeyEvent>>();
  auto state = std::make_shared<ListenerState>();
  // Sender and blocking set must be in place before start(), as the callback may use them as soon
  // as the source runs.
  state->sender = events;
  state->blocking = blocking;

  // The callbacks hold shared pointers of their own, so state and channel live as long as the
  // source keeps the callbacks.
  auto started = source->start(
      [state](const os::RawKeyEvent& event) { return handle_raw_key_event(*state, event); },
      [events] { events->close(); });
  if (started.is_err()) return Error(ErrorKind::CaptureStart, started.error());

  if (blocking) {
    // A weak pointer, so that the observer stored in the blocking set does not keep the source
    // alive.
    std::weak_ptr<os::KeySource> weak = source;
    // Installing the observer also calls it at once, so hotkeys already in the set reach the
    // source too.
    blocking->set_observer([weak](const std::vector<Hotkey>& hotkeys) {
      std::vector<Hotkey> held_elsewhere;
      auto src = weak.lock();
      if (!src) return held_elsewhere;
      const std::vector<os::SwallowedKey> refused = src->set_swallowed(swallowed_keys(hotkeys));
      for (const auto& hotkey : hotkeys) {
        // One hotkey gives at most one entry, so front() is all there is. Hotkeys sharing a
        // refused entry are all reported, while one without an entry, such as a mouse button,
        // never is.
        const auto keys = swallowed_keys({hotkey});
        if (!keys.empty() && std::find(refused.begin(), refused.end(), keys.front()) != refused.end())
          held_elsewhere.push_back(hotkey);
      }
      return held_elsewhere;
    });
  }
  return std::unique_ptr<KeyboardListener>(
      new KeyboardListener(std::move(source), std::move(state), std::move(events), std::move(blocking)));
}

KeyboardListener::~KeyboardListener() { stop(); }

void KeyboardListener::stop() {
  // The observer goes first; otherwise a hotkey inserted during the stop could hand the source a
  // new list after it was cleared.
  if (blocking_) blocking_->set_observer(nullptr);
  source_->set_swallowed({});
  source_->stop();
  events_->close();
}

std::optional<KeyEvent> KeyboardListener::try_recv() { return events_->try_recv(); }

Outcome<KeyEvent> KeyboardListener::recv_timeout(std::chrono::nanoseconds timeout) {
  if (auto event = events_->recv_timeout(timeout)) return *event;
  // Checked only after the receive came back empty, so events still queued are delivered before
  // the end is reported.
  if (events_->is_closed()) return Error(ErrorKind::EventLoopNotRunning);
  return Error(ErrorKind::Timeout);
}

Outcome<KeyEvent> KeyboardListener::recv() {
  if (auto event = events_->recv()) return *event;
  return Error(ErrorKind::EventLoopNotRunning);
}

}  // namespace brindlow::shortcuts::backend
