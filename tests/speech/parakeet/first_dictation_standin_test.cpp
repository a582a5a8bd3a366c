// The pilot-tone stand-in folder loads like a downloaded model (padded to
// the real sizes) and decodes its sentence from audio changed the way a
// capture changes it: another gain, another start, a voice over it.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "speech/parakeet/parakeet_tdt.h"
#include "standin_folder.h"
#include "support/first_dictation_standin.h"

namespace brindlow::speech::parakeet::parakeet_tdt {
namespace {

const decoder_tdt::DecoderEnvironment PILOT_NO_ENV{
    [](const char*) -> std::optional<std::string> { return std::nullopt; }};

// A voice-band signal standing in for the spoken carrier: a 130 Hz pitch
// with harmonics, rising and falling four times a second like syllables.
void add_voice_over(std::vector<float>& samples, float amplitude) {
  for (std::size_t n = 0; n < samples.size(); ++n) {
    const double t = static_cast<double>(n) / 16000.0;
    const double syllable = std::sin(std::numbers::pi * 4.0 * t);
    double v = 0;
    for (int h = 1; h <= 8; ++h) v += std::sin(2 * std::numbers::pi * 130.0 * h * t) / h;
    samples[n] += static_cast<float>(amplitude * syllable * syllable * v / 2.0);
  }
}

TEST(FirstDictationStandIn, LoadsAtTheDownloadedSizesAndDecodesItsSentenceFromChangedAudio) {
  testing::use_test_runtime();
  auto tdt = ParakeetTDT::from_folder(brindlow::testing::first_dictation_model_folder(), 1, std::nullopt);
  ASSERT_TRUE(tdt.is_ok()) << tdt.error().text();
  const std::string sentence = brindlow::testing::first_dictation_raw_sentence();
  ASSERT_EQ(sentence, "uh the brendlow dictation works.");
  const std::vector<float> pilot = brindlow::testing::first_dictation_pilot_samples();

  struct Case {
    const char* name;
    float gain;
    std::size_t delay;  // samples of silence before the pilot
    float voice;        // amplitude of the voice over it
  } cases[] = {
      {"as written", 1.0f, 0, 0.0f},
      {"quieter", 0.4f, 0, 0.0f},
      {"half a frame later", 1.0f, 640, 0.0f},
      {"with a voice over it", 0.6f, 333, 0.5f},
  };
  for (const auto& c : cases) {
    std::vector<float> audio(c.delay, 0.0f);
    for (float s : pilot) audio.push_back(s * c.gain);
    add_voice_over(audio, c.voice);
    auto result = tdt->transcribe_samples_with_config(audio, TimestampMode::Words, false, PILOT_NO_ENV);
    ASSERT_TRUE(result.is_ok()) << c.name << ": " << result.error().text();
    EXPECT_EQ(result->text, sentence) << c.name;
  }

  // A voice alone spells nothing.
  std::vector<float> voice_only(pilot.size(), 0.0f);
  add_voice_over(voice_only, 0.5f);
  auto silent = tdt->transcribe_samples_with_config(voice_only, TimestampMode::Words, false, PILOT_NO_ENV);
  ASSERT_TRUE(silent.is_ok()) << silent.error().text();
  EXPECT_EQ(silent->text, "");
}

}  // namespace
}  // namespace brindlow::speech::parakeet::parakeet_tdt
