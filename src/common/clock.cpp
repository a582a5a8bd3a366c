#include "common/clock.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace brindlow {

std::shared_ptr<Clock> Clock::real() {
  static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
  return clock;
}

bool Clock::sleep_unless_stopped(std::chrono::nanoseconds duration, std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable wake;
  bool stopped = false;
  // Runs at once when the stop is already requested; its destructor waits
  // for a run on another thread to finish, so the locals outlive it.
  std::stop_callback on_stop(stop, [&] {
    std::lock_guard lock(mutex);
    stopped = true;
    wake.notify_all();
  });
  std::unique_lock lock(mutex);
  wake.wait_for(lock, duration, [&] { return stopped; });
  return !stopped;
}

void SystemClock::sleep_for(std::chrono::nanoseconds duration) {
  if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

}  // namespace brindlow
