/*
 * Turns the host's device handles into numbered lists of inputs or outputs, and resolves a
 * microphone selector to one entry of the input list. Both public listings go through one
 * filtering loop. The resolver takes a new listing on each call, so an index is only a position in
 * that listing and may mean another device once the set of devices changes.
 */
#include "audio_toolkit/audio/device.h"

#include <optional>

#include <nlohmann/json.hpp>

namespace brindlow::audio_toolkit::audio {

namespace {

Result<std::vector<DeviceInfo>> list_devices(os::AudioHost& host, bool input) {
  std::optional<std::string> default_name;
  // A missing default, or one whose name can't be read, is no error: the listing goes on with no
  // entry marked.
  if (auto def = input ? host.default_input_device() : host.default_output_device()) {
    if (auto name = host.device_name(*def); name.is_ok()) default_name = std::move(*name);
  }
  auto devices = host.devices();
  if (devices.is_err()) return std::move(devices).take_error();
  std::vector<DeviceInfo> out;
  for (auto handle : *devices) {
    if (!(input ? host.supports_input(handle) : host.supports_output(handle))) continue;
    handle.is_default = false;
    auto name = host.device_name(handle);
    DeviceInfo info;
    // Counts only the devices kept: an output-only device followed by two microphones gives the
    // microphones "0" and "1" in an input listing.
    info.index = std::to_string(out.size());
    info.name = name.is_ok() ? std::move(*name) : std::string("Unknown");
    info.is_default = default_name.has_value() && *default_name == info.name;
    info.device = handle;
    out.push_back(std::move(info));
  }
  return out;
}

}  // namespace

std::string AudioDevice::to_json() const {
  nlohmann::ordered_json j;
  j["index"] = index;
  j["name"] = name;
  j["is_default"] = is_default;
  return j.dump();
}

Result<std::vector<DeviceInfo>> list_input_devices(os::AudioHost& host) { return list_devices(host, true); }

Result<std::vector<DeviceInfo>> list_output_devices(os::AudioHost& host) { return list_devices(host, false); }

Result<std::pair<std::string, std::string>> resolve_input_device_selector(os::AudioHost& host,
                                                                          const std::string& selector) {
  auto devices = list_input_devices(host);
  if (devices.is_err()) return err("Failed to list audio devices: " + devices.error());
  // Indexes win over names: selector "1" takes the second input even if another is named "1".
  for (const auto& d : *devices) {
    if (d.index == selector) return std::make_pair(d.name, d.index);
  }
  const DeviceInfo* match = nullptr;
  std::size_t matches = 0;
  for (const auto& d : *devices) {
    if (d.name != selector) continue;
    // Points into `devices`, which stays unchanged until the return.
    if (!match) match = &d;
    ++matches;
  }
  if (matches == 0) return err("Microphone selector '" + selector + "' did not match any available device");
  if (matches > 1)
    return err("Microphone selector '" + selector + "' is ambiguous (" + std::to_string(matches) +
               " matching devices)");
  return std::make_pair(match->name, match->index);
}

}  // namespace brindlow::audio_toolkit::audio
