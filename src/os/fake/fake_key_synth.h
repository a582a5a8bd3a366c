#pragma once
// A keyboard for tests: handles made by its factory record every key event
// as a line ("press Meta", "click position V", "release Shift",
// "text héllo"), stamped with the test's clock when one is given. The factory can be told to refuse
// (as an untrusted process is refused), and any event line can be told to
// fail with a message, once or always.
//
// Thread-safety: every member may be called from any thread.

#include <cstddef>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/clock.h"
#include "os/key_synth.h"

namespace brindlow::os {

class FakeKeyboard : public std::enable_shared_from_this<FakeKeyboard> {
 public:
  explicit FakeKeyboard(std::shared_ptr<Clock> clock = nullptr) : clock_(std::move(clock)) {}

  struct Event {
    std::string line;
    Clock::SteadyTime at{};
  };

  KeySynthFactory factory();

  // Creation fails with `message` until cleared with an empty optional.
  void refuse_creation(std::optional<std::string> message);
  // The event `line` fails with `message`; `times` 0 means every time.
  void fail(const std::string& line, const std::string& message, std::size_t times = 0);

  std::vector<std::string> lines() const;
  std::vector<Event> events() const;
  // Everything typed through `text`, joined.
  std::string typed() const;
  void clear();
  std::size_t created_count() const;
  std::size_t creation_attempts() const;

  Result<void> record(const std::string& line);

 private:
  struct Failure {
    std::string message;
    std::size_t remaining = 0;  // 0: always
  };
  std::shared_ptr<Clock> clock_;
  mutable std::mutex mutex_;
  std::vector<Event> events_;
  std::string typed_;
  std::map<std::string, Failure> failures_;
  std::optional<std::string> refusal_;
  std::size_t created_ = 0;
  std::size_t attempts_ = 0;
};

}  // namespace brindlow::os
