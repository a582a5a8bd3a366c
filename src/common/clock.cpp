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
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  // Nothing but a stop request notifies this private variable; the wait
  // with a predicate rides out spurious wake-ups until the end.
  wake.wait_until(lock, stop, std::chrono::steady_clock::now() + duration, [] { return false; });
  return !stop.stop_requested();
}

void SystemClock::sleep_for(std::chrono::nanoseconds duration) {
  if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

}  // namespace brindlow
