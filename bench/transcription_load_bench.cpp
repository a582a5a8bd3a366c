// bench-libs: brindlow_speech brindlow_stores brindlow_shell
// Model load through the transcription manager (catalogue lookup, folder
// checks, session cache, engine store, events and unload) beside a bare
// recogniser build of the same stand-in folder in the same run; and the bare
// build with a cached, a missing and an unwritable session cache, each beside
// a load without cache in the same run. The manager's own share is the
// difference; the ratio manager / bare (warm cache) should stay close to 1.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "speech/model.h"
#include "speech/transcription.h"
#include "speech/parakeet/execution.h"
#include "speech/parakeet/ort_runtime.h"
#include "speech/parakeet/parakeet_tdt.h"
#include "shell/fake/fake_shell.h"
#include "support/scratch.h"
#include "support/standin_speech_model.h"

namespace {

namespace fs = std::filesystem;
using namespace brindlow;

using bench::NoModelSettings;
constexpr const char* MODEL_ID = bench::STANDIN_MODEL_ID;

// A data folder with a one-entry catalogue and the stand-in model folder.
struct Rig {
  fs::path root;
  AppPaths paths;
  fs::path folder;

  Rig() {
    root = bench::make_scratch_dir("load-bench");
    paths = AppPaths::under_root(root, root / "res");
    folder = bench::install_standin_speech_model(paths);
  }
  ~Rig() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};


enum CacheState : int { WARM = 1, COLD = 2, UNWRITABLE = 3, FULL_DISK = 4 };

// Every file this process writes limited to 64 bytes while `f` runs: a
// disk with no room for the optimised model (the signal the kernel sends
// for it ignored, so the write fails instead).
template <class F>
void on_a_full_disk(F&& f) {
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = 64;
  ::setrlimit(RLIMIT_FSIZE, &limited);
  f();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
}

// The recogniser alone, by the state of its session cache, each beside a
// load without any cache folder in the same run ("ratio_to_uncached"):
//   1 cached: the optimised files are there and match the model files;
//   2 cache miss: the model files are optimised and the result saved;
//   3 cache cannot be written (a file where the folder should be): the
//     save fails and the model files are loaded without it;
//   4 no room on the disk for the optimised files: the model files are
//     loaded without the cache, optimised once, not twice.
// Arg 0 is the uncached load alone.
void BM_BareRecogniserBuild(benchmark::State& state) {
  if (!bench::speech_runtime_ready(state)) return;
  Rig rig;
  const std::size_t threads = parakeet::execution::recogniser_thread_count();
  auto build = [&](const std::optional<fs::path>& cache) {
    auto built = parakeet::parakeet_tdt::ParakeetTDT::from_folder(rig.folder, threads, cache);
    if (built.is_err()) state.SkipWithError(built.error().text().c_str());
    benchmark::DoNotOptimize(built);
  };
  const auto kind = static_cast<int>(state.range(0));
  if (kind == 0) {
    for (auto _ : state) build(std::nullopt);
    return;
  }
  const fs::path cache = rig.root / "bare-cache";
  if (kind == WARM) build(cache);
  if (kind == UNWRITABLE) std::ofstream(cache) << "a file where the cache folder should be";
  bench::measure_beside_reference(
      state,
      [&] {
        if (kind == FULL_DISK) {
          on_a_full_disk([&] { build(cache); });
        } else {
          build(cache);
        }
      },
      [&] {
        const auto start = std::chrono::steady_clock::now();
        build(std::nullopt);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (kind == COLD) fs::remove_all(cache);  // untimed: the next body misses again
        return seconds;
      },
      "ratio_to_uncached");
}
BENCHMARK(BM_BareRecogniserBuild)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRecogniserBuild)->Arg(WARM)->Arg(COLD)->Arg(UNWRITABLE)->Arg(FULL_DISK)->UseManualTime()->Unit(benchmark::kMillisecond);

// load_model from an empty engine (warm session cache), then unload_model.
void BM_ManagerLoadAndUnload(benchmark::State& state) {
  if (!bench::speech_runtime_ready(state)) return;
  Rig rig;
  auto model = managers::ModelManager::create({rig.paths, std::make_shared<NoModelSettings>(), "https://assets.test"});
  if (model.is_err()) {
    state.SkipWithError(model.error().c_str());
    return;
  }
  auto shell = std::make_shared<shell::fake::FakeShell>();
  shell->set_run_main_tasks_immediately(true);
  managers::TranscriptionManagerDeps deps;
  deps.app = brindlow::shell::AppHandle(shell);
  deps.model_manager = *model;
  deps.read_settings = [] {
    managers::TranscriptionSettings s;
    s.local_engine = true;
    s.selected_model = MODEL_ID;
    return s;
  };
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
