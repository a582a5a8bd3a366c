#pragma once
// PowerSupplies: whether the machine runs on a battery of its own, the
// application's test for "this is a laptop".
//
// The Linux implementation reads the power-supply class folder of sysfs
// (os/linux/sysfs_power_supplies.h); tests point it at a folder of their own
// or use FakePowerSupplies (os/fake/fake_power_supplies.h).
//
// Thread-safety: implementations are safe to call from any thread.

#include <memory>

#include "common/result.h"

namespace brindlow::os {

class PowerSupplies {
 public:
  virtual ~PowerSupplies() = default;
  // True when a battery that powers the system itself is present (the
  // battery of a wireless mouse or headset does not count). Error: the
  // platform's text when the supplies cannot be read at all.
  virtual Result<bool> has_system_battery() const = 0;
};

// This machine's supplies (/sys/class/power_supply on Linux).
std::shared_ptr<PowerSupplies> make_system_power_supplies();

}  // namespace brindlow::os
