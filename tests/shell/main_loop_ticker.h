#pragma once
// A helper for tests that run the real main loop.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "shell/shell.h"

namespace brindlow::shell::testing_loop {

// Posts `tick` to the main thread every 50 ms until stopped, so a test can
// watch the loop from inside it without sleeping on the main thread.
class Ticker {
 public:
  Ticker(AppHandle app, std::function<void()> tick) : app_(std::move(app)) {
    thread_ = std::thread([this, tick = std::move(tick)] {
      std::unique_lock lock(mutex_);
      while (!stopped_) {
        if (cv_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopped_; })) break;
        (void)app_.run_on_main_thread(tick);
      }
    });
  }
  ~Ticker() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  AppHandle app_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace brindlow::shell::testing_loop
