/*
 * Assembles a device listing from the host's separate default, enumeration, support and name
 * calls; only a failed devices() fails the whole, while an unreadable name just leaves its field
 * empty.
 */
#include "os/audio_host.h"

namespace brindlow::os {

Result<DeviceListing> AudioHost::describe_devices(DeviceDirection direction) {
  const bool input = direction == DeviceDirection::Input;
  DeviceListing listing;
  if (auto system_default = input ? default_input_device() : default_output_device()) {
    if (auto name = device_name(*system_default); name.is_ok()) listing.default_name = std::move(*name);
  }
  auto all = devices();
  if (all.is_err()) return std::move(all).take_error();
  for (DeviceHandle handle : *all) {
    if (!(input ? supports_input(handle) : supports_output(handle))) continue;
    // Cleared so that even the system default's own entry counts as picked from a list.
    handle.is_default = false;
    DeviceDescription described{handle, std::nullopt};
    if (auto name = device_name(handle); name.is_ok()) described.name = std::move(*name);
    listing.devices.push_back(std::move(described));
  }
  return listing;
}

}  // namespace brindlow::os
