// The device lists over the fake host, and one listing kept for the length
// of a scope.
#include "audio/device.h"

#include <gtest/gtest.h>

#include <thread>

#include "os/fake/fake_audio_host.h"

namespace brindlow::audio {
namespace {

// Checks the numbered device lists and the scope that keeps a listing, over a fake host with four
// devices. Results are flattened to texts such as 1:Headset*, the star marking the default, or to
// a single error text, so success and failure compare alike. The scope cases count the host's
// listings to tell a kept answer from a new one: what is kept belongs to one host, direction and
// thread, and lasts until the outermost scope ends.
std::vector<std::string> listed_names(const Result<std::vector<DeviceInfo>>& listed) {
  std::vector<std::string> out;
  if (listed.is_err()) return {"error: " + listed.error()};
  for (const auto& d : *listed) out.push_back(d.index + ":" + d.name + (d.is_default ? "*" : ""));
  return out;
}

std::unique_ptr<os::FakeAudioHost> device_list_host() {
  auto host = std::make_unique<os::FakeAudioHost>();
  host->add_device(os::FakeDevice{.name = "Mic"});
  host->add_device(os::FakeDevice{.name = "Speakers", .input = false, .output = true});
  host->add_device(os::FakeDevice{.name = "Headset", .input = true, .output = true});
  host->add_device(os::FakeDevice{.name = "Broken", .name_fails = true});
  // These are the host's own indexes, counted over all devices. Headset is 2 here but 1 in the
  // input list, because Speakers has no input and is left out there; Broken is listed as Unknown.
  host->set_default_input(2);
  host->set_default_output(1);
  return host;
}

TEST(DeviceLists, EachDirectionIsNumberedFromZeroWithTheDefaultMarkedByName) {
  auto owned = device_list_host();
  os::FakeAudioHost& host = *owned;
  EXPECT_EQ(listed_names(list_input_devices(host)), (std::vector<std::string>{"0:Mic", "1:Headset*", "2:Unknown"}));
  EXPECT_EQ(listed_names(list_output_devices(host)), (std::vector<std::string>{"0:Speakers*", "1:Headset"}));
  host.set_enumeration_error("server gone");
  EXPECT_EQ(listed_names(list_input_devices(host)), (std::vector<std::string>{"error: server gone"}));
}

TEST(DeviceListingScope, ListsEachHostAndDirectionOnceUntilItEnds) {
  auto owned = device_list_host();
  auto other_owned = device_list_host();
  os::FakeAudioHost& host = *owned;
  os::FakeAudioHost& other = *other_owned;
  {
    DeviceListingScope scope;
    const auto first = listed_names(list_input_devices(host));
    host.add_device(os::FakeDevice{.name = "Plugged in"});
    EXPECT_EQ(listed_names(list_input_devices(host)), first) << "the scope's listing is answered again";
    EXPECT_TRUE(resolve_input_device_selector(host, "Plugged in").is_err()) << "the resolution sees the same list";
    EXPECT_EQ(host.listings_made(), 1u);
    {
      DeviceListingScope inner;
      (void)list_input_devices(host);
    }
    (void)list_input_devices(host);
    EXPECT_EQ(host.listings_made(), 1u) << "an inner scope neither lists again nor ends the outer one";
    (void)list_output_devices(host);
    (void)list_output_devices(host);
    (void)list_input_devices(other);
    EXPECT_EQ(host.listings_made(), 2u) << "the other direction is listed once of its own";
    EXPECT_EQ(other.listings_made(), 1u) << "another host is listed of its own";
    // Joined at once, so the count is read after the other thread has listed.
    std::thread([&] { (void)list_input_devices(host); }).join();
    EXPECT_EQ(host.listings_made(), 3u) << "another thread is outside the scope";
  }
  EXPECT_EQ(listed_names(list_input_devices(host)).back(), "3:Plugged in") << "after the scope the list is fresh";
}

TEST(DeviceListingScope, AFailedListingIsNotKept) {
  auto owned = device_list_host();
  os::FakeAudioHost& host = *owned;
  DeviceListingScope scope;
  host.set_enumeration_error("server gone");
  EXPECT_TRUE(list_input_devices(host).is_err());
  host.set_enumeration_error(std::nullopt);
  EXPECT_EQ(listed_names(list_input_devices(host)).size(), 3u);
  (void)list_input_devices(host);
  // Three calls make two listings: the failed one counts, the next one asks the host again and is
  // kept, and the last is answered from it.
  EXPECT_EQ(host.listings_made(), 2u);
}

}  // namespace
}  // namespace brindlow::audio
