#pragma once
// A focused window a test sets, for paste's choice of keys and the
// separator between two dictations.

#include <mutex>

#include "os/focused_window.h"

namespace brindlow::os {

class FakeFocusedWindow final : public FocusedWindowSource {
 public:
  std::optional<FocusedWindow> focused_window() override {
    std::lock_guard lock(mutex_);
    return window_;
  }
  void set(std::optional<FocusedWindow> window) {
    std::lock_guard lock(mutex_);
    window_ = std::move(window);
  }

 private:
  std::mutex mutex_;
  std::optional<FocusedWindow> window_;
};

}  // namespace brindlow::os
