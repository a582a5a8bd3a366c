// bench-libs: brindlow_insertion brindlow_audio brindlow_test_support brindlow::gtk3
// One Ctrl+V paste under a real display (run under scripts/test-env): save
// the clipboard, write it through GTK, send the keys through XTest, wait
// until the entry has fetched the text, schedule the restore, into a focused
// GTK entry. The paste runs on the benchmark's thread, as on the
// application's paste lane; the clipboard work hops to the GTK thread. The fixed waits (the 20 ms
// modifier hold, the paste delay) are left out by a clock whose sleeps
// return at once, so the figure is the paste's own cost. References in the
// same run: the key combination alone and one clipboard write and read.
// Target: paste under 60 ms.
#include <benchmark/benchmark.h>

#include "insertion/gtk_entry_window.h"
#include "os/clipboard.h"
#include "os/key_synth.h"
#include "insertion/clipboard.h"
#include "insertion/facilities.h"
#include "insertion/input.h"
#include "shell/fake/fake_shell.h"

namespace {

using namespace brindlow;

class NoWaitClock final : public Clock {
 public:
  SteadyTime now() const override { return std::chrono::steady_clock::now(); }
  SystemTime system_now() const override { return std::chrono::system_clock::now(); }
  void sleep_for(std::chrono::nanoseconds) override {}
};

struct Desktop {
  testing::GtkEntryWindow window;
  std::shared_ptr<shell::fake::FakeShell> shell = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{shell};
  std::shared_ptr<insertion::InsertionFacilities> facilities = std::make_shared<insertion::InsertionFacilities>();
  bool ready = false;

  Desktop() {
    if (!window.start() || !window.focus()) return;
    shell->set_main_thread(window.thread_id());
    facilities->clipboard = os::make_system_clipboard();
    facilities->clock = std::make_shared<NoWaitClock>();
    facilities->key_synth_factory = os::make_system_key_synth_factory(facilities->clock);
    facilities->read_settings = [] {
      settings::AppSettings s;
      s.paste_method = settings::PasteMethod::CtrlV;
      s.paste_delay_ms = 0;
      return s;
    };
    facilities->spawn_restore = [](std::function<void()>) {};
    app.manage(facilities);
    ready = insertion::commands::initialize_input_simulator(app).is_ok();
  }
};

Desktop& desktop() {
  static Desktop d;
  return d;
}

void clear_now_and_then(benchmark::State& state, Desktop& d, std::int64_t& n) {
  if (++n % 50 != 0) return;
  state.PauseTiming();
  d.window.clear();
  state.ResumeTiming();
}

void BM_PasteCtrlV(benchmark::State& state) {
  Desktop& d = desktop();
  if (!d.ready) return state.SkipWithError("no display or no XTest (run under scripts/test-env)");
  std::int64_t n = 0;
  for (auto _ : state) {
    auto r = insertion::clipboard::paste("Hello from the benchmark", d.app);
    if (r.is_err()) return state.SkipWithError(r.error().c_str());
    clear_now_and_then(state, d, n);
  }
}
BENCHMARK(BM_PasteCtrlV)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_KeyComboOnly(benchmark::State& state) {
  Desktop& d = desktop();
  if (!d.ready) return state.SkipWithError("no display or no XTest (run under scripts/test-env)");
  auto input = d.app.try_state<insertion::input::InputSimulatorState>();
  std::int64_t n = 0;
  for (auto _ : state) {
    auto r = [&] {
      auto locked = input->lock();
      return insertion::input::send_paste_ctrl_v(locked.synth, *d.facilities->clock);
    }();
    if (r.is_err()) return state.SkipWithError(r.error().c_str());
    clear_now_and_then(state, d, n);
  }
}
BENCHMARK(BM_KeyComboOnly)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ClipboardWriteAndRead(benchmark::State& state) {
  Desktop& d = desktop();
  if (!d.ready) return state.SkipWithError("no display or no XTest (run under scripts/test-env)");
  for (auto _ : state) {
    auto r = d.window.call([&] {
      (void)d.facilities->clipboard->write_text("Hello from the benchmark");
      return d.facilities->clipboard->read_text();
    });
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ClipboardWriteAndRead)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
