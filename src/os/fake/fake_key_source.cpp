#include "os/fake/fake_key_source.h"

#include <utility>

namespace brindlow::os {

bool FakeKeySource::is_trusted() {
  std::lock_guard lock(mutex_);
  return trusted_;
}

Result<void> FakeKeySource::start(KeyEventHandler on_event, std::function<void()> on_ended) {
  std::lock_guard lock(mutex_);
  ++start_count_;
  if (start_failure_) {
    std::string text = std::move(*start_failure_);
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
  held_elsewhere_.push_back(key);
}

void FakeKeySource::set_trusted(bool trusted) {
  std::lock_guard lock(mutex_);
  trusted_ = trusted;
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
    handler = on_event_;
  }
  return handler(event);
}

bool FakeKeySource::key_down(std::uint16_t keycode, std::uint64_t flags) {
  return emit({KeyEventType::KeyDown, keycode, flags, 0});
}

bool FakeKeySource::key_up(std::uint16_t keycode, std::uint64_t flags) {
  return emit({KeyEventType::KeyUp, keycode, flags, 0});
}

bool FakeKeySource::flags_changed(std::uint16_t keycode, std::uint64_t flags) {
  return emit({KeyEventType::FlagsChanged, keycode, flags, 0});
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
