// A built-in feedback sound played through the sound server of
// scripts/test-env onto a null sink chosen by name: the sink's monitor
// records it.
#include "platform/sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "support/pulse_module.h"
#include "support/temp_dir.h"

namespace brindlow::platform {
namespace {

namespace fs = std::filesystem;

// The sound goes out through AudioFeedback to a null sink and comes back as samples from that
// sink's monitor. Recording therefore has to be running before playback starts and has to outlast
// it.
TEST(FeedbackSoundsOnTheServer, BuiltInSoundReachesTheSelectedSink) {
  if (!std::getenv("BRINDLOW_TEST_PULSE")) GTEST_SKIP() << "needs the PulseAudio server of scripts/test-env";
  const fs::path resources = fs::path(BRINDLOW_BINARY_DIR) / "resources";
  ASSERT_TRUE(fs::exists(resources / "marimba_start.wav")) << "the build generates the built-in sounds";
  auto host = os::make_pulse_host();
  ASSERT_TRUE(host.is_ok()) << host.error();

  const std::string sink_name = testing::unique_device_name("brindlow_feedback");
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
    // The monitor is found by its readable name, which PulseAudio builds from the sink's
    // description, not from sink_name.
    if (shared_host->supports_input(d) && name.is_ok() && *name == "Monitor of " + description) monitor = d;
  }
  ASSERT_TRUE(monitor.has_value());
  os::StreamConfig config{1, 48000, os::SampleFormat::F32};
  // The stream callback and the test body both use the counters, so each access takes this mutex.
  // The three variables are declared before the stream, which holds references to them.
  std::mutex mutex;
  std::size_t heard = 0;
  std::size_t loud = 0;
  auto stream = shared_host->build_input_stream(
      *monitor, config,
      [&](const void* data, std::size_t count) {
        std::lock_guard lock(mutex);
        const auto* samples = static_cast<const float*>(data);
        heard += count;
        // Samples are read as float because the config asked for F32. Those within 0.03 of zero
        // are not counted as loud, so faint noise does not pass for the sound.
        for (std::size_t i = 0; i < count; ++i)
          if (std::fabs(samples[i]) > 0.03f) ++loud;
      },
      [](const os::StreamError&) {});
  ASSERT_TRUE(stream.is_ok()) << stream.error();
  ASSERT_TRUE((*stream)->start().is_ok());

  testing::TempDir dir;
  settings::AppSettings current;
  // The output device is chosen by its description, the same text the monitor search relies on.
  current.selected_output_device = description;
  FeedbackDeps deps;
  deps.host = shared_host;
  deps.read_settings = [current] { return current; };
  deps.resource_dir = resources;
  deps.data_dir = dir.path();
  AudioFeedback feedback(std::move(deps));
  // Waits up to three seconds for the first samples, so that the start of the sound is not missed.
  // The lock is released before each sleep to let the callback in.
  for (int waited_ms = 0; waited_ms < 3000; waited_ms += 10) {
    {
      std::lock_guard lock(mutex);
      if (heard > 0) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto began = std::chrono::steady_clock::now();
  auto played = feedback.play_sound_at_path(*feedback.resolve_sound_path(settings::SoundTheme::Marimba, SoundType::Start));
  ASSERT_TRUE(played.is_ok()) << played.error();
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(150)) << "it waits for the sound";
  // Gives the monitor time to deliver the last samples still in its buffers.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The stream is dropped before the lock below is taken, so its shutdown does not run while this
  // thread holds the callback's mutex.
  stream->reset();

  std::lock_guard lock(mutex);
  // At 48000 mono samples a second, 4800 is a tenth of a second of recording.
  EXPECT_GT(heard, 4800u);
  EXPECT_GT(loud, 100u) << "the monitor heard silence";
}

}  // namespace
}  // namespace brindlow::platform
