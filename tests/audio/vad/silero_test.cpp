#include "audio/vad/silero.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include <unistd.h>

#include "audio/vad/smoothed.h"
#include "speech/parakeet/ort_runtime.h"
#include "support/build_paths.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow::audio::vad {
namespace {

const std::string STANDIN = std::string(BRINDLOW_TEST_MODELS_DIR) + "/vad_standin.onnx";
const std::string SHORT_STATE = std::string(BRINDLOW_TEST_MODELS_DIR) + "/vad_standin_short_state.onnx";
const std::string REAL_MODEL = std::string(BRINDLOW_RESOURCE_DIR) + "/models/silero_vad_v4.onnx";

class SileroVadTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv(speech::parakeet::ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 1); }
};

// The stand-in model answers sample 0 of the frame as the probability.
std::vector<float> frame_with_probability(float p) {
  std::vector<float> frame(480, 0.0f);
  frame[0] = p;
  return frame;
}

TEST_F(SileroVadTest, SpeechOnlyStrictlyAboveTheThreshold) {
  struct Case {
    float probability;
    bool speech;
  };
  const float threshold = 0.28f;
  const Case cases[] = {
      {threshold, false},
      {std::nextafter(threshold, 1.0f), true},
      {std::nextafter(threshold, 0.0f), false},
      {0.0f, false},
      {1.0f, true},
      {std::numeric_limits<float>::quiet_NaN(), false},
  };
  auto vad = SileroVad::create(STANDIN, threshold);
  ASSERT_TRUE(vad.is_ok()) << vad.error();
  for (const auto& c : cases) {
    auto frame = frame_with_probability(c.probability);
    auto pushed = vad->push_frame(frame);
    ASSERT_TRUE(pushed.is_ok()) << pushed.error();
    EXPECT_EQ(pushed->is_speech(), c.speech) << "p=" << c.probability;
    if (pushed->is_speech()) {
      EXPECT_EQ(pushed->samples.data(), frame.data());
    }
    auto voiced = vad->is_voice(frame);
    ASSERT_TRUE(voiced.is_ok()) << voiced.error();
    EXPECT_EQ(*voiced, c.speech) << "is_voice p=" << c.probability;
  }
}

TEST_F(SileroVadTest, ErrorsNameTheirCause) {
  auto vad = SileroVad::create(STANDIN, 0.5f);
  ASSERT_TRUE(vad.is_ok()) << vad.error();
  for (std::size_t length : {0u, 479u, 481u}) {
    std::vector<float> frame(length, 0.0f);
    auto pushed = vad->push_frame(frame);
    ASSERT_TRUE(pushed.is_err());
    EXPECT_EQ(pushed.error(), "expected 480 samples, got " + std::to_string(length));
    EXPECT_EQ(vad->is_voice(frame).error(), pushed.error());
  }

  auto missing = SileroVad::create("/nonexistent/silero.onnx", 0.5f);
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error().rfind("Failed to create VAD: ", 0), 0u) << missing.error();
  EXPECT_GT(missing.error().size(), std::strlen("Failed to create VAD: "));

  auto broken = SileroVad::create(SHORT_STATE, 0.5f);
  ASSERT_TRUE(broken.is_ok()) << broken.error();
  auto frame = frame_with_probability(1.0f);
  auto failed = broken->push_frame(frame);
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(failed.error().rfind("Silero VAD error: ", 0), 0u) << failed.error();
}

TEST_F(SileroVadTest, WrongLengthThroughSmoothingIsReturnedAndTheFrameKeptInThePreRoll) {
  auto inner = SileroVad::create(STANDIN, 0.5f);
  ASSERT_TRUE(inner.is_ok()) << inner.error();
  SmoothedVad vad(std::make_unique<SileroVad>(std::move(inner).value()), 20, 20, 1);
  std::vector<float> short_frame(479, 0.25f);
  auto failed = vad.push_frame(short_frame);
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(failed.error(), "expected 480 samples, got 479");
  auto voiced = frame_with_probability(1.0f);
  auto kept = vad.push_frame(voiced);
  ASSERT_TRUE(kept.is_ok()) << kept.error();
  ASSERT_TRUE(kept->is_speech());
  EXPECT_EQ(kept->samples.size(), 479u + 480u);
}

// The full path of a program on PATH, or empty (run_process does not search).
std::string find_tool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t from = 0;
  while (from <= dirs.size()) {
    const std::size_t to = std::min(dirs.find(':', from), dirs.size());
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(from, to - from)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    from = to + 1;
  }
  return {};
}

// Real model on real speech: espeak-ng speaks a sentence, sox makes 16 kHz
// mono floats of it.
class RealModelTest : public SileroVadTest {
 protected:
  void SetUp() override {
    SileroVadTest::SetUp();
    if (!std::filesystem::exists(REAL_MODEL))
      GTEST_SKIP() << "voice-activity model missing at " << REAL_MODEL << " (run scripts/bootstrap)";
  }

  static std::vector<float> spoken_sentence(
      const testing::TempDir& dir, const std::string& espeak, const std::string& sox,
      const std::string& text = "The quick brown fox jumps over the lazy dog near the river bank.") {
    const auto wav = dir / "speech.wav";
    const auto raw = dir / "speech.f32";
    auto spoken = testing::run_process({espeak, "-v", "en", "-s", "150", "-w", wav.string(), text});
    if (spoken.exit_code != 0) return {};
    auto converted = testing::run_process({sox, wav.string(), "-t", "raw", "-r", "16000", "-c", "1", "-e",
                                           "floating-point", "-b", "32", raw.string()});
    if (converted.exit_code != 0) return {};
    const std::string bytes = testing::read_file(raw);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
  }
};


TEST_F(RealModelTest, SpokenSentenceIsSpeechAndSilenceIsNoise) {
  const std::string espeak = find_tool("espeak-ng");
  const std::string sox = find_tool("sox");
  if (espeak.empty() || sox.empty())
    GTEST_SKIP() << "espeak-ng and sox are needed to make the speech sample (scripts/bootstrap installs them)";
  testing::TempDir dir;
  const auto speech = spoken_sentence(dir, espeak, sox);
  ASSERT_GT(speech.size(), 16000u) << "espeak-ng or sox produced no audio";

  auto vad = SileroVad::create(REAL_MODEL, 0.28f);
  ASSERT_TRUE(vad.is_ok()) << vad.error();

  std::vector<float> silence(480, 0.0f);
  for (int k = 0; k < 30; ++k) {
    auto result = vad->push_frame(silence);
    ASSERT_TRUE(result.is_ok()) << result.error();
    EXPECT_FALSE(result->is_speech()) << "silent frame " << k;
  }

  std::size_t frames = 0, voiced = 0;
  for (std::size_t at = 0; at + 480 <= speech.size(); at += 480) {
    auto result = vad->push_frame(std::span<const float>(speech).subspan(at, 480));
    ASSERT_TRUE(result.is_ok()) << result.error();
    ++frames;
    if (result->is_speech()) ++voiced;
  }
  // The sentence has short pauses between words and a quiet tail, so not
  // every frame is voiced; well over half are.
  EXPECT_GT(voiced * 2, frames) << voiced << " of " << frames << " frames voiced";

  // Silence right after speech returns to noise once the model's state
  // settles (a few frames).
  std::size_t trailing_voiced = 0;
  for (int k = 0; k < 30; ++k) {
    auto result = vad->push_frame(silence);
    ASSERT_TRUE(result.is_ok()) << result.error();
    if (k >= 10 && result->is_speech()) ++trailing_voiced;
  }
  EXPECT_EQ(trailing_voiced, 0u);
}

// Continuous speech with short pauses, through the detector and the
// smoothing the recorder uses: a pause longer than the hangover but shorter
// than the lead-in ends speech, and the next word's lead-in would reach back
// over frames the hangover already returned. Every returned frame must be a
// frame of the input, each at most once and in order, so the recording is
// never longer than what was played.
TEST_F(RealModelTest, ShortPausesNeverReturnAFrameTwice) {
  const std::string espeak = find_tool("espeak-ng");
  const std::string sox = find_tool("sox");
  if (espeak.empty() || sox.empty())
    GTEST_SKIP() << "espeak-ng and sox are needed to make the speech sample (scripts/bootstrap installs them)";
  testing::TempDir dir;
  const char* phrases[] = {"Please send the report to the whole team today.",
                           "We will meet again on Monday morning at nine.",
                           "Bring the slides and the budget numbers with you."};
  constexpr std::size_t FRAME = 480;
  std::vector<float> played;
  const std::size_t pauses_ms[] = {750, 950};
  for (std::size_t i = 0; i < 3; ++i) {
    auto phrase = spoken_sentence(dir, espeak, sox, phrases[i]);
    ASSERT_GT(phrase.size(), 16000u) << "espeak-ng or sox produced no audio";
    played.insert(played.end(), phrase.begin(), phrase.end());
    if (i < 2) played.insert(played.end(), pauses_ms[i] * 16, 0.0f);
  }
  played.resize(played.size() / FRAME * FRAME);
  const std::size_t n_frames = played.size() / FRAME;
  // Sample 0 of each frame carries the frame's number (a value too small to
  // hear), so a returned frame names the input frame it came from.
  for (std::size_t k = 0; k < n_frames; ++k) played[k * FRAME] = 1e-6f * static_cast<float>(k + 1);

  auto inner = SileroVad::create(REAL_MODEL, 0.28f);
  ASSERT_TRUE(inner.is_ok()) << inner.error();
  SmoothedVad vad(std::make_unique<SileroVad>(std::move(*inner)), 20, 20, 1);
  std::vector<float> returned;
  std::size_t onsets = 0;
  bool was_speech = false;
  for (std::size_t k = 0; k < n_frames; ++k) {
    auto result = vad.push_frame(std::span<const float>(played).subspan(k * FRAME, FRAME));
    ASSERT_TRUE(result.is_ok()) << result.error();
    if (result->is_speech() && !was_speech) ++onsets;
    was_speech = result->is_speech();
    if (result->is_speech()) returned.insert(returned.end(), result->samples.begin(), result->samples.end());
  }
  // Speech was detected, and the pauses did end it (else nothing is tested).
  ASSERT_GE(onsets, 2u) << "the pauses never ended speech";
  EXPECT_LE(returned.size(), played.size());
  ASSERT_EQ(returned.size() % FRAME, 0u);
  long last = -1;
  for (std::size_t at = 0; at < returned.size(); at += FRAME) {
    const long k = std::lround(returned[at] / 1e-6f) - 1;
    ASSERT_GE(k, 0) << "returned frame " << at / FRAME << " is not an input frame";
    ASSERT_GT(k, last) << "input frame " << k << " returned again after frame " << last;
    ASSERT_TRUE(std::equal(returned.begin() + static_cast<long>(at), returned.begin() + static_cast<long>(at + FRAME),
                           played.begin() + k * static_cast<long>(FRAME)))
        << "returned frame differs from input frame " << k;
    last = k;
  }
}

}  // namespace
}  // namespace brindlow::audio::vad
