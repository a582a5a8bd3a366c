/*
 * Compares the log-mel features and the filterbank with a NumPy script that computes the same
 * steps, then checks properties that need no reference. Samples go to the script as raw floats in
 * a temporary file, and its two results are read back the same way. Generated signals come from a
 * fixed seed, so both sides see identical input. The remaining tests cover the shape of the
 * filterbank, silence, concurrent calls and empty input.
 */
#include "speech/parakeet/sortformer_features.h"
#include "support/build_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>

#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow::speech::parakeet::sortformer {
namespace {

namespace fs = std::filesystem;

std::vector<float> read_f32_file(const fs::path& path) {
  const std::string bytes = brindlow::testing::read_file(path);
  // The integer division drops trailing bytes that do not make up a whole float. The bytes are
  // taken in the machine's own order, as the writer below leaves them.
  std::vector<float> values(bytes.size() / sizeof(float));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
  return values;
}

struct NumpyFeatures {
  std::vector<float> features;
  std::vector<float> filterbank;
};

NumpyFeatures numpy_reference_features(const std::vector<float>& samples) {
  brindlow::testing::TempDir dir;
  std::string bytes(samples.size() * sizeof(float), '\0');
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  brindlow::testing::write_file(dir / "samples.f32", bytes);
  const auto script = fs::path(BRINDLOW_SOURCE_DIR) / "tests/speech/parakeet/sortformer_features_reference.py";
  // The arguments are the input path, then the path for the features, then the path for the
  // filterbank.
  auto run = brindlow::testing::run_process({"/usr/bin/python3", script.string(), (dir / "samples.f32").string(),
                                             (dir / "features.f32").string(), (dir / "bank.f32").string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // An empty result makes the caller's size check fail, so no element of a missing reference is
  // read.
  if (run.exit_code != 0) return {};
  return {read_f32_file(dir / "features.f32"), read_f32_file(dir / "bank.f32")};
}

// Noise over low tones, in loud and quiet stretches with an exact silence
// every 0.25 s. Pre-emphasis all but removes the lowest bins, so without
// the tones the bottom bands of plain noise would hold little more than
// single-precision rounding, which no reference can match to 1e-4 in the log.
std::vector<float> noise_with_pauses(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> amplitude(-0.5f, 0.5f);
  std::vector<float> samples(n);
  const double two_pi = 2.0 * std::acos(-1.0);
  for (std::size_t i = 0; i < n; ++i) {
    // A stretch is 4000 samples, 0.25 s at 16000 Hz, and the pattern repeats after three: full
    // level, a tenth of it, then exact zeros. Sample 9000 is in stretch 2 and is therefore silent.
    const std::size_t stretch = (i / 4000) % 3;
    const double t = static_cast<double>(i) / 16000.0;
    // The phase offsets of 1 and 2 keep the three tones from all starting at zero together.
    const double tones = 0.5 * std::sin(two_pi * 31.25 * t) + 0.4 * std::sin(two_pi * 62.5 * t + 1.0) +
                         0.3 * std::sin(two_pi * 93.75 * t + 2.0);
    const float level = stretch == 0 ? 1.0f : 0.1f;
    samples[i] = stretch == 2 ? 0.0f : level * (amplitude(rng) + static_cast<float>(tones));
  }
  return samples;
}

TEST(SortformerFeatures, MatchTheNumpyComputationOfTheSameSteps) {
  struct Case {
    const char* name;
    std::vector<float> samples;
  };
  // The short lengths surround one hop of 160 samples: 1 and 159 samples give one frame, 160 and
  // 161 give two. The odd 37 samples make a length that is no multiple of the hop, 20837 / 160 + 1
  // = 131 frames.
  const std::vector<Case> cases{
      {"one sample", {0.25f}},
      {"159 samples", noise_with_pauses(159, 1)},
      {"160 samples", noise_with_pauses(160, 2)},
      {"161 samples", noise_with_pauses(161, 3)},
      {"1.3 s with pauses", noise_with_pauses(20800 + 37, 4)},
      {"3 s with pauses", noise_with_pauses(48000, 5)},
  };
  const MelFilterbank bank = sortformer_mel_filterbank();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const features::FeatureMatrix ours = sortformer_features(c.samples, bank);
    const NumpyFeatures theirs = numpy_reference_features(c.samples);
    // These sizes are asserted first because the loops below index both arrays by the length of
    // ours.
    ASSERT_EQ(ours.frames, c.samples.size() / 160 + 1);
    ASSERT_EQ(ours.feature_size, MEL_BINS);
    ASSERT_EQ(theirs.features.size(), ours.data.size());
    float worst = 0.0f;
    // Only the largest difference is kept, so a mismatch gives one failure instead of one for each
    // value.
    for (std::size_t i = 0; i < ours.data.size(); ++i) worst = std::max(worst, std::abs(ours.data[i] - theirs.features[i]));
    EXPECT_LE(worst, 1e-4f);
    ASSERT_EQ(theirs.filterbank.size(), bank.weights.size());
    for (std::size_t i = 0; i < bank.weights.size(); ++i)
      ASSERT_NEAR(bank.weights[i], theirs.filterbank[i], 1e-7f) << "weight " << i;
  }
}

TEST(SortformerFeatures, FilterbankShape) {
  const MelFilterbank bank = sortformer_mel_filterbank();
  ASSERT_EQ(bank.weights.size(), MEL_BINS * FFT_BINS);
  for (float w : bank.weights) ASSERT_GE(w, 0.0f);
  // Bin 0 is the constant part of the signal, and no band may take anything from it.
  for (std::size_t band = 0; band < MEL_BINS; ++band) EXPECT_EQ(bank.at(band, 0), 0.0f) << "band " << band;
  for (std::size_t bin = 0; bin < FFT_BINS; ++bin) {
    // Comparing the two truth values checks both directions: the weight must be non-zero at bin 1
    // and exactly zero at every other bin.
    EXPECT_EQ(bank.at(0, bin) != 0.0f, bin == 1) << "band 0 bin " << bin;
    EXPECT_EQ(bank.at(1, bin) != 0.0f, bin == 1 || bin == 2) << "band 1 bin " << bin;
  }
  EXPECT_NEAR(bank.at(0, 1), 0.0283775f, 1e-6f);
  // The top band still reaches the last bins below 8000 Hz.
  EXPECT_GT(bank.at(MEL_BINS - 1, FFT_BINS - 2), 0.0f);
}

TEST(SortformerFeatures, SilenceIsTheLogGuardInEveryBand) {
  const features::FeatureMatrix m = sortformer_features(std::vector<float>(800, 0.0f), sortformer_mel_filterbank());
  // 800 / 160 + 1 = 6. Silence still yields full frames, and the guard inside the logarithm keeps
  // their values finite.
  ASSERT_EQ(m.frames, 6u);
  for (float v : m.data) ASSERT_NEAR(v, -16.6355f, 1e-4f);
}

TEST(SortformerFeatures, ConcurrentCallsPlanTheirTransformsSafely) {
  const MelFilterbank bank = sortformer_mel_filterbank();
  const std::vector<float> samples = noise_with_pauses(16000, 9);
  const features::FeatureMatrix alone = sortformer_features(samples, bank);
  // Sized before the threads start, so the elements never move while a thread holds a reference to
  // one.
  std::vector<features::FeatureMatrix> results(4);
  std::vector<std::thread> threads;
  for (auto& result : results)
    threads.emplace_back([&] {
      // Each thread writes only its own result, while bank and samples are shared and only read.
      for (int i = 0; i < 5; ++i) result = sortformer_features(samples, bank);
    });
  for (auto& t : threads) t.join();
  // Exact equality is intended: the same input through the same steps must give the same bits,
  // whichever thread ran them. The joins above make the results readable here.
  for (const auto& result : results) EXPECT_EQ(result.data, alone.data);
}

TEST(SortformerFeatures, EmptyInputHasNoFrames) {
  // The frame formula alone would give 0 / 160 + 1 = 1, so empty input is a case of its own.
  const features::FeatureMatrix m = sortformer_features({}, sortformer_mel_filterbank());
  EXPECT_EQ(m.frames, 0u);
  EXPECT_TRUE(m.data.empty());
}

}  // namespace
}  // namespace brindlow::speech::parakeet::sortformer
