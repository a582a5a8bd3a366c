#include "audio/visualizer.h"
#include "support/tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace brindlow::audio {
namespace {

using Buckets = std::vector<std::pair<std::size_t, std::size_t>>;

using testing::sine_wave;

TEST(AudioVisualiser, BandEdgesAt16And48kHz) {
  const Buckets at_16k = {{12, 13}, {13, 14}, {14, 16}, {16, 20},  {20, 24},   {24, 29},   {29, 34},   {34, 41},
                          {41, 49}, {49, 57}, {57, 67}, {67, 77}, {77, 88}, {88, 101}, {101, 114}, {114, 128}};
  const Buckets at_48k = {{4, 5},   {4, 5},   {4, 5},   {5, 6},   {6, 8},   {8, 9},   {9, 11},  {11, 13},
                          {13, 16}, {16, 19}, {19, 22}, {22, 25}, {25, 29}, {29, 33}, {33, 38}, {38, 42}};
  EXPECT_EQ(AudioVisualiser::bucket_edges(16000), at_16k);
  EXPECT_EQ(AudioVisualiser::bucket_edges(48000), at_48k);
  EXPECT_EQ(AudioVisualiser(48000).buckets(), at_48k);
}

TEST(AudioVisualiser, BandsPastHalfTheSpectrumAreEmptyAndReadZero) {
  // At 600 Hz both band limits fall to 300 Hz, the Nyquist bin 256: every
  // band is clamped to [256, 256) and must be skipped, not read.
  const Buckets clamped(16, {256, 256});
  EXPECT_EQ(AudioVisualiser::bucket_edges(600), clamped);
  AudioVisualiser low(600);
  auto levels = low.feed(sine_wave(100.0, 600.0, 512, 0.5));
  ASSERT_TRUE(levels.has_value());
  EXPECT_EQ(*levels, std::vector<float>(16, 0.0f));
}

TEST(AudioVisualiser, WaitsForAFullWindowAndConsumesEverything) {
  AudioVisualiser vis(16000);
  const auto tone = sine_wave(1000.0, 16000.0, 1000, 0.3);
  const std::span<const float> all(tone);

  EXPECT_FALSE(vis.feed(all.first(511)).has_value());
  auto levels = vis.feed(all.subspan(511, 1));
  ASSERT_TRUE(levels.has_value());
  EXPECT_EQ(levels->size(), 16u);

  auto at_once = vis.feed(all);
  ASSERT_TRUE(at_once.has_value());
  EXPECT_EQ(vis.waiting_samples(), 0u) << "samples beyond the window are dropped, not kept for later";

  EXPECT_FALSE(vis.feed(all.first(300)).has_value());
  vis.reset();
  EXPECT_FALSE(vis.feed(all.first(300)).has_value());
  EXPECT_FALSE(vis.feed(all.first(211)).has_value()) << "reset dropped the earlier 300";
  EXPECT_TRUE(vis.feed(all.first(1)).has_value());
}

TEST(AudioVisualiser, SilenceAndConstantSignalReadZero) {
  // At 192 kHz the first band starts at bin 1, where a windowed DC offset
  // leaks: only the mean removal keeps it dark.
  struct Case {
    std::uint32_t rate;
    float value;
  };
  const Case cases[] = {{16000, 0.0f}, {16000, 0.25f}, {48000, -0.9f}, {192000, 0.5f}, {192000, -0.25f}};
  for (const auto& c : cases) {
    AudioVisualiser vis(c.rate);
    auto levels = vis.feed(std::vector<float>(512, c.value));
    ASSERT_TRUE(levels.has_value());
    EXPECT_EQ(*levels, std::vector<float>(16, 0.0f)) << "constant " << c.value << " at " << c.rate << " Hz";
  }
}

TEST(AudioVisualiser, SmoothingSpreadsToTheRightAndLeavesTheEndBands) {
  std::vector<float> one_band(16, 0.0f);
  one_band[8] = 1.0f;
  AudioVisualiser::smooth_bands(one_band);
  for (int i = 0; i <= 6; ++i) EXPECT_EQ(one_band[i], 0.0f) << i;
  EXPECT_FLOAT_EQ(one_band[7], 0.15f);
  EXPECT_FLOAT_EQ(one_band[8], 0.7225f);
  EXPECT_FLOAT_EQ(one_band[9], 0.108375f);
  EXPECT_FLOAT_EQ(one_band[10], 0.01625625f);
  for (int i = 11; i <= 14; ++i) EXPECT_FLOAT_EQ(one_band[i], 0.15f * one_band[i - 1]) << i;
  EXPECT_EQ(one_band[15], 0.0f);

  std::vector<float> ends(16, 0.0f);
  ends[0] = 1.0f;
  ends[15] = 1.0f;
  AudioVisualiser::smooth_bands(ends);
  EXPECT_EQ(ends[0], 1.0f);
  EXPECT_EQ(ends[15], 1.0f);
  EXPECT_FLOAT_EQ(ends[1], 0.15f);
  EXPECT_FLOAT_EQ(ends[14], 0.15f * ends[13] + 0.15f);
}

TEST(AudioVisualiser, ToneAtABandCentrePeaksInThatBand) {
  struct Case {
    std::uint32_t rate;
    std::size_t band;
  };
  const Case cases[] = {{16000, 0}, {16000, 4}, {16000, 8}, {16000, 12}, {16000, 15},
                        {48000, 6}, {48000, 11}, {48000, 15}, {44100, 10}};
  for (const auto& c : cases) {
    AudioVisualiser vis(c.rate);
    const auto [start, end] = vis.buckets()[c.band];
    const double centre_bin = (start + end - 1) / 2.0;
    const double hz = centre_bin * c.rate / 512.0;
    // Loud enough for the wide bands to register, quiet enough that the
    // narrow ones do not saturate at 1 (where neighbours would tie).
    auto levels = vis.feed(sine_wave(hz, c.rate, 512, 0.1));
    ASSERT_TRUE(levels.has_value());
    for (std::size_t band = 0; band < levels->size(); ++band) {
      if (band == c.band) continue;
      EXPECT_LT((*levels)[band], (*levels)[c.band])
          << "band " << band << " vs " << c.band << " at " << c.rate << " Hz rate, tone " << hz << " Hz";
    }
    EXPECT_GT((*levels)[c.band], 0.2f);
    EXPECT_LT((*levels)[c.band], 1.0f);
  }
}

TEST(AudioVisualiser, LevelsFollowTheDbScale) {
  // A tone on one bin of a one-bin band (band 0 at 16 kHz: bin 12, 375 Hz):
  // with the Hann window its bin holds amplitude x 512 / 4, so the band reads
  // 20 log10(amplitude / 4) dB before the curve and the smoothing.
  struct Case {
    double amplitude;
    float expected;
  };
  auto level_for_db = [](float db) {
    const float v = std::clamp((db + 55.0f) / 47.0f, 0.0f, 1.0f);
    return std::clamp(std::pow(1.3f * v, 0.7f), 0.0f, 1.0f);
  };
  const Case cases[] = {
      {4.0 * std::pow(10.0, -60.0 / 20.0), 0.0f},  // below the floor
      {4.0 * std::pow(10.0, -40.0 / 20.0), level_for_db(-40.0f)},
      {4.0 * std::pow(10.0, -25.0 / 20.0), level_for_db(-25.0f)},
      {4.0 * std::pow(10.0, -10.0 / 20.0), 1.0f},  // past the top of the curve
  };
  for (const auto& c : cases) {
    AudioVisualiser vis(16000);
    auto levels = vis.feed(sine_wave(12 * 16000.0 / 512.0, 16000.0, 512, c.amplitude));
    ASSERT_TRUE(levels.has_value());
    EXPECT_NEAR((*levels)[0], c.expected, 2e-3) << "amplitude " << c.amplitude;
  }
}

}  // namespace
}  // namespace brindlow::audio
