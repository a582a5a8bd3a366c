// Real capture: speech played into the test PulseAudio server's null sink
// is recorded from its monitor through PortAudio (ALSA's pulse plug-in),
// and the voice-activity model keeps it as speech.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "audio_toolkit/audio/recorder.h"
#include "audio_toolkit/vad/silero.h"
#include "audio_toolkit/vad/smoothed.h"
#include "os/audio_host.h"
#include "parakeet/ort_runtime.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow::audio_toolkit::audio {
namespace {

TEST(RecorderCaptureIntegrationTest, RecordsSpeechPlayedIntoTheVirtualMicrophone) {
  if (!std::getenv("BRINDLOW_TEST_PULSE")) GTEST_SKIP() << "needs the PulseAudio server of scripts/test-env";
  setenv(parakeet::ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 1);
  // The null sink's monitor is the only source, so it is what "default" captures.
  setenv("PULSE_SOURCE", "vsink.monitor", 1);

  testing::TempDir dir;
  const std::string wav = (dir.path() / "speech.wav").string();
  auto spoken = testing::run_process({"/usr/bin/espeak-ng", "-w", wav, "Please record this sentence, one two three four five."});
  ASSERT_EQ(spoken.exit_code, 0) << spoken.err;

  auto host = os::make_portaudio_host();
  ASSERT_TRUE(host.is_ok()) << host.error();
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
  AudioRecorder recorder(*host, std::move(c));
  auto opened = recorder.open();
  ASSERT_TRUE(opened.is_ok()) << opened.error();
  ASSERT_TRUE(recorder.start().is_ok());

  auto played = testing::run_process({"/usr/bin/paplay", "-d", "vsink", wav});
  ASSERT_EQ(played.exit_code, 0) << played.err;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the capture's own latency
  auto samples = recorder.stop();
  recorder.close();
  ASSERT_TRUE(samples.is_ok()) << samples.error();

  EXPECT_GT(level_vectors.load(), 0);
  EXPECT_GT(speech_frames.load(), 10);
  EXPECT_GT(samples->size(), 16000u) << "under a second of speech was kept";
}

}  // namespace
}  // namespace brindlow::audio_toolkit::audio
