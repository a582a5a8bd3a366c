#pragma once
// Clock: the one way code reads time and waits. Rules with 10 s, 30 s or 300 s
// windows are tested with FakeClock (tests/support), which makes sleeps return
// at once and advances its own time instead.
//
// Thread-safety: implementations are safe to call from any thread.

#include <chrono>
#include <memory>
#include <stop_token>

namespace brindlow {

class Clock {
 public:
  using SteadyTime = std::chrono::steady_clock::time_point;
  using SystemTime = std::chrono::system_clock::time_point;

  virtual ~Clock() = default;
  virtual SteadyTime now() const = 0;
  virtual SystemTime system_now() const = 0;
  virtual void sleep_for(std::chrono::nanoseconds duration) = 0;
  // Sleeps for `duration` unless `stop` is requested first; true when the
  // whole duration passed. For service threads that must end at once when
  // their owner shuts down. FakeClock holds these sleeps until the test has
  // moved its time past their end, so a background loop never drives a
  // test's time.
  virtual bool sleep_unless_stopped(std::chrono::nanoseconds duration, std::stop_token stop);

  // The process-wide real clock; managers get it handed in at construction.
  static std::shared_ptr<Clock> real();
};

class SystemClock final : public Clock {
 public:
  SteadyTime now() const override { return std::chrono::steady_clock::now(); }
  SystemTime system_now() const override { return std::chrono::system_clock::now(); }
  void sleep_for(std::chrono::nanoseconds duration) override;
};

}  // namespace brindlow
