/*
 * Feeds key events made by a test to the handler given at start, and keeps the list of keys to
 * swallow. A successful start stores both callbacks and sets the running flag; events are
 * delivered only while it is set. Stopping and a source that ends by itself take the same path,
 * which drops the handler and then reports the end once. Callbacks are taken out under the mutex
 * and called without it, so they may call back into the source.
 */
#include "os/fake/fake_key_source.h"

#include <utility>

namespace brindlow::os {

std::uint32_t us_keysym(std::uint8_t keycode) {
  switch (keycode) {
    case us_key::SHIFT_L: return keysym::SHIFT_L;
    case us_key::SHIFT_R: return keysym::SHIFT_R;
    case us_key::CONTROL_L: return keysym::CONTROL_L;
    case us_key::CONTROL_R: return keysym::CONTROL_R;
    case us_key::ALT_L: return keysym::ALT_L;
    case us_key::ALT_R: return keysym::ALT_R;
    case us_key::SUPER_L: return keysym::SUPER_L;
    case us_key::SUPER_R: return keysym::SUPER_R;
    case us_key::CAPS_LOCK: return keysym::CAPS_LOCK;
    default: return 0;
  }
}

RawKeyEvent us_key_event(InputEventType type, std::uint8_t keycode, std::uint32_t state) {
  return {type, keycode, us_keysym(keycode), state, 0};
}

Result<void> FakeKeySource::can_capture() {
  std::lock_guard lock(mutex_);
  if (capture_unavailable_.empty()) return ok();
  return err(capture_unavailable_);
}

Result<void> FakeKeySource::start(KeyEventHandler on_event, std::function<void()> on_ended) {
  std::lock_guard lock(mutex_);
  // Counts failed starts as well.
  ++start_count_;
  if (start_failure_) {
    std::string text = std::move(*start_failure_);
    // The failure serves one start only; the next one succeeds unless fail_start is called again.
    // Callbacks and running state are left as they were.
    start_failure_.reset();
    return err(std::move(text));
  }
  on_event_ = std::move(on_event);
  on_ended_ = std::move(on_ended);
  running_ = true;
  return ok();
}

void FakeKeySource::stop() { end(); }

void FakeKeySource::end() {
  std::function<void()> ended;
  {
    std::lock_guard lock(mutex_);
    // A second end finds the flag cleared and returns, so on_ended runs at most once for each
    // successful start.
    if (!running_) return;
    running_ = false;
    on_event_ = nullptr;
    ended = std::move(on_ended_);
    on_ended_ = nullptr;
  }
  if (ended) ended();
}

std::vector<SwallowedKey> FakeKeySource::set_swallowed(std::vector<SwallowedKey> keys) {
  std::lock_guard lock(mutex_);
  // Each call replaces the whole list. With A held elsewhere, asking for A and B stores B and
  // returns A.
  swallowed_.clear();
  std::vector<SwallowedKey> refused;
  for (const auto& key : keys) {
    bool elsewhere = false;
    for (const auto& held : held_elsewhere_) elsewhere = elsewhere || held == key;
    (elsewhere ? refused : swallowed_).push_back(key);
  }
  return refused;
}

void FakeKeySource::hold_elsewhere(SwallowedKey key) {
  std::lock_guard lock(mutex_);
  // Affects later set_swallowed calls only; a key already in the swallowed list stays there.
  held_elsewhere_.push_back(key);
}

void FakeKeySource::set_capture_unavailable(std::string reason) {
  std::lock_guard lock(mutex_);
  capture_unavailable_ = std::move(reason);
}

void FakeKeySource::fail_start(std::string text) {
  std::lock_guard lock(mutex_);
  start_failure_ = std::move(text);
}

bool FakeKeySource::emit(const RawKeyEvent& event) {
  KeyEventHandler handler;
  {
    std::lock_guard lock(mutex_);
    if (!running_) return false;
    // An end() on another thread after this copy does not stop the event: the copied handler still
    // receives it.
    handler = on_event_;
  }
  return handler(event);
}

bool FakeKeySource::press(std::uint8_t keycode, std::uint32_t state) {
  return emit(us_key_event(InputEventType::KeyDown, keycode, state));
}

bool FakeKeySource::release(std::uint8_t keycode, std::uint32_t state) {
  return emit(us_key_event(InputEventType::KeyUp, keycode, state));
}

bool FakeKeySource::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

int FakeKeySource::start_count() const {
  std::lock_guard lock(mutex_);
  return start_count_;
}

std::vector<SwallowedKey> FakeKeySource::swallowed() const {
  std::lock_guard lock(mutex_);
  return swallowed_;
}

}  // namespace brindlow::os
