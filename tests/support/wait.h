#pragma once
// Waits in real time for something another thread or process makes true:
// for integration tests against real servers, whose answers take their time.

#include <chrono>
#include <thread>

namespace brindlow::testing {

// True once `pred()` holds; false when `limit` passed first. Checks every 5 ms.
// The limit only bounds a wait that is failing anyway: it is long, so that a
// machine loaded well past its cores does not fail a test whose event is
// merely late.
template <class Pred>
bool wait_for(Pred pred, std::chrono::milliseconds limit = std::chrono::milliseconds(60000)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace brindlow::testing
