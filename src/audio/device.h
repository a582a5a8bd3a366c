#pragma once
// Listing the audio devices and resolving a microphone selector.
//
// A device's index is its position among the listed devices of its
// direction ("0", "1", ...), in the host's stable device order, so an index
// stored in the settings finds the same device while nothing is plugged in
// or out. Comparisons of names and indexes are exact, byte for byte.
//
// Thread-safety: stateless; safe from any thread the host allows (all).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"
#include "os/audio_host.h"

namespace brindlow::audio {

struct DeviceInfo {
  std::string index;    // decimal position among devices of this direction
  std::string name;     // "Unknown" when the host cannot read it
  bool is_default = false;  // the name equals the system default's name
  os::DeviceHandle device;  // is_default of the handle is false
};

// The front end's record of a listed device.
struct AudioDevice {
  std::string index;
  std::string name;
  bool is_default = false;

  static AudioDevice from(const DeviceInfo& info) { return {info.index, info.name, info.is_default}; }
  // {"index":…,"name":…,"is_default":…} with the keys in this order.
  std::string to_json() const;
};

// Error: the host's enumeration error text.
Result<std::vector<DeviceInfo>> list_input_devices(os::AudioHost& host);
Result<std::vector<DeviceInfo>> list_output_devices(os::AudioHost& host);

// While one lives on a thread, the lists above made on that thread answer
// the first successful list of each host and direction again instead of
// asking the audio system anew. For one operation that resolves a device
// several times in a row (the selection, the recorder reopening on it, the
// readiness check after), so all of them see one and the same listing and
// the audio system is asked once. A scope inside another adds nothing: the
// outer one's lists stay in use until it ends. Keep it short: a device
// plugged in meanwhile is not seen.
class DeviceListingScope {
 public:
  DeviceListingScope();
  ~DeviceListingScope();
  DeviceListingScope(const DeviceListingScope&) = delete;
  DeviceListingScope& operator=(const DeviceListingScope&) = delete;

  struct Listings;  // the lists kept, opaque

 private:
  std::unique_ptr<Listings> owned_;  // empty for a scope inside another
};

// (name, index) of the input device a selector names: an index text wins
// over a device whose name is the same text; otherwise exactly one device
// must bear the name. Errors: "Failed to list audio devices: " + reason;
// "Microphone selector '<s>' did not match any available device";
// "Microphone selector '<s>' is ambiguous (<n> matching devices)".
Result<std::pair<std::string, std::string>> resolve_input_device_selector(os::AudioHost& host,
                                                                          const std::string& selector);

}  // namespace brindlow::audio
