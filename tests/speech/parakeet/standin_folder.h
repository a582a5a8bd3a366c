#pragma once
// Model folders assembled from the generated stand-in models, and audio that
// carries the decoder-joint scores a test wants (the stand-ins pass samples
// through: encoder frame f is samples f*1024 .. f*1024+1023, and its first
// 21 values are the 16 token scores then the 5 duration scores).

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "speech/parakeet/ort_runtime.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"

namespace brindlow::speech::parakeet::testing {

inline constexpr std::size_t VOCAB = 16;
inline constexpr std::size_t BLANK = VOCAB - 1;
inline constexpr std::size_t SAMPLES_PER_FRAME = 1024;

// Entries of the stand-in vocabulary, by id.
enum Token : std::size_t {
  HELLO = 0, COMMA, WORLD, IT, APOS_S, GOOD, UNK, THREE, PAGE, B, PERIOD, HOW, QUESTION, WELL, DASH_BASED, BLK
};

inline std::string standin_vocab_text() {
  return "\xE2\x96\x81hello 0\n, 1\n\xE2\x96\x81world 2\n\xE2\x96\x81it 3\n's 4\n\xE2\x96\x81good 5\n<unk> 6\n3 7\n"
         "\xE2\x96\x81page 8\n\xE2\x96\x81" "B 9\n. 10\n\xE2\x96\x81how 11\n? 12\n\xE2\x96\x81well 13\n"
         "\xE2\x96\x81-based 14\n<blk> 15\n";
}

inline std::filesystem::path standin(const std::string& name) {
  return std::filesystem::path(BRINDLOW_TEST_MODELS_DIR) / "parakeet" / name;
}

inline void use_test_runtime() {
  setenv(ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 1);
  ASSERT_TRUE(load_ort_api().is_ok());
}

// A complete folder; `files` replaces or adds entries (name -> stand-in file
// to copy, or "" to leave the entry out).
inline std::filesystem::path make_model_folder(const brindlow::testing::TempDir& dir,
                                               std::map<std::string, std::string> files = {},
                                               std::string vocab = standin_vocab_text()) {
  std::map<std::string, std::string> layout{{"encoder-model.onnx", "encoder-model.onnx"},
                                            {"decoder_joint-model.onnx", "decoder_joint-model.onnx"},
                                            {"nemo128.onnx", "nemo128.onnx"}};
  for (auto& [name, source] : files) layout[name] = source;
  const auto folder = dir.path() / "model";
  std::filesystem::create_directories(folder);
  for (auto& [name, source] : layout) {
    if (!source.empty()) std::filesystem::copy_file(standin(source), folder / name);
  }
  brindlow::testing::write_file(folder / "vocab.txt", vocab);
  return folder;
}

// One decoder-joint step's scores: `token` and `duration` win with 10, the
// rest hold -10 unless set in `scores` (index -> value, 0..20).
struct Step {
  std::size_t token = BLANK;
  std::size_t duration = 1;
  std::map<std::size_t, float> scores = {};
};

inline std::vector<float> score_audio(const std::vector<Step>& frames) {
  std::vector<float> audio(frames.size() * SAMPLES_PER_FRAME, 0.0f);
  for (std::size_t f = 0; f < frames.size(); ++f) {
    float* s = audio.data() + f * SAMPLES_PER_FRAME;
    for (std::size_t i = 0; i < VOCAB + 5; ++i) s[i] = -10.0f;
    s[frames[f].token] = 10.0f;
    s[VOCAB + frames[f].duration] = 10.0f;
    for (auto [i, v] : frames[f].scores) s[i] = v;
  }
  return audio;
}

}  // namespace brindlow::speech::parakeet::testing
