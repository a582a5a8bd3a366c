/*
 * Keeps the login item as a flag in memory; a stored error makes both switches fail before the
 * flag is read or changed, and stays in force until fail_with replaces it.
 */
#include "os/fake/fake_autostart.h"

namespace brindlow::os {

void FakeAutostart::fail_with(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  error_ = std::move(error);
}

Result<void> FakeAutostart::enable() const {
  std::lock_guard lock(mutex_);
  if (error_) return err(*error_);
  enabled_ = true;
  return ok();
}

Result<void> FakeAutostart::disable() const {
  std::lock_guard lock(mutex_);
  if (error_) return err(*error_);
  // Removing an absent item is an error, while enabling twice succeeds.
  if (!enabled_) return err("No login item to remove (os error 2)");
  enabled_ = false;
  return ok();
}

bool FakeAutostart::is_enabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

}  // namespace brindlow::os
