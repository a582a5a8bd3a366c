#pragma once
// Clock: the one way code reads time and waits. Rules with 10 s, 30 s or 300 s
// windows are tested with FakeClock (tests/support), which makes sleeps return
// at once and advances its own time instead.
//
// Thread-safety: implementations are safe to call from any thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace brindlow {

// A one-way "stop now" flag that wakes whoever sleeps on it. Written with
// plain mutexes rather than std::stop_token, whose callback list the thread
// sanitizer cannot follow in this standard library.
// Lock order: the signal's own mutex, then a subscriber's mutex.
class StopSignal {
 public:
  // Sets the flag and wakes every subscribed sleeper; later calls do nothing.
  void request_stop();
  bool stop_requested() const { return stopped_.load(std::memory_order_acquire); }

  // While alive, a stop request notifies `wake` with `mutex` held, so a
  // sleeper that checks `stop_requested()` under `mutex` never misses it.
  class Subscription {
   public:
    Subscription(StopSignal& signal, std::mutex& mutex, std::condition_variable& wake);
    ~Subscription();
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

   private:
    StopSignal& signal_;
    std::mutex* mutex_;
    std::condition_variable* wake_;
  };

 private:
  struct Waiter {
    std::mutex* mutex;
    std::condition_variable* wake;
  };
  std::mutex mutex_;
  std::atomic<bool> stopped_{false};
  std::vector<Waiter> waiters_;
};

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
  virtual bool sleep_unless_stopped(std::chrono::nanoseconds duration, StopSignal& stop);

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
