// The host over the PulseAudio server of scripts/test-env: the device list
// follows devices loaded and unloaded between two calls, names are the
// descriptions the desktop shows, and a capture stream delivers in small
// fragments until its device goes away, which it reports once.
#include "os/audio_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include "support/pulse_module.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace brindlow::os {
namespace {

using namespace std::chrono_literals;

struct Named {
  DeviceHandle device;
  std::string name;
};

// Lists the devices of one direction with their names. A failed listing is recorded as a test
// failure and gives an empty list. A device whose name cannot be read stays in as "?", since it
// may vanish between the two calls when other tests unplug theirs.
std::vector<Named> listed(AudioHost& host, bool input) {
  auto devices = host.devices();
  EXPECT_TRUE(devices.is_ok()) << devices.error();
  std::vector<Named> out;
  if (devices.is_err()) return out;
  for (auto d : *devices) {
    if (!(input ? host.supports_input(d) : host.supports_output(d))) continue;
    auto name = host.device_name(d);
    out.push_back({d, name.is_ok() ? *name : "?"});
  }
  return out;
}

// Counting, where a search would only say yes or no, also catches a device that is listed twice.
std::size_t count_named(const std::vector<Named>& devices, const std::string& name) {
  return static_cast<std::size_t>(
      std::count_if(devices.begin(), devices.end(), [&](const Named& d) { return d.name == name; }));
}

// Gives the first match in list order, or nullopt when there is none.
std::optional<DeviceHandle> find_named(const std::vector<Named>& devices, const std::string& name) {
  for (const auto& d : devices)
    if (d.name == name) return d.device;
  return std::nullopt;
}

using testing::wait_for;

class PulseAudioHost : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("BRINDLOW_TEST_PULSE")) GTEST_SKIP() << "needs the PulseAudio server of scripts/test-env";
    auto made = make_pulse_host();
    ASSERT_TRUE(made.is_ok()) << made.error();
    host = std::move(made).value();
  }
  std::shared_ptr<AudioHost> host;
};

TEST_F(PulseAudioHost, SeesADeviceLoadedAndUnloadedAtTheNextCall) {
  // Other tests plug devices into the same server, so the counts below mean something only for a
  // name that no other test uses.
  const std::string description = testing::unique_device_name("Hotplug");
  const std::string monitor = "Monitor of " + description;
  EXPECT_EQ(count_named(listed(*host, false), description), 0u);

  // PulseAudio gives every sink a monitor source named "Monitor of" and the sink's description, so
  // this one module adds one output and one input.
  testing::PulseModule sink({"module-null-sink", "sink_name=" + testing::unique_device_name("brindlow_hotplug"),
                             "sink_properties=device.description=" + description});
  ASSERT_TRUE(sink.loaded());
  const auto outputs = listed(*host, false);
  const auto inputs = listed(*host, true);
  EXPECT_EQ(count_named(outputs, description), 1u);
  EXPECT_EQ(count_named(inputs, monitor), 1u);
  EXPECT_EQ(count_named(inputs, description), 0u) << "a sink is not an input";

  auto found = host->find_output_device(description);
  ASSERT_TRUE(found.is_ok()) << found.error();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ(**found, *find_named(outputs, description));
  auto output_config = host->default_output_config(**found);
  ASSERT_TRUE(output_config.is_ok()) << output_config.error();
  // The module was loaded without a channel count or a rate, so both numbers are the test server's
  // defaults.
  EXPECT_EQ(output_config->channels, 2);
  EXPECT_EQ(output_config->sample_rate, 44100u);
  EXPECT_TRUE(host->default_input_config(**found).is_err()) << "a sink has no input configuration";

  const DeviceHandle source = *find_named(inputs, monitor);
  auto ranges = host->supported_input_configs(source);
  ASSERT_TRUE(ranges.is_ok()) << ranges.error();
  ASSERT_FALSE(ranges->empty());
  EXPECT_EQ((*ranges)[0].channels, 2);
  EXPECT_EQ((*ranges)[0].format, SampleFormat::F32);
  for (const auto& r : *ranges) EXPECT_EQ(r.min_rate, 44100u) << "capture runs at the device's own rate";

  sink.unload();
  EXPECT_EQ(count_named(listed(*host, false), description), 0u);
  EXPECT_EQ(count_named(listed(*host, true), monitor), 0u);
  // The handle from before the unload must be recognised as stale: it supports nothing and has no
  // name.
  EXPECT_FALSE(host->supports_input(source));
  EXPECT_TRUE(host->device_name(source).is_err());
  // A name that is not found is a successful search with an empty result. An error is kept for a
  // search that could not be made.
  auto gone = host->find_output_device(description);
  ASSERT_TRUE(gone.is_ok()) << gone.error();
  EXPECT_FALSE(gone->has_value());
}

TEST_F(PulseAudioHost, DefaultsAreTheServersAndSourceAndSinkIdsNeverClash) {
  auto input = host->default_input_device();
  auto output = host->default_output_device();
  ASSERT_TRUE(input && output);
  EXPECT_TRUE(input->is_default && output->is_default);
  EXPECT_EQ(host->device_name(*input).value(), "Monitor of Null Output");
  EXPECT_EQ(host->device_name(*output).value(), "Null Output");
  // The server numbers its first source and first sink 0 alike.
  auto devices = host->devices();
  ASSERT_TRUE(devices.is_ok()) << devices.error();
  std::set<std::uint32_t> ids;
  for (auto d : *devices) {
    // insert reports false for an id already in the set. If the server's numbers were passed on
    // unchanged, source 0 and sink 0 would both be 0, and the second would fail here.
    EXPECT_TRUE(ids.insert(d.id).second) << d.id;
    EXPECT_FALSE(host->supports_input(d) && host->supports_output(d)) << d.id;
  }
  // Other tests plug devices in and out of the same server meanwhile; the
  // devices present in both lists keep their order.
  auto again = host->devices();
  ASSERT_TRUE(again.is_ok()) << again.error();
  // Keeps the devices of the first list that are also in the second, in the first list's order.
  // For A, B, C and B, C, D both directions give B, C; had the second list held C before B, the
  // results would differ.
  auto common = [](const std::vector<DeviceHandle>& from, const std::vector<DeviceHandle>& in) {
    std::vector<DeviceHandle> out;
    for (auto d : from)
      if (std::find(in.begin(), in.end(), d) != in.end()) out.push_back(d);
    return out;
  };
  EXPECT_EQ(common(*devices, *again), common(*again, *devices));
}

// The one-exchange listing answers what the per-device calls of the base
// listing find, also for two devices of one description.
TEST_F(PulseAudioHost, OneListingDescribesWhatThePerDeviceCallsFind) {
  const std::string description = testing::unique_device_name("Twin");
  // The two sinks share a description but need different sink names, because the server identifies
  // a sink by its name.
  testing::PulseModule first({"module-null-sink", "sink_name=" + testing::unique_device_name("brindlow_twin_a"),
                              "sink_properties=device.description=" + description});
  testing::PulseModule second({"module-null-sink", "sink_name=" + testing::unique_device_name("brindlow_twin_b"),
                               "sink_properties=device.description=" + description});
  ASSERT_TRUE(first.loaded() && second.loaded());
  struct Case {
    DeviceDirection direction;
    std::string twin_name;
    std::string default_name;
  } cases[] = {{DeviceDirection::Input, "Monitor of " + description, "Monitor of Null Output"},
               {DeviceDirection::Output, description, "Null Output"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.twin_name);
    auto quick = host->describe_devices(c.direction);
    // The qualified name calls the base class's version on the same host and passes by the
    // override used on the line above.
    auto base = host->AudioHost::describe_devices(c.direction);
    ASSERT_TRUE(quick.is_ok()) << quick.error();
    ASSERT_TRUE(base.is_ok()) << base.error();
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(quick->devices.size(), base->devices.size());
    std::size_t twins = 0;
    for (std::size_t i = 0; i < quick->devices.size(); ++i) {
      EXPECT_EQ(quick->devices[i].device, base->devices[i].device) << i;
      EXPECT_EQ(quick->devices[i].name, base->devices[i].name) << i;
      // Entries are not marked as the default even when they are. The default is given only
      // through default_name.
      EXPECT_FALSE(quick->devices[i].device.is_default);
      if (quick->devices[i].name == c.twin_name) ++twins;
    }
    // Fewer than two would mean that devices with the same description had been merged.
    EXPECT_EQ(twins, 2u);
    EXPECT_EQ(quick->default_name, base->default_name);
    EXPECT_EQ(quick->default_name, c.default_name);
  }
}

TEST_F(PulseAudioHost, CaptureComesInSmallFragmentsUntilTheDeviceGoesThenReportsOnce) {
  const std::string description = testing::unique_device_name("Unplug");
  testing::PulseModule sink({"module-null-sink", "sink_name=" + testing::unique_device_name("brindlow_unplug"),
                             "sink_properties=device.description=" + description});
  ASSERT_TRUE(sink.loaded());
  auto source = find_named(listed(*host, true), "Monitor of " + description);
  ASSERT_TRUE(source);

  // The stream's callbacks write to these variables from the server's thread, so each access takes
  // the mutex. They are declared before the stream and therefore outlive it, as locals are
  // destroyed in reverse order.
  std::mutex mutex;
  std::vector<std::size_t> blocks;
  std::vector<StreamError> errors;
  auto stream = host->build_input_stream(
      *source, StreamConfig{2, 44100, SampleFormat::F32},
      [&](const void*, std::size_t samples) {
        std::lock_guard lock(mutex);
        blocks.push_back(samples);
      },
      [&](const StreamError& e) {
        std::lock_guard lock(mutex);
        errors.push_back(e);
      });
  ASSERT_TRUE(stream.is_ok()) << stream.error();
  // The server would deliver on its own schedule, and no event tells that
  // it chose not to: it is given a moment to show a wrong early delivery.
  std::this_thread::sleep_for(100ms);
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(blocks.empty()) << "nothing runs before start()";
  }
  ASSERT_TRUE((*stream)->start().is_ok());
  // An idle null sink renders every 2 s; it takes up the stream's shorter
  // latency at its next wake-up, so the first data may take that long.
  ASSERT_TRUE(wait_for([&] {
    std::lock_guard lock(mutex);
    return !blocks.empty();
  }));
  {
    std::lock_guard lock(mutex);
    // The blocks so far may come from the time when the sink still ran at its long latency, and
    // they would distort the median.
    blocks.clear();
  }
  // A second of the server's real-time delivery is what is measured.
  std::this_thread::sleep_for(1000ms);
  std::size_t delivered = 0;
  {
    std::lock_guard lock(mutex);
    // A second in blocks of 30 ms would give about 33 of them, so more than 10 leaves room for a
    // loaded machine. It also makes sure that the median below has an element to read.
    ASSERT_GT(blocks.size(), 10u);
    // Whole stereo frames, in the 10 to 30 ms the recorder's frames want
    // (the median, as a loaded machine may bunch a few deliveries).
    for (std::size_t b : blocks) {
      // Samples are counted over both channels, so an odd count would cut a left and right pair in
      // two.
      EXPECT_EQ(b % 2, 0u);
      delivered += b;
    }
    std::vector<std::size_t> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t median = sorted[sorted.size() / 2];
    // In numbers, 10 ms are 2 * 44100 * 10 / 1000 = 882 samples and 30 ms are 2646.
    EXPECT_GE(median, 2u * 44100u * 10u / 1000u);
    EXPECT_LE(median, 2u * 44100u * 30u / 1000u);
    // A full second would be 88200 samples; half of that, 44100, is enough to pass.
    EXPECT_GT(delivered, 2u * 44100u / 2u) << "about a second of stereo samples";
  }

  sink.unload();
  ASSERT_TRUE(wait_for([&] {
    std::lock_guard lock(mutex);
    return !errors.empty();
  }));
  std::size_t blocks_at_loss = 0;
  {
    std::lock_guard lock(mutex);
    // Taken after the error has arrived, so any block beyond this count was delivered after the
    // loss.
    blocks_at_loss = blocks.size();
  }
  // A second report of the loss, or data after it, would come from the
  // server's thread on its own time; no event tells that none will.
  std::this_thread::sleep_for(300ms);
  // Declared after the stream, so the mutex is released before the stream is destroyed. Held
  // through that, it could block a callback that the stream is waiting for.
  std::lock_guard lock(mutex);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].kind, StreamError::Kind::DeviceNotAvailable);
  EXPECT_EQ(errors[0].text(), "The requested device is no longer available. For example, it has been unplugged.");
  EXPECT_EQ(blocks.size(), blocks_at_loss) << "no data after the loss";
}

TEST_F(PulseAudioHost, ASoundPlayedOnADeviceFoundByNameReachesItAndEndsWhenPlayed) {
  const std::string description = testing::unique_device_name("Speaker");
  testing::PulseModule sink({"module-null-sink", "sink_name=" + testing::unique_device_name("brindlow_speaker"),
                             "sink_properties=device.description=" + description});
  ASSERT_TRUE(sink.loaded());
  auto speaker = host->find_output_device(description);
  ASSERT_TRUE(speaker.is_ok() && speaker->has_value());
  auto monitor = find_named(listed(*host, true), "Monitor of " + description);
  ASSERT_TRUE(monitor);

  // What reaches the device is heard on its monitor.
  std::mutex mutex;
  float loudest = 0.0f;
  std::size_t heard = 0;
  auto capture = host->build_input_stream(
      *monitor, StreamConfig{1, 44100, SampleFormat::F32},
      [&](const void* data, std::size_t n) {
        std::lock_guard lock(mutex);
        heard += n;
        for (std::size_t i = 0; i < n; ++i) loudest = std::max(loudest, std::abs(static_cast<const float*>(data)[i]));
      },
      [](const StreamError&) {});
  ASSERT_TRUE(capture.is_ok()) << capture.error();
  ASSERT_TRUE((*capture)->start().is_ok());
  // Waits until the capture really delivers, or the short sound could be over before anyone
  // listens.
  ASSERT_TRUE(wait_for([&] {
    std::lock_guard lock(mutex);
    return heard > 0;
  }));

  auto config = host->default_output_config(**speaker);
  ASSERT_TRUE(config.is_ok()) << config.error();
  // At 44100 Hz this is 44100 * 3 / 10 = 13230 frames.
  const std::size_t frames = config->sample_rate * 3 / 10;  // 300 ms
  std::size_t next = 0;
  std::atomic<int> fills{0};
  // Writes whole frames only and returns the number of samples written. next carries the position
  // from one call to the next; once it reaches frames, each further call returns 0, which tells
  // the stream that the sound is over.
  auto fill = [&, channels = config->channels, rate = config->sample_rate](void* data, std::size_t samples) {
    ++fills;
    auto* out = static_cast<float*>(data);
    std::size_t wrote = 0;
    for (; wrote + channels <= samples && next < frames; ++next) {
      const float v = 0.5f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 1000.0 * next / rate));
      for (std::uint16_t c = 0; c < channels; ++c) out[wrote++] = v;
    }
    return wrote;
  };
  auto sound = host->build_output_stream(**speaker, *config, fill, [](const StreamError&) {});
  ASSERT_TRUE(sound.is_ok()) << sound.error();
  // Nothing would ever finish a stream that was not started, so waiting on it must answer with an
  // error at once.
  auto early = (*sound)->wait_until_played();
  ASSERT_TRUE(early.is_err());
  EXPECT_EQ(early.error(), "the stream was not started");

  const auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE((*sound)->start().is_ok());
  auto played = (*sound)->wait_until_played();
  ASSERT_TRUE(played.is_ok()) << played.error();
  // The sound lasts 300 ms; the bound of 250 ms leaves some slack but still catches a return right
  // after the last write.
  EXPECT_GE(std::chrono::steady_clock::now() - began, 250ms) << "it waits for the sound, not just the writes";
  EXPECT_EQ(next, frames);
  const int fills_at_end = fills.load();
  // A stray fill would come from the server's thread on its own time; no
  // event tells that none will.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(fills.load(), fills_at_end) << "no call after the sound ended";
  // Destroys the output stream inside the result, while the variables that its fill callback
  // refers to still exist.
  sound->reset();

  // The monitor hears the sound a capture latency later.
  EXPECT_TRUE(wait_for([&] {
    std::lock_guard lock(mutex);
    // Just under the tone's peak of 0.5, since the samples heard need not hit the exact top of the
    // wave.
    return loudest >= 0.48f;
  }));
  std::lock_guard lock(mutex);
  // The upper limit of 0.52 also catches a sound that arrives louder than it was written.
  EXPECT_NEAR(loudest, 0.5f, 0.02f);
}

TEST_F(PulseAudioHost, AServerThatComesLaterIsPickedUpAtTheNextCall) {
  // Copied into a string, because the setenv below may invalidate the pointer from getenv.
  const std::string server = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
  testing::TempDir dir;
  // The temporary folder is empty, so nothing listens at this socket path.
  setenv("PULSE_SERVER", ("unix:" + (dir.path() / "none").string()).c_str(), 1);
  auto made = make_pulse_host();
  ASSERT_TRUE(made.is_ok()) << "the host starts without a server";
  auto later = std::move(made).value();
  EXPECT_TRUE(later->devices().is_err());
  // This call has no error to return, so a missing server shows as an empty result.
  EXPECT_FALSE(later->default_input_device());
  EXPECT_TRUE(later->device_name(DeviceHandle{0, false}).is_err());
  // An empty copy stands for a variable that was not set, which is put back by removing it. Later
  // tests make their hosts from this variable.
  if (server.empty()) {
    unsetenv("PULSE_SERVER");
  } else {
    setenv("PULSE_SERVER", server.c_str(), 1);
  }
  // The same host object is asked again, so it must try a new connection itself after its earlier
  // failures.
  auto devices = later->devices();
  ASSERT_TRUE(devices.is_ok()) << devices.error();
  EXPECT_FALSE(devices->empty());
  EXPECT_TRUE(later->default_input_device());
}

TEST_F(PulseAudioHost, CallsFromSeveralThreadsAtOnceAllGetTheirAnswers) {
  std::atomic<int> answered{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 25; ++i) {
        auto devices = host->devices();
        // A round counts only when all its calls succeed. The check for an empty list comes before
        // front(), which needs an element.
        if (devices.is_ok() && host->default_input_device() && !devices->empty() &&
            host->device_name(devices->front()).is_ok())
          ++answered;
      }
    });
  }
  for (auto& t : threads) t.join();
  // 4 threads with 25 rounds each make 100; one lost or failed answer would leave the count short.
  EXPECT_EQ(answered.load(), 100);
}

TEST_F(PulseAudioHost, UnusableRequestsAnswerErrors) {
  auto source = host->default_input_device();
  ASSERT_TRUE(source);
  auto nothing = [](const void*, std::size_t) {};
  auto ignore = [](const StreamError&) {};
  // The source is a real input and the other values are usable, so the refusal can only be about
  // the sample format.
  auto i24 = host->build_input_stream(*source, StreamConfig{1, 16000, SampleFormat::I24}, nothing, ignore);
  ASSERT_TRUE(i24.is_err());
  EXPECT_EQ(i24.error(), "sample format not supported: I24");
  EXPECT_TRUE(host->build_input_stream(*source, StreamConfig{0, 16000, SampleFormat::F32}, nothing, ignore).is_err());
  auto output = host->default_output_device();
  ASSERT_TRUE(output);
  // The format and channel count are fine here; the request fails because the device is a sink.
  EXPECT_TRUE(host->build_input_stream(*output, StreamConfig{1, 16000, SampleFormat::F32}, nothing, ignore).is_err());
  EXPECT_TRUE(host->supported_input_configs(*output).is_err());
}

}  // namespace
}  // namespace brindlow::os
