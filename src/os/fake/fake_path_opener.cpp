/*
 * Stores requested paths and an optional error behind one mutex; no path is checked or opened, so
 * success says nothing about whether it exists.
 */
#include "os/fake/fake_path_opener.h"

namespace brindlow::os {

Result<void> FakePathOpener::open_path(const std::string& path) {
  std::lock_guard lock(mutex_);
  opened_.push_back(path);
  if (error_) return err(*error_);
  return ok();
}

void FakePathOpener::fail_with(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  error_ = std::move(error);
}

std::vector<std::string> FakePathOpener::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

}  // namespace brindlow::os
