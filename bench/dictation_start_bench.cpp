// bench-libs: brindlow_app brindlow_os brindlow_test_support
// The press of a dictation shortcut up to the microphone's start, over the
// real start-up with a fake sound host: coordinator hand-over, overlay,
// model checks, sound, mute and media decisions. The figure is the time the
// start spends before it calls `try_start_recording` (read from its own
// timing line); the reference in the same run is the recorder's own start
// and discard of a recording, the step that follows. Target: under 5 ms
// before `try_start_recording`.
#include <benchmark/benchmark.h>

#include <charconv>

#include "app/setup_env.h"
#include "dictation/dictation_cancel.h"
#include "dictation/dictation_start.h"
#include "common/log.h"
#include "audio/recording.h"
#include "os/fake/fake_system_audio.h"
#include "shell/fake/fake_shell.h"
#include "support/build_paths.h"

namespace {

using namespace brindlow;

// "12.5µs" / "1.2ms" / "800ns" / "1.000001s" in seconds.
double seconds_of(std::string_view text) {
  double value = 0;
  auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  std::string_view unit(parsed.ptr, text.data() + text.size() - parsed.ptr);
  if (unit == "ns") return value * 1e-9;
  if (unit == "µs") return value * 1e-6;
  if (unit == "ms") return value * 1e-3;
  return value;
}

// Keeps the time of the last "[TIMING] try_start_recording: A (took B)":
// A - B is how long the start ran before it asked for the microphone.
class TimingSink final : public logging::Sink {
 public:
  void write(const logging::Record& record) override {
    constexpr std::string_view prefix = "[TIMING] try_start_recording: ";
    if (record.message.rfind(prefix, 0) != 0) return;
    std::string_view rest = record.message.substr(prefix.size());
    auto space = rest.find(" (took ");
    if (space == std::string_view::npos) return;
    const double total = seconds_of(rest.substr(0, space));
    std::string_view took = rest.substr(space + 7);
    took.remove_suffix(1);
    before_start_s = total - seconds_of(took);
  }
  bool accepts(std::string_view target, logging::Level level) const override {
    return level == logging::Level::Debug && target == "brindlow_app_lib::actions::transcribe";
  }
  double before_start_s = 0;
};

struct StartRig {
  testing::TempDir dir;
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  std::shared_ptr<TimingSink> sink = std::make_shared<TimingSink>();
  std::shared_ptr<audio::AudioRecordingManager> recorder;

  StartRig() {
    setenv("ORT_DYLIB_PATH", BRINDLOW_ORT_LIBRARY, 1);
    settings::AppSettings initial = settings::get_default_settings();
    initial.mute_while_recording = true;
    initial.auto_pause_media = true;
    app::SetupEnvironment env = app::test_setup_environment(dir.path(), initial);
    auto audio = std::make_shared<os::FakeSystemAudio>();
    audio->add_player(os::FakePlayer{"music", true, true});
    env.system_audio = audio;
    (void)app::setup_app(app, {}, env);
    recorder = app.try_state<audio::AudioRecordingManager>();
    // The stream stays open between dictations, as with a warm microphone.
    (void)recorder->start_microphone_stream();
    logging::install_sinks({sink});
  }
};

StartRig& rig() {
  static StartRig r;
  return r;
}

void BM_PressToRecordingStart(benchmark::State& state) {
  StartRig& r = rig();
  for (auto _ : state) {
    dictation::start_transcription_action(r.app, "transcribe");
    state.SetIterationTime(r.sink->before_start_s);
    state.PauseTiming();
    dictation::cancel_current_operation(r.app);
    r.fake->clear_emitted();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PressToRecordingStart)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ReferenceRecorderStartAndDiscard(benchmark::State& state) {
  StartRig& r = rig();
  for (auto _ : state) {
    benchmark::DoNotOptimize(r.recorder->try_start_recording("transcribe"));
    r.recorder->cancel_recording();
  }
}
BENCHMARK(BM_ReferenceRecorderStartAndDiscard)->Unit(benchmark::kMicrosecond);

}  // namespace
