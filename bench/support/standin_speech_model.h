#pragma once
// The stand-in speech model installed the way a finished download leaves
// it: a one-entry model catalogue in the resource folder and the generated
// stand-in recogniser under the data folder's models/.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "common/app_paths.h"
#include "speech/model.h"
#include "speech/parakeet/ort_runtime.h"
#include "support/build_paths.h"

namespace brindlow::bench {

inline constexpr const char* STANDIN_MODEL_ID = "standin-tdt";

// The stand-in recogniser's vocabulary: 15 tokens and the blank.
inline constexpr const char* STANDIN_VOCAB =
    "\xE2\x96\x81hello 0\n, 1\n\xE2\x96\x81world 2\n\xE2\x96\x81it 3\n's 4\n\xE2\x96\x81good 5\n<unk> 6\n3 7\n"
    "\xE2\x96\x81page 8\n\xE2\x96\x81"
    "B 9\n. 10\n\xE2\x96\x81how 11\n? 12\n\xE2\x96\x81well 13\n\xE2\x96\x81-based 14\n<blk> 15\n";

// Model settings that are never stored.
class NoModelSettings final : public speech::ModelSettingsStore {
 public:
  speech::ModelSettings read() const override { return {}; }
  void write(const speech::ModelSettings&) override {}
};

// Writes the catalogue and the model folder under `paths`; answers the folder.
inline std::filesystem::path install_standin_speech_model(const AppPaths& paths) {
  namespace fs = std::filesystem;
  fs::create_directories(paths.resource_dir);
  fs::create_directories(paths.data_dir);
  nlohmann::ordered_json entry{{"id", STANDIN_MODEL_ID},       {"name", "Stand-in"},          {"description", "d"},
                               {"filename", STANDIN_MODEL_ID}, {"asset_path", "x.tar.gz"},    {"size_mb", 1},
                               {"is_directory", true},         {"engine_type", "Parakeet"},   {"accuracy_score", 0.5},
                               {"speed_score", 0.5},           {"supports_translation", false},
                               {"is_recommended", true},       {"supported_languages", {"en"}}};
  nlohmann::ordered_json doc{{"version", 1}, {"language_sets", nlohmann::ordered_json::object()}, {"models", {entry}}};
  std::ofstream(paths.resource_dir / "model_catalog.json") << doc.dump(2);
  const fs::path folder = paths.data_dir / "models" / STANDIN_MODEL_ID;
  fs::create_directories(folder);
  const fs::path standins = fs::path(BRINDLOW_TEST_MODELS_DIR) / "parakeet";
  for (const char* name : {"encoder-model.onnx", "decoder_joint-model.onnx", "nemo128.onnx"}) {
    fs::copy_file(standins / name, folder / name);
  }
  std::ofstream(folder / "vocab.txt") << STANDIN_VOCAB;
  return folder;
}

// The build's speech runtime loaded, or the benchmark skipped with why.
inline bool speech_runtime_ready(benchmark::State& state) {
  setenv(speech::parakeet::ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 0);
  if (auto loaded = speech::parakeet::load_ort_api(); loaded.is_err()) {
    state.SkipWithError(loaded.error().c_str());
    return false;
  }
  if (!std::filesystem::exists(std::filesystem::path(BRINDLOW_TEST_MODELS_DIR) / "parakeet" / "encoder-model.onnx")) {
    state.SkipWithError("stand-in models missing: build brindlow_test_models");
    return false;
  }
  return true;
}

}  // namespace brindlow::bench
