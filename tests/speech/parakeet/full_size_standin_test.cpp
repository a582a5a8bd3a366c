// The full-size stand-in's graphs, generated at a reduced depth, loaded
// through the recogniser's own loading code: the benchmarks that load the
// full one rely on its files, inputs, outputs and shapes being the
// installed model's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>

#include "speech/parakeet/execution.h"
#include "speech/parakeet/features.h"
#include "speech/parakeet/parakeet_tdt.h"
#include "standin_folder.h"
#include "support/temp_dir.h"

namespace brindlow::speech::parakeet::parakeet_tdt {
namespace {

namespace fs = std::filesystem;
using brindlow::testing::TempDir;

constexpr std::size_t VOCAB_WITH_BLANK = 8193;
constexpr int64_t DURATIONS = 5;

fs::path reduced_folder() { return fs::path(BRINDLOW_TEST_MODELS_DIR) / "parakeet_full_size_reduced"; }

std::map<std::string, std::vector<int64_t>> dims_of(const std::vector<execution::DeclaredValue>& values) {
  std::map<std::string, std::vector<int64_t>> dims;
  for (const auto& v : values) dims[v.name] = v.dims;
  return dims;
}

// Speech-like: syllables of 150 ms, each a stack of harmonics on a pitch of
// its own, with 50 ms gaps between them.
std::vector<float> voiced(std::size_t samples) {
  std::vector<float> out(samples);
  constexpr std::size_t SYLLABLE = 3200;  // 200 ms, the last 50 ms silent
  for (std::size_t i = 0; i < samples; ++i) {
    const std::size_t syllable = i / SYLLABLE;
    const std::size_t at = i % SYLLABLE;
    if (at >= 2400) continue;
    const double pitch = 110.0 + 37.0 * static_cast<double>((syllable * 7) % 5);
    const double t = static_cast<double>(i) / 16000.0;
    double v = 0;
    for (int h = 1; h <= 6; ++h) v += std::sin(2 * M_PI * pitch * h * t) / h;
    out[i] = static_cast<float>(0.2 * v * std::sin(M_PI * static_cast<double>(at) / 2400.0));
  }
  return out;
}

class FullSizeStandin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::use_test_runtime();
    cache_ = new TempDir();
    // Through the session cache, as the engine loads it: the optimised
    // file is written and the saved file loaded in its place.
    auto loaded = ParakeetTDT::from_folder(reduced_folder(), 2, cache_->path() / "cache");
    if (loaded.is_err()) {
      load_error_ = loaded.error().text();
      return;
    }
    model_ = new ParakeetTDT(std::move(*loaded));
  }
  static void TearDownTestSuite() {
    delete model_;
    model_ = nullptr;
    delete cache_;
    cache_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(model_, nullptr) << load_error_; }

  static inline ParakeetTDT* model_ = nullptr;
  static inline TempDir* cache_ = nullptr;
  static inline std::string load_error_;
};

TEST_F(FullSizeStandin, HasTheDownloadsFilesAndVocabulary) {
  for (const char* name :
       {"encoder-model.int8.onnx", "decoder_joint-model.int8.onnx", "nemo128.onnx", "vocab.txt", "config.json"})
    EXPECT_TRUE(fs::is_regular_file(reduced_folder() / name)) << name;
  EXPECT_EQ(model_->vocabulary.size(), VOCAB_WITH_BLANK);
  EXPECT_EQ(model_->vocabulary.id_to_token.back(), "<blk>");
  // Loaded from the cache's saved files, not the model files.
  EXPECT_TRUE(fs::is_regular_file(cache_->path() / "cache" /
                                  execution::cache_file_name(reduced_folder() / "encoder-model.int8.onnx",
                                                             execution::ExecutionProvider::Cpu)));
}

TEST_F(FullSizeStandin, DeclaresTheInstalledModelsInputsAndOutputs) {
  using Dims = std::map<std::string, std::vector<int64_t>>;
  struct Case {
    const char* what;
    execution::Session* session;
    Dims inputs;
    Dims outputs;
  } cases[] = {
      {"nemo128", &model_->feature_extractor,
       {{"waveforms", {1, -1}}, {"waveforms_lens", {1}}},
       {{"features", {1, 128, -1}}, {"features_lens", {1}}}},
      {"encoder", &model_->model.encoder(),
       {{"audio_signal", {1, 128, -1}}, {"length", {1}}},
       {{"outputs", {1, 1024, -1}}, {"encoded_lengths", {1}}}},
      {"decoder_joint", &model_->model.decoder_joint(),
       {{"encoder_outputs", {1, 1024, 1}},
        {"targets", {1, 1}},
        {"target_length", {1}},
        {"input_states_1", {2, 1, 640}},
        {"input_states_2", {2, 1, 640}}},
       {{"outputs", {1, 1, 1, static_cast<int64_t>(VOCAB_WITH_BLANK) + DURATIONS}},
        {"output_states_1", {2, 1, 640}},
        {"output_states_2", {2, 1, 640}}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dims_of(c.session->inputs()), c.inputs) << c.what;
    EXPECT_EQ(dims_of(c.session->outputs()), c.outputs) << c.what;
  }
}

// A feature frame every 160 samples (one more for the centred first), an
// encoder frame of 1024 values for every 8 feature frames begun.
TEST_F(FullSizeStandin, SubsamplesEightfoldWhateverTheLength) {
  struct Case {
    std::size_t samples;
    std::size_t feature_frames;
    std::size_t encoder_frames;
  } cases[] = {{160 * 7, 8, 1}, {160 * 8, 9, 2}, {16000, 101, 13}, {16000 * 2, 201, 26}};
  for (const auto& c : cases) {
    auto features = features::extract_features(model_->feature_extractor, 128, voiced(c.samples));
    ASSERT_TRUE(features.is_ok()) << c.samples << ": " << features.error().text();
    EXPECT_EQ(features->frames, c.feature_frames) << c.samples;
    EXPECT_EQ(features->feature_size, 128u);
    for (float v : features->data) ASSERT_TRUE(std::isfinite(v)) << c.samples;
    auto encoded = model_->model.run_encoder(*features);
    ASSERT_TRUE(encoded.is_ok()) << c.samples << ": " << encoded.error().text();
    EXPECT_EQ(encoded->frames, c.encoder_frames) << c.samples;
    EXPECT_EQ(encoded->dim, 1024u);
    for (float v : encoded->data) ASSERT_TRUE(std::isfinite(v)) << c.samples;
  }
}

// The cached encoder runs on the weights its save packed and the runtime
// maps from the cache file: it computes what the model file's own session
// computes.
TEST_F(FullSizeStandin, TheCachedEncoderComputesWhatTheModelFileDoes) {
  execution::ModelConfig config;
  config.intra_threads = 2;
  auto encoder = config.build_session(reduced_folder() / "encoder-model.int8.onnx", std::nullopt);
  auto decoder = config.build_session(reduced_folder() / "decoder_joint-model.int8.onnx", std::nullopt);
  ASSERT_TRUE(encoder.is_ok()) << encoder.error().text();
  ASSERT_TRUE(decoder.is_ok()) << decoder.error().text();
  model_tdt::ParakeetTDTModel plain(std::move(*encoder), std::move(*decoder), VOCAB_WITH_BLANK - 1);
  auto features = features::extract_features(model_->feature_extractor, 128, voiced(16000 * 2));
  ASSERT_TRUE(features.is_ok()) << features.error().text();
  auto cached = model_->model.run_encoder(*features);
  auto reference = plain.run_encoder(*features);
  ASSERT_TRUE(cached.is_ok() && reference.is_ok());
  ASSERT_EQ(cached->data.size(), reference->data.size());
  float largest = 0;
  for (float v : reference->data) largest = std::max(largest, std::fabs(v));
  for (std::size_t i = 0; i < cached->data.size(); ++i)
    ASSERT_NEAR(cached->data[i], reference->data[i], 1e-4f * largest) << "at " << i;
}

// The whole search runs over the real widths: every step's scores and
// states fit what the recogniser expects. Random weights make no promise of
// what is said (the benchmarks count the pieces their speech gives), only
// that a step never emits a piece at every frame.
TEST_F(FullSizeStandin, DecodesThroughTheWholeSearch) {
  const decoder_tdt::DecoderEnvironment no_env{[](const char*) -> std::optional<std::string> { return std::nullopt; }};
  auto result = model_->transcribe_samples_with_config(voiced(16000 * 4), TimestampMode::Sentences, false, no_env);
  ASSERT_TRUE(result.is_ok()) << result.error().text();
  // 50 encoder frames in 4 s.
  if (result->decoder_stats) {
    EXPECT_LT(result->decoder_stats->emitted_tokens, 50u);
  }
}

}  // namespace
}  // namespace brindlow::speech::parakeet::parakeet_tdt
