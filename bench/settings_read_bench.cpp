// bench-libs: brindlow_lib brindlow_os brindlow_test_support
// What every settings read costs before the store's own work: the stored
// value read into the record, then the three normalisers on a record that
// already conforms (the common case, which must stay cheap and change
// nothing). Target: the whole read under 100 microseconds.
//
// Then what the main thread's settings readers cost while another thread's
// settings write waits on the keyring (an unlock prompt): the tray's check
// for updates and a press of the language toggle, over the real start-up and
// settings store with its digest in a held in-memory keyring (arg 1), beside
// the same entry with no write pending in the same run (arg 0). Target: the
// held case within a few times the free one; a read that waited would take
// as long as the keyring does.

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "../tests/lib/setup_env.h"
#include "common/json/json.h"
#include "common/logging/log.h"
#include "common/runtime.h"
#include "lib/launch.h"
#include "os/fake/memory_secret_store.h"
#include "settings/defaults.h"
#include "settings/persistence.h"
#include "shell/fake/fake_shell.h"
#include "shortcut/handler.h"
#include "support/settings_store_rig.h"
#include "support/temp_dir.h"

namespace {

using namespace brindlow;

void BM_ReadStoredValue(benchmark::State& state) {
  const nlohmann::json stored = json::to_value(settings::get_default_settings());
  for (auto _ : state) {
    auto s = json::from_value<settings::AppSettings>(stored);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_ReadStoredValue);

void BM_NormaliseConformingRecord(benchmark::State& state) {
  settings::AppSettings s = settings::get_default_settings();
  for (auto _ : state) {
    bool changed = settings::ensure_post_process_defaults(s);
    changed |= settings::ensure_cloud_transcription_defaults(s);
    changed |= settings::ensure_selected_language_default(s);
    benchmark::DoNotOptimize(changed);
  }
}
BENCHMARK(BM_NormaliseConformingRecord);

void BM_WritePrettyText(benchmark::State& state) {
  const settings::AppSettings s = settings::get_default_settings();
  for (auto _ : state) {
    auto text = json::to_pretty(s);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_WritePrettyText);

using Op = os::MemorySecretStore::Op;

// The application over a settings store whose keyring can be held.
struct HeldKeyringApp {
  testing::TempDir dir;
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  std::shared_ptr<os::MemorySecretStore> keyring = std::make_shared<os::MemorySecretStore>();
  std::shared_ptr<settings::SettingsStore> store;
  std::unique_ptr<AsyncRuntime> runtime = std::make_unique<AsyncRuntime>(AsyncRuntime::Options{2, 2});
  std::thread writer;

  HeldKeyringApp() {
    lib::SetupEnvironment env = lib::test_setup_environment(dir.path());
    store = std::make_shared<settings::SettingsStore>(testing::settings_store_context(env.paths, keyring, env.clock));
    store->load_or_create_app_settings();
    env.settings_store = store;
    env.settings = lib::store_settings_access(store);
    if (auto done = lib::setup_app(app, {}, env); done.is_err()) std::abort();
    app.manage(std::shared_ptr<AsyncRuntime>(runtime.get(), [](AsyncRuntime*) {}));
  }
  ~HeldKeyringApp() {
    runtime->shutdown();
    lib::end_app(*fake);
  }
  void hold_a_write() {
    keyring->hold(Op::Write, std::chrono::seconds(120));
    writer = std::thread([this] { store->update_settings([](settings::AppSettings& s) { s.paste_delay_ms += 1; }); });
    if (!keyring->wait_for_held_calls(Op::Write, 1, std::chrono::seconds(30))) std::abort();
  }
  void let_the_write_go() {
    keyring->release(Op::Write);
    if (writer.joinable()) writer.join();
    (void)runtime->wait_idle(std::chrono::seconds(120));
  }
};

void main_thread_entry(benchmark::State& state, const std::function<void(const shell::AppHandle&)>& entry) {
  logging::install_sinks({});  // the press's log lines would be the figure
  HeldKeyringApp rig;
  const bool held = state.range(0) == 1;
  if (held) rig.hold_a_write();
  for (auto _ : state) entry(rig.app);
  if (held) rig.let_the_write_go();
  else (void)rig.runtime->wait_idle(std::chrono::seconds(120));
  state.SetLabel(held ? "a keyring write held" : "no write pending");
}

void BM_TrayCheckForUpdates(benchmark::State& state) {
  main_thread_entry(state, [](const shell::AppHandle& app) { lib::handle_tray_menu_event(app, "check_updates"); });
}
BENCHMARK(BM_TrayCheckForUpdates)->Arg(0)->Arg(1)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Each press hands its change to the settings lane; without a held write the
// lane also stores them meanwhile, on other threads.
void BM_LanguageTogglePress(benchmark::State& state) {
  main_thread_entry(state, [](const shell::AppHandle& app) {
    shortcut::handler::handle_shortcut_event(app, "toggle_language", "ctrl+l", true);
  });
}
BENCHMARK(BM_LanguageTogglePress)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
