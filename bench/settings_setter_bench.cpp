// bench-libs: brindlow_app
// One settings setter through the dispatcher on a SettingsStore over a
// real store file (temporary data folder, in-memory secret store), beside
// the plain get_settings it builds on. Target: a setter call under 10 ms.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>

#include "commands/settings/commands.h"
#include "command_kit/command_declaration.h"
#include "command_kit/invoke_handler.h"
#include "os/fake/memory_secret_store.h"
#include "settings/persistence.h"
#include "shell/fake/fake_shell.h"
#include "support/scratch.h"

namespace brindlow::commands {
namespace {

namespace fs = std::filesystem;

// Each benchmark run builds its own instance, so it starts from a fresh folder and shares no
// stored settings with another run.
struct StoreOnDisk {
  StoreOnDisk() {
    root = brindlow::bench::make_scratch_dir("setter-bench");
    paths = AppPaths::under_root(root);
    fs::create_directories(paths.data_dir);
    auto clock = Clock::real();
    auto secure = std::make_shared<security::SecureStore>(std::make_shared<os::MemorySecretStore>(), clock);
    store = std::make_shared<brindlow::settings::SettingsStore>(brindlow::settings::SettingsStoreContext{
        std::make_shared<os::JsonStoreRegistry>(paths.data_dir, clock), secure, paths, nullptr, clock, "1.0.0",
        nullptr});
    // The dispatcher receives the app handle and not the store, so the store is installed on the
    // handle before any call is made.
    brindlow::settings::install_settings_store(app, store);
    // Writes the record once here, which keeps this first write out of the timed loops.
    store->write_settings(store->get_settings());
  }
  ~StoreOnDisk() {
    // The error_code overload reports a failed removal instead of throwing; an exception leaving a
    // destructor would end the program.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root;
  AppPaths paths;
  // Must stay declared above app, whose initialiser reads this pointer.
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  std::shared_ptr<brindlow::settings::SettingsStore> store;
};

void BM_SetterCall(benchmark::State& state) {
  StoreOnDisk disk;
  AsyncRuntime runtime{AsyncRuntime::Options{1, 1}};
  // Locals are destroyed in reverse order, so the dispatcher goes before the runtime it points to.
  command_kit::CommandDispatcher dispatcher(disk.app, &runtime, command_kit::entries_of(commands::settings::declarations(), disk.paths));
  bool enabled = false;
  std::size_t answered = 0;
  for (auto _ : state) {
    shell::CommandCall call;
    call.name = "change_ptt_setting";
    // Flips on every pass: the first call sends true, the second false, so no call repeats the
    // value just sent.
    call.payload = nlohmann::json{{"enabled", enabled = !enabled}};
    call.window_label = "main";
    call.reply = shell::CommandReply([&answered](shell::CommandAnswer) { ++answered; });
    benchmark::DoNotOptimize(dispatcher.invoke_handler(std::move(call)));
  }
  benchmark::DoNotOptimize(answered);
}
BENCHMARK(BM_SetterCall)->Unit(benchmark::kMicrosecond);

void BM_ReferenceGetSettings(benchmark::State& state) {
  StoreOnDisk disk;
  for (auto _ : state) benchmark::DoNotOptimize(disk.store->get_settings());
}
BENCHMARK(BM_ReferenceGetSettings)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brindlow::commands
