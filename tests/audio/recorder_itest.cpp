// Real capture through the PulseAudio server of scripts/test-env: speech
// played into its null sink is recorded from the sink's monitor and kept as
// speech by the voice-activity model; a device unplugged while recording is
// reported once; a tone cut off at the stop ends the recording that
// captured it and leaves nothing for the next one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numbers>
#include <thread>

#include "audio/device.h"
#include "audio/recorder.h"
#include "audio/vad/silero.h"
#include "audio/vad/smoothed.h"
#include "os/audio_host.h"
#include "speech/parakeet/ort_runtime.h"
#include "support/build_paths.h"
#include "support/pulse_module.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace brindlow::audio {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<os::AudioHost> pulse_host() {
  auto host = os::make_pulse_host();
  EXPECT_TRUE(host.is_ok()) << host.error();
  return host.is_ok() ? std::move(host).value() : nullptr;
}

std::optional<os::DeviceHandle> input_named(os::AudioHost& host, const std::string& name) {
  auto devices = list_input_devices(host);
  if (devices.is_err()) return std::nullopt;
  for (const auto& d : *devices)
    if (d.name == name) return d.device;
  return std::nullopt;
}

using testing::wait_for;

class RecorderCaptureIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("BRINDLOW_TEST_PULSE")) GTEST_SKIP() << "needs the PulseAudio server of scripts/test-env";
    host = pulse_host();
    ASSERT_NE(host, nullptr);
  }
  std::shared_ptr<os::AudioHost> host;
};

TEST_F(RecorderCaptureIntegrationTest, RecordsSpeechPlayedIntoTheVirtualMicrophone) {
  setenv(speech::parakeet::ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 1);
  testing::TempDir dir;
  const std::string wav = (dir.path() / "speech.wav").string();
  auto spoken = testing::run_process({"/usr/bin/espeak-ng", "-w", wav, "Please record this sentence, one two three four five."});
  ASSERT_EQ(spoken.exit_code, 0) << spoken.err;

  auto silero = vad::SileroVad::create(std::string(BRINDLOW_RESOURCE_DIR) + "/models/silero_vad_v4.onnx", 0.28f);
  ASSERT_TRUE(silero.is_ok()) << silero.error();

  RecorderCollaborators c;
  c.vad = std::make_shared<SharedVad>();
  c.vad->detector = std::make_unique<vad::SmoothedVad>(std::make_unique<vad::SileroVad>(std::move(*silero)), 20, 20, 1);
  std::atomic<int> speech_frames{0};
  std::atomic<int> level_vectors{0};
  c.vad_cb = std::make_shared<VadHookSlot>();
  c.vad_cb->set([&](bool is_noise, float) {
    if (!is_noise) ++speech_frames;
  });
  c.level_cb = [&](const std::vector<float>&) { ++level_vectors; };
  AudioRecorder recorder(host, std::move(c));
  // The server's default source: the monitor of the null sink "vsink".
  auto opened = recorder.open();
  ASSERT_TRUE(opened.is_ok()) << opened.error();
  ASSERT_TRUE(recorder.start().is_ok());

  auto played = testing::run_process({"/usr/bin/paplay", "-d", "vsink", wav});
  ASSERT_EQ(played.exit_code, 0) << played.err;
  std::this_thread::sleep_for(300ms);  // the capture's own latency
  auto samples = recorder.stop();
  recorder.close();
  ASSERT_TRUE(samples.is_ok()) << samples.error();

  EXPECT_GT(level_vectors.load(), 0);
  EXPECT_GT(speech_frames.load(), 10);
  EXPECT_GT(samples->size(), 16000u) << "under a second of speech was kept";
}

TEST_F(RecorderCaptureIntegrationTest, UnpluggingTheMicrophoneWhileRecordingReportsStreamLostOnce) {
  const std::string description = testing::unique_device_name("RecorderUnplug");
  testing::PulseModule sink({"module-null-sink", "sink_name=" + testing::unique_device_name("brindlow_recorder_unplug"),
                             "sink_properties=device.description=" + description});
  ASSERT_TRUE(sink.loaded());
  auto device = input_named(*host, "Monitor of " + description);
  ASSERT_TRUE(device);

  std::mutex mutex;
  std::vector<std::pair<RecorderErrorKind, std::string>> errors;
  std::atomic<int> level_vectors{0};
  RecorderCollaborators c;
  c.error_cb = [&](RecorderErrorKind kind, const std::string& text) {
    std::lock_guard lock(mutex);
    errors.emplace_back(kind, text);
  };
  c.level_cb = [&](const std::vector<float>&) { ++level_vectors; };
  AudioRecorder recorder(host, std::move(c));
  ASSERT_TRUE(recorder.open(*device).is_ok());
  ASSERT_TRUE(recorder.start().is_ok());
  ASSERT_TRUE(wait_for([&] { return level_vectors.load() > 5; })) << "the monitor delivers silence";

  sink.unload();
  ASSERT_TRUE(wait_for([&] {
    std::lock_guard lock(mutex);
    return !errors.empty();
  }));
  // A second report of the one loss would come from the server's thread on
  // its own time; no event tells that none will.
  std::this_thread::sleep_for(300ms);
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, RecorderErrorKind::StreamLost);
    EXPECT_EQ(errors[0].second, "The requested device is no longer available. For example, it has been unplugged.");
  }
  auto samples = recorder.stop();
  ASSERT_TRUE(samples.is_ok()) << samples.error();
  EXPECT_GT(samples->size(), 0u) << "what was recorded before the loss is kept";
  recorder.close();
}

// A pipe source delivers exactly what is written into it and nothing while
// nobody writes, like a microphone that falls silent at the stop: the end of
// the tone is then the newest audio of all when the stop comes.
class PipeMicrophone {
 public:
  explicit PipeMicrophone(const std::filesystem::path& dir)
      : fifo_(dir / "mic.fifo"),
        description_(testing::unique_device_name("PipeMicrophone")),
        module_({"module-pipe-source", "source_name=" + testing::unique_device_name("brindlow_pipe"),
                 "file=" + fifo_.string(), "format=float32le", "rate=48000", "channels=1",
                 "source_properties=device.description=" + description_}) {}

  bool loaded() const { return module_.loaded(); }
  const std::string& description() const { return description_; }

  void write(const std::vector<float>& samples) {
    std::ofstream out(fifo_, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
  }

 private:
  std::filesystem::path fifo_;
  std::string description_;
  testing::PulseModule module_;
};

TEST_F(RecorderCaptureIntegrationTest, AToneCutOffAtTheStopEndsItsOwnRecordingAndNotTheNext) {
  testing::TempDir dir;
  PipeMicrophone mic(dir.path());
  ASSERT_TRUE(mic.loaded());
  auto device = input_named(*host, mic.description());
  ASSERT_TRUE(device);

  // No detector: every frame is recorded, so the tone's length is exact.
  AudioRecorder recorder(host, {});
  ASSERT_TRUE(recorder.open(*device).is_ok());
  ASSERT_TRUE(recorder.start().is_ok());
  ASSERT_TRUE(recorder.snapshot().is_ok());  // the start has been carried out

  constexpr std::size_t RATE = 48000;
  std::vector<float> tone(RATE);  // one second of 1 kHz that stops dead
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / RATE));
  mic.write(tone);
  ASSERT_TRUE(wait_for([&] {
    auto so_far = recorder.snapshot();
    return so_far.is_ok() && so_far->size() >= 14400;  // 30 frames: the rest waits in the converter
  }));
  // The pipe source passes on the rest of the tone on its own time, and no
  // event tells when it is all in the converter.
  std::this_thread::sleep_for(200ms);
  auto first = recorder.stop();
  ASSERT_TRUE(first.is_ok()) << first.error();

  auto loud = [](float s) { return std::abs(s) > 0.25f; };
  const auto first_loud = std::find_if(first->begin(), first->end(), loud);
  const auto last_loud = std::find_if(first->rbegin(), first->rend(), loud);
  ASSERT_NE(first_loud, first->end());
  const auto tone_samples = static_cast<std::size_t>(std::distance(first_loud, last_loud.base()));
  // The whole second, its last 30 ms included (a 1 kHz peak every 16 samples).
  EXPECT_NEAR(static_cast<double>(tone_samples), 16000.0, 20.0);
  const std::size_t end = static_cast<std::size_t>(std::distance(first->begin(), last_loud.base()));
  ASSERT_GE(end, 480u);
  double sum = 0.0;
  for (std::size_t i = end - 480; i < end - 16; ++i) sum += static_cast<double>((*first)[i]) * (*first)[i];
  EXPECT_NEAR(std::sqrt(sum / 464.0), 0.5 / std::sqrt(2.0), 0.03) << "the last 30 ms at full level";

  ASSERT_TRUE(recorder.start().is_ok());
  mic.write(std::vector<float>(RATE / 2, 0.0f));
  ASSERT_TRUE(wait_for([&] {
    auto so_far = recorder.snapshot();
    return so_far.is_ok() && so_far->size() >= 7200;
  }));
  auto second = recorder.stop();
  recorder.close();
  ASSERT_TRUE(second.is_ok()) << second.error();
  ASSERT_FALSE(second->empty());
  float peak = 0.0f;
  for (float s : *second) peak = std::max(peak, std::abs(s));
  EXPECT_LT(peak, 0.001f) << "the next recording holds nothing of the tone";
}

}  // namespace
}  // namespace brindlow::audio
