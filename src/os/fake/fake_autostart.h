#pragma once
// A fake login item: an enabled flag in memory, and a failure a test may ask
// for, so the settings' login-item switch is tested without a desktop.
//
// Thread-safety: all members lock; any thread may call them.

#include <mutex>
#include <optional>
#include <string>

#include "os/autostart.h"

namespace brindlow::os {

class FakeAutostart final : public Autostart {
 public:
  explicit FakeAutostart(bool enabled = false) : enabled_(enabled) {}

  // The next enable() and disable() fail with `error` (none: they succeed).
  void fail_with(std::optional<std::string> error);

  Result<void> enable() const override;
  Result<void> disable() const override;
  bool is_enabled() const override;

 private:
  mutable std::mutex mutex_;
  mutable bool enabled_;
  std::optional<std::string> error_;
};

}  // namespace brindlow::os
