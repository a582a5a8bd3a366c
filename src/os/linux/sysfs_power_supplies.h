#pragma once
// The power supplies under a sysfs power-supply class folder: one
// sub-folder per supply with a "type" file ("Battery", "Mains", "USB", ...)
// and, for a supply that belongs to a peripheral, a "scope" file reading
// "Device". A battery without a scope, or with scope "System", powers the
// machine.

#include <filesystem>

#include "os/power_supplies.h"

namespace brindlow::os {

class SysfsPowerSupplies final : public PowerSupplies {
 public:
  explicit SysfsPowerSupplies(std::filesystem::path root = "/sys/class/power_supply") : root_(std::move(root)) {}
  // A missing class folder means no supply is known: false. Error:
  // "Failed to read <root>: " + the system's text for any other failure to
  // list the folder.
  Result<bool> has_system_battery() const override;

 private:
  std::filesystem::path root_;
};

}  // namespace brindlow::os
