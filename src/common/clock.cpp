/*
 * Implements real-time sleeping and the stop signal that can cut a sleep short. A sleeper
 * subscribes its own mutex and condition variable, and request_stop sets the flag before notifying
 * each subscriber.
 */
#include "common/clock.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace brindlow {

std::shared_ptr<Clock> Clock::real() {
  // Never destroyed: detached workers sleep on it and may still ask for it
  // while the process runs its exit handlers.
  static const auto* const clock = new std::shared_ptr<Clock>(std::make_shared<SystemClock>());
  return *clock;
}

void StopSignal::request_stop() {
  std::lock_guard lock(mutex_);
  if (stopped_.exchange(true, std::memory_order_acq_rel)) return;
  for (const Waiter& w : waiters_) {
    // With this mutex held, the sleeper is either already waiting or has yet to check the flag, so
    // the wake-up cannot fall between its check and its wait.
    std::lock_guard waiter_lock(*w.mutex);
    w.wake->notify_all();
  }
}

StopSignal::Subscription::Subscription(StopSignal& signal, std::mutex& mutex, std::condition_variable& wake)
    : signal_(signal), mutex_(&mutex), wake_(&wake) {
  std::lock_guard lock(signal_.mutex_);
  signal_.waiters_.push_back({mutex_, wake_});
}

StopSignal::Subscription::~Subscription() {
  std::lock_guard lock(signal_.mutex_);
  auto& waiters = signal_.waiters_;
  for (auto it = waiters.begin(); it != waiters.end(); ++it) {
    if (it->mutex == mutex_ && it->wake == wake_) {
      waiters.erase(it);
      break;
    }
  }
}

bool Clock::sleep_unless_stopped(std::chrono::nanoseconds duration, StopSignal& stop) {
  std::mutex mutex;
  std::condition_variable wake;
  StopSignal::Subscription subscription(stop, mutex, wake);
  // Declared last, so it unlocks before the subscription's destructor takes the signal's mutex,
  // which keeps the lock order.
  std::unique_lock lock(mutex);
  wake.wait_for(lock, duration, [&] { return stop.stop_requested(); });
  return !stop.stop_requested();
}

void SystemClock::sleep_for(std::chrono::nanoseconds duration) {
  if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

}  // namespace brindlow
