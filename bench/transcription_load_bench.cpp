// bench-libs: brindlow_managers brindlow_shell brindlow_parakeet
// Model load through the transcription manager (catalogue lookup, folder
// checks, session cache, engine store, events and unload) beside a bare
// recogniser build of the same stand-in folder in the same run, with and
// without the session cache. The manager's own share is the difference; the
// ratio manager / bare (warm cache) should stay close to 1.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "managers/model.h"
#include "managers/transcription.h"
#include "parakeet/execution.h"
#include "parakeet/ort_runtime.h"
#include "parakeet/parakeet_tdt.h"
#include "shell/fake/fake_shell.h"

namespace {

namespace fs = std::filesystem;
using namespace brindlow;

constexpr const char* MODEL_ID = "standin-tdt";

const char* VOCAB =
    "\xE2\x96\x81hello 0\n, 1\n\xE2\x96\x81world 2\n\xE2\x96\x81it 3\n's 4\n\xE2\x96\x81good 5\n<unk> 6\n3 7\n"
    "\xE2\x96\x81page 8\n\xE2\x96\x81"
    "B 9\n. 10\n\xE2\x96\x81how 11\n? 12\n\xE2\x96\x81well 13\n\xE2\x96\x81-based 14\n<blk> 15\n";

class NoSettings final : public managers::ModelSettingsStore {
 public:
  managers::ModelSettings read() const override { return {}; }
  void write(const managers::ModelSettings&) override {}
};

// A data folder with a one-entry catalogue and the stand-in model folder.
struct Rig {
  fs::path root;
  AppPaths paths;
  fs::path folder;

  Rig() {
    std::string pattern = (fs::temp_directory_path() / "brindlow-load-bench-XXXXXX").string();
    root = mkdtemp(pattern.data());
    paths = AppPaths::under_root(root, root / "res");
    fs::create_directories(paths.resource_dir);
    fs::create_directories(paths.data_dir);
    nlohmann::ordered_json entry{{"id", MODEL_ID},        {"name", "Stand-in"},          {"description", "d"},
                                 {"filename", MODEL_ID},  {"asset_path", "x.tar.gz"},    {"size_mb", 1},
                                 {"is_directory", true},  {"engine_type", "Parakeet"},   {"accuracy_score", 0.5},
                                 {"speed_score", 0.5},    {"supports_translation", false},
                                 {"is_recommended", true}, {"supported_languages", {"en"}}};
    nlohmann::ordered_json doc{{"version", 1}, {"language_sets", nlohmann::ordered_json::object()}, {"models", {entry}}};
    std::ofstream(paths.resource_dir / "model_catalog.json") << doc.dump(2);
    folder = paths.data_dir / "models" / MODEL_ID;
    fs::create_directories(folder);
    const fs::path standins = fs::path(BRINDLOW_TEST_MODELS_DIR) / "parakeet";
    for (const char* name : {"encoder-model.onnx", "decoder_joint-model.onnx", "nemo128.onnx"}) {
      fs::copy_file(standins / name, folder / name);
    }
    std::ofstream(folder / "vocab.txt") << VOCAB;
  }
  ~Rig() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

bool runtime_ready(benchmark::State& state) {
  setenv(parakeet::ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 0);
  if (auto loaded = parakeet::load_ort_api(); loaded.is_err()) {
    state.SkipWithError(loaded.error().c_str());
    return false;
  }
  if (!fs::exists(fs::path(BRINDLOW_TEST_MODELS_DIR) / "parakeet" / "encoder-model.onnx")) {
    state.SkipWithError("stand-in models missing: build brindlow_test_models");
    return false;
  }
  return true;
}

// Reference: the recogniser alone. Arg 0: no cache; 1: a warm session cache.
void BM_BareRecogniserBuild(benchmark::State& state) {
  if (!runtime_ready(state)) return;
  Rig rig;
  std::optional<fs::path> cache;
  if (state.range(0) == 1) cache = rig.root / "bare-cache";
  const std::size_t threads = parakeet::execution::recogniser_thread_count();
  if (cache) (void)parakeet::parakeet_tdt::ParakeetTDT::from_folder(rig.folder, threads, cache);
  for (auto _ : state) {
    auto built = parakeet::parakeet_tdt::ParakeetTDT::from_folder(rig.folder, threads, cache);
    if (built.is_err()) {
      state.SkipWithError(built.error().text().c_str());
      return;
    }
    benchmark::DoNotOptimize(built);
  }
}
BENCHMARK(BM_BareRecogniserBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// load_model from an empty engine (warm session cache), then unload_model.
void BM_ManagerLoadAndUnload(benchmark::State& state) {
  if (!runtime_ready(state)) return;
  Rig rig;
  auto model = managers::ModelManager::create({rig.paths, std::make_shared<NoSettings>(), "https://assets.test"});
  if (model.is_err()) {
    state.SkipWithError(model.error().c_str());
    return;
  }
  auto shell = std::make_shared<shell::fake::FakeShell>();
  shell->set_run_main_tasks_immediately(true);
  managers::TranscriptionManagerDeps deps;
  deps.app = brindlow::shell::AppHandle(shell);
  deps.model_manager = *model;
  deps.read_settings = [] { return managers::TranscriptionSettings{true, MODEL_ID}; };
  deps.data_dir = rig.paths.data_dir;
  auto manager = managers::TranscriptionManager::create(std::move(deps));
  if (manager.is_err()) {
    state.SkipWithError(manager.error().c_str());
    return;
  }
  auto& m = *manager.value();
  (void)m.load_model(MODEL_ID);  // fills the session cache
  m.unload_model();
  for (auto _ : state) {
    auto loaded = m.load_model(MODEL_ID);
    if (loaded.is_err()) {
      state.SkipWithError(loaded.error().c_str());
      return;
    }
    m.unload_model();
    shell->clear_emitted();
  }
}
BENCHMARK(BM_ManagerLoadAndUnload)->Unit(benchmark::kMillisecond);

}  // namespace
