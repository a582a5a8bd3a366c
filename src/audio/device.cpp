/*
 * Turns the audio host's device descriptions into indexed records, and finds a microphone among
 * them by index or name. Both public lists go through `list_devices`, which answers from the scope
 * open on the calling thread and otherwise asks the host through `describe`. The selector lookup
 * takes the same path, so inside a scope it searches the remembered list.
 */
#include "audio/device.h"

#include <optional>

#include <nlohmann/json.hpp>

namespace brindlow::audio {

struct DeviceListingScope::Listings {
  struct Remembered {
    // Compared by address only, never dereferenced.
    const os::AudioHost* host = nullptr;
    bool input = false;
    std::vector<DeviceInfo> devices;
  };
  std::vector<Remembered> lists;
};

namespace {

// The lists of the scope open on this thread; null outside any scope.
thread_local DeviceListingScope::Listings* remembered = nullptr;

Result<std::vector<DeviceInfo>> describe(os::AudioHost& host, bool input) {
  auto listing = host.describe_devices(input ? os::DeviceDirection::Input : os::DeviceDirection::Output);
  if (listing.is_err()) return std::move(listing).take_error();
  std::vector<DeviceInfo> out;
  out.reserve(listing->devices.size());
  for (auto& described : listing->devices) {
    DeviceInfo info;
    // Taken before the push, so the first device gets "0"; no entry is skipped, which keeps the
    // index equal to the host's position.
    info.index = std::to_string(out.size());
    info.name = described.name ? std::move(*described.name) : std::string("Unknown");
    // Matched by name, so two devices sharing the default's name are both marked, and without a
    // default name none is.
    info.is_default = listing->default_name.has_value() && *listing->default_name == info.name;
    info.device = described.device;
    info.device.is_default = false;
    out.push_back(std::move(info));
  }
  return out;
}

Result<std::vector<DeviceInfo>> list_devices(os::AudioHost& host, bool input) {
  if (!remembered) return describe(host, input);
  for (const auto& entry : remembered->lists) {
    if (entry.host == &host && entry.input == input) return entry.devices;
  }
  auto listed = describe(host, input);
  // A failed listing is not kept, so the next call asks the host again.
  if (listed.is_ok()) remembered->lists.push_back(DeviceListingScope::Listings::Remembered{&host, input, *listed});
  return listed;
}

}  // namespace

std::string AudioDevice::to_json() const {
  // The ordered type keeps insertion order; the plain one would sort the keys.
  nlohmann::ordered_json j;
  j["index"] = index;
  j["name"] = name;
  j["is_default"] = is_default;
  return j.dump();
}

DeviceListingScope::DeviceListingScope() {
  if (remembered) return;
  owned_ = std::make_unique<Listings>();
  remembered = owned_.get();
}

DeviceListingScope::~DeviceListingScope() {
  // Only the scope that set the pointer clears it, before `owned_` is freed.
  if (owned_) remembered = nullptr;
}

Result<std::vector<DeviceInfo>> list_input_devices(os::AudioHost& host) { return list_devices(host, true); }

Result<std::vector<DeviceInfo>> list_output_devices(os::AudioHost& host) { return list_devices(host, false); }

Result<std::pair<std::string, std::string>> resolve_input_device_selector(os::AudioHost& host,
                                                                          const std::string& selector) {
  auto devices = list_input_devices(host);
  if (devices.is_err()) return err("Failed to list audio devices: " + devices.error());
  // Indexes get a full pass first: selector "1" picks the second device even if the first is named
  // "1".
  for (const auto& d : *devices) {
    if (d.index == selector) return std::make_pair(d.name, d.index);
  }
  const DeviceInfo* match = nullptr;
  std::size_t matches = 0;
  for (const auto& d : *devices) {
    if (d.name != selector) continue;
    if (!match) match = &d;
    // Counting goes on past the first match because the error reports the total.
    ++matches;
  }
  if (matches == 0) return err("Microphone selector '" + selector + "' did not match any available device");
  if (matches > 1)
    return err("Microphone selector '" + selector + "' is ambiguous (" + std::to_string(matches) +
               " matching devices)");
  return std::make_pair(match->name, match->index);
}

}  // namespace brindlow::audio
