#pragma once
// A clock that only moves when told to, or when code sleeps on it: a sleep
// returns at once and advances the clock by its length.

#include <atomic>
#include <mutex>

#include "common/clock.h"

namespace brindlow::testing {

class FakeClock final : public Clock {
 public:
  FakeClock() : steady_(SteadyTime{} + std::chrono::hours(1)), system_(SystemTime{} + std::chrono::hours(24 * 365 * 50)) {}

  SteadyTime now() const override { std::lock_guard l(m_); return steady_; }
  SystemTime system_now() const override { std::lock_guard l(m_); return system_; }
  void sleep_for(std::chrono::nanoseconds d) override { advance(d); ++sleeps_; }

  void advance(std::chrono::nanoseconds d) {
    std::lock_guard l(m_);
    steady_ += std::chrono::duration_cast<SteadyTime::duration>(d);
    system_ += std::chrono::duration_cast<SystemTime::duration>(d);
  }
  void set_system_time(SystemTime t) { std::lock_guard l(m_); system_ = t; }
  int sleep_count() const { return sleeps_.load(); }

 private:
  mutable std::mutex m_;
  SteadyTime steady_;
  SystemTime system_;
  std::atomic<int> sleeps_{0};
};

}  // namespace brindlow::testing
