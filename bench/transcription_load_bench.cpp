// bench-libs: brindlow_speech brindlow_stores brindlow_shell
// Model load through the transcription manager (catalogue lookup, folder
// checks, session cache, engine store, events and unload) beside a bare
// recogniser build of the same stand-in folder in the same run; and the bare
// build with a cached, a missing and an unwritable session cache, each beside
// a load without cache in the same run. The manager's own share is the
// difference; the ratio manager / bare (warm cache) should stay close to 1.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
  const std::size_t threads = speech::parakeet::execution::recogniser_thread_count();
  auto build = [&](const std::optional<fs::path>& cache) {
    auto built = speech::parakeet::parakeet_tdt::ParakeetTDT::from_folder(rig.folder, threads, cache);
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

// The transcription manager over the stand-in model, its model manager and
// a shell that runs main-thread tasks at once; `more` adds what one
// benchmark needs to the dependencies. Skips the benchmark when it cannot
// be made.
struct ManagerUnderTest {
  std::shared_ptr<shell::fake::FakeShell> shell;
  std::shared_ptr<speech::TranscriptionManager> manager;
};
std::optional<ManagerUnderTest> make_manager(benchmark::State& state, const Rig& rig,
                                             const std::function<void(speech::TranscriptionManagerDeps&)>& more = {}) {
  auto model = speech::ModelManager::create({rig.paths, std::make_shared<NoModelSettings>(), "https://assets.test"});
  if (model.is_err()) {
    state.SkipWithError(model.error().c_str());
    return std::nullopt;
  }
  auto shell = std::make_shared<shell::fake::FakeShell>();
  shell->set_run_main_tasks_immediately(true);
  speech::TranscriptionManagerDeps deps;
  deps.app = brindlow::shell::AppHandle(shell);
  deps.model_manager = *model;
  deps.read_settings = [] {
    speech::TranscriptionSettings s;
    s.local_engine = true;
    s.selected_model = MODEL_ID;
    return s;
  };
  deps.data_dir = rig.paths.data_dir;
  if (more) more(deps);
  auto manager = speech::TranscriptionManager::create(std::move(deps));
  if (manager.is_err()) {
    state.SkipWithError(manager.error().c_str());
    return std::nullopt;
  }
  return ManagerUnderTest{std::move(shell), std::move(manager).value()};
}

// load_model from an empty engine (warm session cache), then unload_model.
void BM_ManagerLoadAndUnload(benchmark::State& state) {
  if (!bench::speech_runtime_ready(state)) return;
  Rig rig;
  auto made = make_manager(state, rig);
  if (!made) return;
  auto shell = made->shell;
  auto& m = *made->manager;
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

// A dictation after a pause long enough for the person's unload time to
// have taken the model: what its stop waits for, from the request to the
// text, beside the same request with the model kept warm in the same run
// ("ratio_to_warm"). Arg 0: the model loaded only when the stop asks for
// it (the load and the request, one after the other); arg 1: the load
// started at the press, as the dictation's start does, and the stop
// coming 2 s later, the shortest dictation that must never wait for it.
// "load_ms" is the press's load alone, from its start to the model in its
// slot; the 2 s must outlast it.
void BM_StopAfterAPauseThatUnloadedTheModel(benchmark::State& state) {
  if (!bench::speech_runtime_ready(state)) return;
  Rig rig;
  // A dictation records from the press to the stop: its operation keeps
  // the loaded model from the keep-warm unload.
  auto dictating = std::make_shared<std::atomic<bool>>(false);
  auto made = make_manager(state, rig, [dictating](speech::TranscriptionManagerDeps& deps) {
    deps.coordinator_snapshot = [dictating]() -> std::optional<speech::CoordinatorSessionSnapshot> {
      if (!dictating->load()) return speech::CoordinatorSessionSnapshot{};
      return speech::CoordinatorSessionSnapshot{1, observability::TranscriptionLifecycleState::Recording};
    };
    deps.is_recording = [dictating] { return dictating->load(); };
  });
  if (!made) return;
  auto& m = *made->manager;
  (void)m.load_model(MODEL_ID);  // fills the session cache
  // Three seconds of a spoken-like signal.
  std::vector<float> speech(16000 * 3);
  for (std::size_t i = 0; i < speech.size(); ++i) {
    const double t = static_cast<double>(i) / 16000.0;
    speech[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 180 * t) * (0.5 + 0.5 * std::sin(2 * M_PI * 2 * t)));
  }
  auto request_seconds = [&] {
    const auto start = std::chrono::steady_clock::now();
    auto text = m.transcribe_detailed_request(speech, std::nullopt);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (text.is_err()) state.SkipWithError(text.error().c_str());
    return seconds;
  };
  const bool load_at_press = state.range(0) == 1;
  double stop_seconds = 0;
  double warm_seconds = 0;
  double load_seconds = 0;
  for (auto _ : state) {
    // The warm reference, then the pause's unload and the next press.
    state.PauseTiming();
    warm_seconds += request_seconds();
    m.unload_model();
    dictating->store(true);
    const auto pressed = std::chrono::steady_clock::now();
    double seconds = 0;
    if (load_at_press) {
      m.initiate_model_load();
      while (!m.is_engine_loaded() && m.is_loading()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      load_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
      std::this_thread::sleep_until(pressed + std::chrono::seconds(2));
      seconds = request_seconds();
    } else {
      const auto start = std::chrono::steady_clock::now();
      if (auto loaded = m.load_model(MODEL_ID); loaded.is_err()) state.SkipWithError(loaded.error().c_str());
      (void)request_seconds();
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    dictating->store(false);
    state.ResumeTiming();
    state.SetIterationTime(seconds);
    stop_seconds += seconds;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["warm_ms"] = 1000.0 * warm_seconds / n;
  state.counters["ratio_to_warm"] = warm_seconds > 0 ? stop_seconds / warm_seconds : 0;
  if (load_at_press) state.counters["load_ms"] = 1000.0 * load_seconds / n;
}
BENCHMARK(BM_StopAfterAPauseThatUnloadedTheModel)->Arg(0)->Arg(1)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
