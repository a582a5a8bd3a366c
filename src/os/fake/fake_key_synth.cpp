/*
 * Turns key requests into text lines and collects them in one keyboard shared by all handles. The
 * factory makes a handle or refuses; each handle method builds its line and passes it to record(),
 * which either answers a planned failure or stores the line with a time. The handles hold no state
 * besides their shared pointer, so tests read everything from the keyboard, even after a handle is
 * gone.
 */
#include "os/fake/fake_key_synth.h"

namespace brindlow::os {

namespace {

class FakeKeySynth final : public KeySynth {
 public:
  explicit FakeKeySynth(std::shared_ptr<FakeKeyboard> keyboard) : keyboard_(std::move(keyboard)) {}

  Result<void> key(NamedKey key, KeyDirection direction) override {
    return keyboard_->record(std::string(key_direction_text(direction)) + " " + std::string(named_key_text(key)));
  }
  Result<void> at_position(KeyPosition key, KeyDirection direction) override {
    return keyboard_->record(std::string(key_direction_text(direction)) + " " + std::string(key_position_text(key)));
  }
  Result<void> text(std::string_view utf8) override {
    // Empty text succeeds without reaching record(), so it leaves no line and uses up no planned
    // failure.
    if (utf8.empty()) return ok();
    return keyboard_->record("text " + std::string(utf8));
  }

 private:
  std::shared_ptr<FakeKeyboard> keyboard_;
};

}  // namespace

KeySynthFactory FakeKeyboard::factory() {
  // The keyboard must already be owned by a shared_ptr, or shared_from_this throws. The captured
  // pointer keeps it alive as long as the factory exists.
  return [self = shared_from_this()]() -> Result<std::unique_ptr<KeySynth>> {
    std::lock_guard lock(self->mutex_);
    // Attempts count refusals too; created_ grows only past the refusal check.
    ++self->attempts_;
    if (self->refusal_) return err(*self->refusal_);
    ++self->created_;
    return std::unique_ptr<KeySynth>(std::make_unique<FakeKeySynth>(self));
  };
}

void FakeKeyboard::refuse_creation(std::optional<std::string> message) {
  std::lock_guard lock(mutex_);
  refusal_ = std::move(message);
}

void FakeKeyboard::fail(const std::string& line, const std::string& message, std::size_t times) {
  std::lock_guard lock(mutex_);
  // Replaces an earlier plan for the same line, count included.
  failures_[line] = Failure{message, times};
}

Result<void> FakeKeyboard::record(const std::string& line) {
  std::lock_guard lock(mutex_);
  auto found = failures_.find(line);
  if (found != failures_.end()) {
    // Copied before the erase below destroys the entry.
    std::string message = found->second.message;
    // With times 2 the count goes 2, 1, 0: two calls fail, the entry is erased and the third is
    // recorded. A count that starts at 0 skips the decrement and fails every time.
    if (found->second.remaining > 0 && --found->second.remaining == 0) failures_.erase(found);
    return err(std::move(message));
  }
  events_.push_back(Event{line, clock_ ? clock_->now() : Clock::SteadyTime{}});
  // The prefix is five characters long, so "text héllo" adds "héllo".
  if (line.rfind("text ", 0) == 0) typed_ += line.substr(5);
  return ok();
}

std::vector<std::string> FakeKeyboard::lines() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& e : events_) out.push_back(e.line);
  return out;
}

std::vector<FakeKeyboard::Event> FakeKeyboard::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::string FakeKeyboard::typed() const {
  std::lock_guard lock(mutex_);
  return typed_;
}

void FakeKeyboard::clear() {
  std::lock_guard lock(mutex_);
  // Planned failures, the refusal and both counters survive a clear.
  events_.clear();
  typed_.clear();
}

std::size_t FakeKeyboard::created_count() const {
  std::lock_guard lock(mutex_);
  return created_;
}

std::size_t FakeKeyboard::creation_attempts() const {
  std::lock_guard lock(mutex_);
  return attempts_;
}

}  // namespace brindlow::os
