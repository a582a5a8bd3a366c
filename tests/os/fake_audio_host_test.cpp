// The fake host's output side, which tests of the sounds and the device
// choice stand on: look-up by name, playback pulled to its end, failures.
#include "os/fake/fake_audio_host.h"

#include <gtest/gtest.h>

#include <numeric>

namespace brindlow::os {
namespace {

// The order matters: the tests address devices by position, 0 for the microphone, 1 for the
// speakers and 2 for the headset.
FakeAudioHost speakers_and_a_microphone() {
  FakeDevice mic{"Mic"};
  FakeDevice speakers{"Speakers", false, true};
  FakeDevice headset{"Headset", false, true};
  // Set apart from the default so that a test can tell whose configuration it was given.
  headset.output_config = {1, 16000, SampleFormat::F32};
  return FakeAudioHost({mic, speakers, headset});
}

TEST(FakeAudioHostOutput, FindsOutputsByExactNameOnly) {
  auto host = speakers_and_a_microphone();
  EXPECT_EQ(host.find_output_device("Headset").value(), std::optional<DeviceHandle>(DeviceHandle{2, false}));
  EXPECT_EQ(host.find_output_device("headset").value(), std::nullopt);
  EXPECT_EQ(host.find_output_device("Mic").value(), std::nullopt) << "an input is not an output";
  EXPECT_EQ(host.default_output_config(DeviceHandle{2}).value().sample_rate, 16000u);
  EXPECT_TRUE(host.default_output_config(DeviceHandle{0}).is_err());

  // The speakers come before the headset in the list, so the search meets the unreadable name
  // before it could find a match.
  host.edit_device(1, [](FakeDevice& d) { d.name_fails = true; });
  EXPECT_TRUE(host.find_output_device("Headset").is_err()) << "a name that cannot be read ends the search";
  // The name failure is still in place, so this also shows that the enumeration error comes first.
  host.set_enumeration_error("no devices today");
  auto failed = host.find_output_device("Speakers");
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(failed.error(), "no devices today");
}

TEST(FakeAudioHostOutput, PlaysTheSoundThroughItsFillCallbackToTheEnd) {
  auto host = speakers_and_a_microphone();
  // Filled with 0, 1, 2 and so on, so a lost, repeated or misplaced block changes the comparison.
  std::vector<float> sound(2500);
  std::iota(sound.begin(), sound.end(), 0.0f);
  std::size_t next = 0;
  int calls = 0;
  // The callback returns how many samples it wrote; less than asked for, down to zero, tells the
  // host that the sound is over.
  auto stream = host.build_output_stream(
      DeviceHandle{2}, StreamConfig{1, 16000, SampleFormat::F32},
      [&](void* data, std::size_t n) {
        ++calls;
        const std::size_t take = std::min(n, sound.size() - next);
        std::copy_n(sound.begin() + static_cast<std::ptrdiff_t>(next), take, static_cast<float*>(data));
        next += take;
        return take;
      },
      {});
  ASSERT_TRUE(stream.is_ok()) << stream.error();
  EXPECT_TRUE((*stream)->wait_until_played().is_err()) << "not started";
  ASSERT_TRUE((*stream)->start().is_ok());
  ASSERT_TRUE((*stream)->wait_until_played().is_ok());
  // Held separately from the stream, so it can still be asked after the stream is gone.
  auto output = host.last_output();
  EXPECT_EQ(output->played(), sound);
  EXPECT_EQ(calls, 3);
  ASSERT_TRUE((*stream)->wait_until_played().is_ok());
  EXPECT_EQ(calls, 3) << "an ended sound is not asked for more";
  stream->reset();
  EXPECT_TRUE(output->dropped());
}

TEST(FakeAudioHostOutput, RefusesInputsAndFailsOnRequest) {
  auto host = speakers_and_a_microphone();
  auto fill = [](void*, std::size_t) { return std::size_t{0}; };
  // Device 0 is an input, and 9 lies past the end of the list of three.
  EXPECT_TRUE(host.build_output_stream(DeviceHandle{0}, {}, fill, {}).is_err());
  EXPECT_TRUE(host.build_output_stream(DeviceHandle{9}, {}, fill, {}).is_err());
  // Only starting fails; building the stream still succeeds.
  host.edit_device(1, [](FakeDevice& d) { d.start_fails = true; });
  auto stream = host.build_output_stream(DeviceHandle{1}, {}, fill, {});
  ASSERT_TRUE(stream.is_ok());
  EXPECT_TRUE((*stream)->start().is_err());
}

}  // namespace
}  // namespace brindlow::os
