#pragma once
// A clock that only moves when told to, or when code sleeps on it: a sleep
// returns at once and advances the clock by its length.
//
// Stoppable sleeps (sleep_unless_stopped) are different: they are what
// background service threads use, so they block until the test has advanced
// the clock past their end (or the stop is requested), and never move the
// clock themselves. `wait_for_blocked_sleepers` lets a test wait, in real
// time, until such threads are parked again.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <thread>

#include "common/clock.h"

namespace brindlow::testing {

class FakeClock final : public Clock {
 public:
  FakeClock() : steady_(SteadyTime{} + std::chrono::hours(1)), system_(SystemTime{} + std::chrono::hours(24 * 365 * 50)) {}

  SteadyTime now() const override { std::lock_guard l(m_); return steady_; }
  SystemTime system_now() const override { std::lock_guard l(m_); return system_; }
  void sleep_for(std::chrono::nanoseconds d) override { advance(d); ++sleeps_; }

  bool sleep_unless_stopped(std::chrono::nanoseconds d, StopSignal& stop) override {
    // Subscribed before m_ is taken: a stop request takes m_ to wake us.
    StopSignal::Subscription subscription(stop, m_, changed_);
    std::unique_lock l(m_);
    const SteadyTime end = steady_ + std::chrono::duration_cast<SteadyTime::duration>(d);
    const std::chrono::milliseconds late = late_stopped_wake_;
    auto parked = deadlines_.insert(end);
    changed_.notify_all();
    changed_.wait(l, [&] { return stop.stop_requested() || steady_ >= end; });
    deadlines_.erase(parked);
    changed_.notify_all();
    if (!stop.stop_requested()) return true;
    l.unlock();
    std::this_thread::sleep_for(late);
    return false;
  }

  // Stoppable sleeps begun from now on that a stop ends return only after
  // `delay` of real time: the thread the scheduler of a loaded machine runs
  // again late, which is when shutdown races show.
  void wake_late_when_stopped(std::chrono::milliseconds delay) {
    std::lock_guard l(m_);
    late_stopped_wake_ = delay;
  }

  void advance(std::chrono::nanoseconds d) {
    {
      std::lock_guard l(m_);
      steady_ += std::chrono::duration_cast<SteadyTime::duration>(d);
      system_ += std::chrono::duration_cast<SystemTime::duration>(d);
    }
    changed_.notify_all();
  }
  void set_system_time(SystemTime t) { std::lock_guard l(m_); system_ = t; }
  int sleep_count() const { return sleeps_.load(); }

  // Threads now parked in sleep_unless_stopped.
  std::size_t blocked_sleepers() const { std::lock_guard l(m_); return deadlines_.size(); }
  // Waits up to `timeout` of real time until exactly `n` threads are parked
  // in sleep_unless_stopped, each with an end still ahead of the clock (so a
  // sleeper the last advance released counts only once it has parked
  // again); false on timeout.
  bool wait_for_blocked_sleepers(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
    std::unique_lock l(m_);
    return changed_.wait_for(l, timeout, [&] {
      return deadlines_.size() == n && (deadlines_.empty() || *deadlines_.begin() > steady_);
    });
  }

 private:
  mutable std::mutex m_;
  mutable std::condition_variable changed_;
  SteadyTime steady_;
  SystemTime system_;
  std::multiset<SteadyTime> deadlines_;  // ends of the parked stoppable sleeps
  std::atomic<int> sleeps_{0};
  std::chrono::milliseconds late_stopped_wake_{0};
};

}  // namespace brindlow::testing
