// bench-libs: brindlow_app brindlow_os brindlow_test_support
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
//
// And the main thread's part of a page call of a command that writes the
// settings (a binding change, a post-processing model), through the
// dispatcher, held against not held in the same way: the dispatcher hands
// the call to the ordered lane and returns, so the two must be alike.

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "app/held_keyring_app.h"
#include "common/json/json.h"
#include "common/log.h"
#include "common/runtime.h"
#include "app/launch.h"
#include "os/fake/memory_secret_store.h"
#include "settings/builtin_post_process.h"
#include "settings/defaults.h"
#include "settings/persistence.h"
#include "shell/fake/fake_shell.h"
#include "commands/bindings/binding_commands.h"
#include "dictation/shortcut_handler.h"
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

void main_thread_entry(benchmark::State& state, const std::function<void(app::HeldKeyringApp&)>& entry) {
  logging::install_sinks({});  // the press's log lines would be the figure
  app::HeldKeyringApp rig;
  if (!rig.setup_error.empty()) std::abort();
  const bool held = state.range(0) == 1;
  if (held && !rig.hold_a_write([](settings::AppSettings& s) { s.paste_delay_ms += 1; }, std::chrono::seconds(120))) {
    std::abort();
  }
  for (auto _ : state) entry(rig);
  if (held) rig.let_the_write_go();
  (void)rig.runtime->wait_idle(std::chrono::seconds(120));
  state.SetLabel(held ? "a keyring write held" : "no write pending");
}

// The main thread's part of a page call; its answer comes from the lane
// once stored, and is not waited for.
void page_call(benchmark::State& state, const char* name, const nlohmann::json& payload) {
  main_thread_entry(state, [&](app::HeldKeyringApp& rig) {
    auto answer = rig.call(name, payload);
    benchmark::DoNotOptimize(answer);
  });
}

void BM_PageCallChangeBinding(benchmark::State& state) {
  page_call(state, "change_binding", {{"id", "transcribe"}, {"binding", "ctrl+k"}});
}
BENCHMARK(BM_PageCallChangeBinding)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMicrosecond);

// What the main thread paid for the same change before it moved: the body
// run where it is called, store included, with no write pending (held, it
// would wait as long as the keyring does).
void BM_ChangeBindingBodyWhereCalled(benchmark::State& state) {
  main_thread_entry(state, [](app::HeldKeyringApp& rig) {
    auto answer = commands::bindings::change_binding(rig.app, "transcribe", "ctrl+k");
    benchmark::DoNotOptimize(answer);
  });
}
BENCHMARK(BM_ChangeBindingBodyWhereCalled)->Arg(0)->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_PageCallPostProcessModel(benchmark::State& state) {
  page_call(state, "change_post_process_model_setting",
            {{"providerId", std::string(settings::BRINDLOW_CLOUD_PROVIDER_ID)}, {"model", "m-1"}});
}
BENCHMARK(BM_PageCallPostProcessModel)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_TrayCheckForUpdates(benchmark::State& state) {
  main_thread_entry(state, [](app::HeldKeyringApp& rig) { app::handle_tray_menu_event(rig.app, "check_updates"); });
}
BENCHMARK(BM_TrayCheckForUpdates)->Arg(0)->Arg(1)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Each press hands its change to the settings lane; without a held write the
// lane also stores them meanwhile, on other threads.
void BM_LanguageTogglePress(benchmark::State& state) {
  main_thread_entry(state, [](app::HeldKeyringApp& rig) {
    dictation::shortcut_handler::handle_shortcut_event(rig.app, "toggle_language", "ctrl+l", true);
  });
}
BENCHMARK(BM_LanguageTogglePress)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
