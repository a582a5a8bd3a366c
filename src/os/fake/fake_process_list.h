#pragma once
// A process list a test fills: the names it holds, in their order, and how
// often the list was taken.

#include <atomic>
#include <mutex>

#include "os/process_list.h"

namespace brindlow::os {

class FakeProcessList final : public ProcessList {
 public:
  explicit FakeProcessList(std::vector<std::string> names = {}) : names_(std::move(names)) {}

  std::vector<std::string> process_names() const override {
    ++calls_;
    std::lock_guard lock(mutex_);
    return names_;
  }
  void set_names(std::vector<std::string> names) {
    std::lock_guard lock(mutex_);
    names_ = std::move(names);
  }
  int calls() const { return calls_.load(); }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> names_;
  mutable std::atomic<int> calls_{0};
};

}  // namespace brindlow::os
