#pragma once
// FakePowerSupplies: a battery answer or an error set by the test.

#include <optional>
#include <string>

#include "os/power_supplies.h"

namespace brindlow::os {

struct FakePowerSupplies final : PowerSupplies {
  bool battery = false;
  std::optional<std::string> error;  // answered instead of `battery` when set

  Result<bool> has_system_battery() const override {
    if (error) return err(*error);
    return battery;
  }
};

}  // namespace brindlow::os
