// bench-libs: brindlow_app
// The setup step with every manager this build has, over the in-process
// shell, a fake microphone host and settings in memory: what holds up the
// first window. "FirstStart" runs on an empty data folder (databases and
// folders are created), "Restart" on one a previous start left behind.
// Target: under 150 ms per setup on the development machine.
//
// "ExportCommands" builds the command catalogue into an empty registry, as
// start-up does once before the setup step; it is measured in the same run
// so its cost reads as a share of the step (target: under 2 %).
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "app/command_catalogue.h"
#include "app/setup.h"
#include "os/fake/fake_audio_host.h"
#include "settings/defaults.h"
#include "shell/fake/fake_shell.h"
#include "support/build_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace brindlow;

fs::path fresh_root() {
  static std::atomic<int> counter{0};
  fs::path root = fs::temp_directory_path() /
                  ("brindlow-setup-bench-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(root);
  fs::create_directories(root);
  return root;
}

app::SetupEnvironment environment(const fs::path& root) {
  app::SetupEnvironment env;
  env.paths = AppPaths::under_root(root, BRINDLOW_RESOURCE_DIR);
  env.settings = settings::in_memory_settings_access(settings::get_default_settings());
  auto host = std::make_shared<os::FakeAudioHost>();
  host->set_default_input(host->add_device(os::FakeDevice{"Built-in Microphone"}));
  env.audio_host = host;
  env.lid_closed = [] { return false; };
  env.listen_for_signals = false;
  // The launch's timers and microphone standby run after the step; they are
  // not part of what is timed here.
  env.spawn_startup_thread = [](std::function<void()>) {};
  return env;
}

void run_setup(benchmark::State& state, bool reuse_folder) {
  fs::path kept = reuse_folder ? fresh_root() : fs::path();
  if (reuse_folder) {
    auto shell = std::make_shared<shell::fake::FakeShell>();
    if (app::setup_app(shell::AppHandle(shell), {}, environment(kept)).is_err()) state.SkipWithError("setup failed");
  }
  for (auto _ : state) {
    state.PauseTiming();
    fs::path root = reuse_folder ? kept : fresh_root();
    auto shell = std::make_shared<shell::fake::FakeShell>();
    app::SetupEnvironment env = environment(root);
    state.ResumeTiming();
    auto outcome = app::setup_app(shell::AppHandle(shell), {}, env);
    state.PauseTiming();
    if (outcome.is_err()) state.SkipWithError(outcome.error().c_str());
    shell.reset();
    if (!reuse_folder) fs::remove_all(root);
    state.ResumeTiming();
  }
  if (reuse_folder) fs::remove_all(kept);
}

void BM_SetupStepFirstStart(benchmark::State& state) { run_setup(state, false); }
void BM_SetupStepRestart(benchmark::State& state) { run_setup(state, true); }

// Start-up keeps what it builds until exit, so freeing it is not timed.
void BM_ExportCommands(benchmark::State& state) {
  for (auto _ : state) {
    auto registry = std::make_unique<catalogue::TypeRegistry>();
    auto commands = app::export_commands(*registry);
    benchmark::DoNotOptimize(commands.data());
    benchmark::DoNotOptimize(registry->size());
    state.PauseTiming();
    commands = {};
    registry.reset();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_ExportCommands)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupStepFirstStart)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SetupStepRestart)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
