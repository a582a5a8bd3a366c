// A built-in feedback sound played through the sound server of
// scripts/test-env onto a null sink chosen by name: the sink's monitor
// records it.
#include "audio/sounds.h"
#include "support/build_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "support/pulse_module.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace brindlow::audio {
namespace {

namespace fs = std::filesystem;

// The sound goes to a null sink loaded for this test and is recorded from that sink's monitor, so
// no hardware is needed. The capture has to run before playback starts, and the counters are
// judged only after it has ended.
TEST(FeedbackSoundsOnTheServer, BuiltInSoundReachesTheSelectedSink) {
  if (!std::getenv("BRINDLOW_TEST_PULSE")) GTEST_SKIP() << "needs the PulseAudio server of scripts/test-env";
  const fs::path resources = fs::path(BRINDLOW_BINARY_DIR) / "resources";
  ASSERT_TRUE(fs::exists(resources / "marimba_start.wav")) << "the build generates the built-in sounds";
  auto host = os::make_pulse_host();
  ASSERT_TRUE(host.is_ok()) << host.error();

  const std::string sink_name = testing::unique_device_name("brindlow_feedback");
  // Both the output selection and the monitor lookup below go by this description, not by
  // sink_name, so it must differ from that of other sinks on the server.
  const std::string description = testing::unique_device_name("Feedback");
  testing::PulseModule sink({"module-null-sink", "sink_name=" + sink_name,
                             "sink_properties=device.description=" + description});
  ASSERT_TRUE(sink.loaded());

  // The sink's monitor, recorded through the same host for longer than the
  // sound lasts.
  std::shared_ptr<os::AudioHost> shared_host = std::move(host).value();
  std::optional<os::DeviceHandle> monitor;
  auto devices = shared_host->devices();
  ASSERT_TRUE(devices.is_ok()) << devices.error();
  for (auto d : *devices) {
    auto name = shared_host->device_name(d);
    // PulseAudio describes a sink's monitor as "Monitor of " plus the sink's description. A device
    // whose name cannot be read is passed over.
    if (shared_host->supports_input(d) && name.is_ok() && *name == "Monitor of " + description) monitor = d;
  }
  ASSERT_TRUE(monitor.has_value());
  // The callback casts its data to float, so the format has to stay F32. With one channel at 48
  // kHz, the 4800 samples asked for below are 0.1 s.
  os::StreamConfig config{1, 48000, os::SampleFormat::F32};
  // Guards both counters, which the capture callback writes while the test reads them. All three
  // are declared before the stream, so they outlive it even when a failed ASSERT leaves the test
  // early.
  std::mutex mutex;
  std::size_t heard = 0;
  std::size_t loud = 0;
  auto stream = shared_host->build_input_stream(
      *monitor, config,
      [&](const void* data, std::size_t count) {
        std::lock_guard lock(mutex);
        const auto* samples = static_cast<const float*>(data);
        heard += count;
        for (std::size_t i = 0; i < count; ++i)
          if (std::fabs(samples[i]) > 0.03f) ++loud;
      },
      [](const os::StreamError&) {});
  ASSERT_TRUE(stream.is_ok()) << stream.error();
  ASSERT_TRUE((*stream)->start().is_ok());

  testing::TempDir dir;
  settings::AppSettings current;
  current.selected_output_device = description;
  FeedbackDeps deps;
  deps.host = shared_host;
  deps.read_settings = [current] { return current; };
  deps.resource_dir = resources;
  deps.data_dir = dir.path();
  AudioFeedback feedback(std::move(deps));
  // Waits up to 300 turns of 10 ms for the first captured samples, since a sound played earlier
  // could be over before the monitor listens. The lock ends with the inner block, so the callback
  // can count while this thread sleeps.
  for (int waited_ms = 0; waited_ms < 3000; waited_ms += 10) {
    {
      std::lock_guard lock(mutex);
      if (heard > 0) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The lower bound on the elapsed time catches a call that returns once the sound is queued
  // instead of once it has played.
  const auto began = std::chrono::steady_clock::now();
  auto played = feedback.play_sound_at_path(*feedback.resolve_sound_path(settings::SoundTheme::Marimba, SoundType::Start));
  ASSERT_TRUE(played.is_ok()) << played.error();
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(150)) << "it waits for the sound";
  // The monitor hears the sound a capture latency later.
  (void)testing::wait_for([&] {
    std::lock_guard lock(mutex);
    return heard > 4800u && loud > 100u;
  });
  // Destroys the stream before the mutex is taken. Holding the mutex here could deadlock if the
  // destructor waits for a callback that is itself waiting for the lock.
  stream->reset();

  std::lock_guard lock(mutex);
  EXPECT_GT(heard, 4800u);
  EXPECT_GT(loud, 100u) << "the monitor heard silence";
}

// Records a monitor source of the server through the host, counting the
// samples heard and the loud ones.
class PulseMonitorRecording {
 public:
  // A failed build is reported without ending the test; stream_ then stays null and both counters
  // stay 0.
  PulseMonitorRecording(os::AudioHost& host, os::DeviceHandle monitor) {
    auto built = host.build_input_stream(
        monitor, os::StreamConfig{1, 48000, os::SampleFormat::F32},
        [this](const void* data, std::size_t count) {
          std::lock_guard lock(mutex_);
          const auto* samples = static_cast<const float*>(data);
          heard_ += count;
          for (std::size_t i = 0; i < count; ++i)
            if (std::fabs(samples[i]) > 0.03f) ++loud_;
        },
        [](const os::StreamError&) {});
    EXPECT_TRUE(built.is_ok()) << built.error();
    if (built.is_err()) return;
    stream_ = std::move(*built);
    EXPECT_TRUE(stream_->start().is_ok());
  }
  // Ends the capture while the mutex and counters its callback uses still exist.
  ~PulseMonitorRecording() { stream_.reset(); }
  // The callback holds this object's address, so the object must stay where it was built. Deleting
  // the copy operations also leaves the class without implicit moves.
  PulseMonitorRecording(const PulseMonitorRecording&) = delete;
  PulseMonitorRecording& operator=(const PulseMonitorRecording&) = delete;

  bool heard_something() const {
    std::lock_guard lock(mutex_);
    return heard_ > 0;
  }
  std::size_t loud() const {
    std::lock_guard lock(mutex_);
    return loud_;
  }

 private:
  mutable std::mutex mutex_;
  std::size_t heard_ = 0;
  std::size_t loud_ = 0;
  std::unique_ptr<os::InputStream> stream_;
};

// Two sinks of one description: the selection by the second one's index
// plays there and nowhere else.
TEST(FeedbackSoundsOnTheServer, AnIndexPicksTheRightOneOfTwoSinksOfOneName) {
  if (!std::getenv("BRINDLOW_TEST_PULSE")) GTEST_SKIP() << "needs the PulseAudio server of scripts/test-env";
  const fs::path resources = fs::path(BRINDLOW_BINARY_DIR) / "resources";
  ASSERT_TRUE(fs::exists(resources / "marimba_start.wav")) << "the build generates the built-in sounds";
  auto made = os::make_pulse_host();
  ASSERT_TRUE(made.is_ok()) << made.error();
  std::shared_ptr<os::AudioHost> host = std::move(made).value();

  const std::string description = testing::unique_device_name("TwinFeedback");
  testing::PulseModule first({"module-null-sink", "sink_name=" + testing::unique_device_name("brindlow_twin_first"),
                              "sink_properties=device.description=" + description});
  testing::PulseModule second({"module-null-sink", "sink_name=" + testing::unique_device_name("brindlow_twin_second"),
                               "sink_properties=device.description=" + description});
  ASSERT_TRUE(first.loaded() && second.loaded());

  // The sinks' positions among the outputs and their monitors, in order.
  auto outputs = host->describe_devices(os::DeviceDirection::Output);
  auto inputs = host->describe_devices(os::DeviceDirection::Input);
  ASSERT_TRUE(outputs.is_ok() && inputs.is_ok());
  // Positions count every output in listing order: outputs A, twin, B, twin would give 1 and 3.
  std::vector<std::size_t> twin_positions;
  for (std::size_t i = 0; i < outputs->devices.size(); ++i)
    if (outputs->devices[i].name == description) twin_positions.push_back(i);
  // Entry i is taken as the monitor of the sink at twin_positions[i], so both listings have to
  // keep the twins in the same order.
  std::vector<os::DeviceHandle> monitors;
  for (const auto& d : inputs->devices)
    if (d.name == "Monitor of " + description) monitors.push_back(d.device);
  ASSERT_EQ(twin_positions.size(), 2u);
  ASSERT_EQ(monitors.size(), 2u);

  PulseMonitorRecording first_heard(*host, monitors[0]);
  PulseMonitorRecording second_heard(*host, monitors[1]);
  // Both captures have to deliver before the sound starts: a loud count of 0 from one that is not
  // running yet would say nothing about its sink.
  for (int waited_ms = 0; waited_ms < 3000 && !(first_heard.heard_something() && second_heard.heard_something());
       waited_ms += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  testing::TempDir dir;
  settings::AppSettings current;
  // The name fits both sinks, so only the position, as decimal text, tells them apart.
  current.selected_output_device = std::to_string(twin_positions[1]);
  FeedbackDeps deps;
  deps.host = host;
  deps.read_settings = [current] { return current; };
  deps.resource_dir = resources;
  deps.data_dir = dir.path();
  AudioFeedback feedback(std::move(deps));
  auto played = feedback.play_sound_at_path(*feedback.resolve_sound_path(settings::SoundTheme::Marimba, SoundType::Start));
  ASSERT_TRUE(played.is_ok()) << played.error();
  // The other sink's monitor must stay silent, and no event tells that it
  // will: both are given the capture latency, and more, to hear it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  // The two checks belong together: the first shows that the sound was heard at all, without which
  // the other sink's silence would prove nothing.
  EXPECT_GT(second_heard.loud(), 100u) << "the selected sink heard silence";
  EXPECT_EQ(first_heard.loud(), 0u) << "the other sink of that name played it";
}

}  // namespace
}  // namespace brindlow::audio
