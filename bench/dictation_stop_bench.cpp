// bench-libs: brindlow_lib brindlow_os brindlow_test_support
// The stop of a 10 s dictation up to the completed insertion, over the real
// start-up with a fake microphone, clipboard and keyboard. Recognition is
// left out: a chunked session whose assembly is already done hands the
// text over at once, so the figure is the pipeline's own cost (recorder
// stop, stage changes, finishing, history hand-off, paste on the main
// thread; the paste's fixed waits are left out). The reference in the same run is one copy of the 10 s recording
// into its WAV bytes, work of the same size the pipeline must do at least
// once. Target: stop to insertion under 20 ms.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "../tests/lib/setup_env.h"
#include "actions/dictation_seams.h"
#include "actions/dictation_start.h"
#include "actions/dictation_stop.h"
#include "actions/transcription_coordinator.h"
#include "cloud_transcription/brindlow_cloud.h"
#include "common/logging/log.h"
#include "common/runtime.h"
#include "os/fake/fake_key_synth.h"
#include "os/fake/memory_clipboard.h"
#include "platform/facilities.h"
#include "shell/fake/fake_shell.h"

namespace {

using namespace brindlow;
using State = runtime::TranscriptionLifecycleState;

// The paste's fixed waits (the modifier hold, the clipboard settle) are
// waits, not work: left out.
class NoWaitClock final : public Clock {
 public:
  SteadyTime now() const override { return std::chrono::steady_clock::now(); }
  SystemTime system_now() const override { return std::chrono::system_clock::now(); }
  void sleep_for(std::chrono::nanoseconds) override {}
};

class LoudIsSpeech final : public audio_toolkit::vad::VoiceActivityDetector {
 public:
  Result<audio_toolkit::vad::VadFrame> push_frame(std::span<const float> frame) override {
    return audio_toolkit::vad::VadFrame::speech(frame);
  }
};

class AssembledChunks final : public actions::ChunkedSessions {
 public:
  std::optional<actions::ChunkProfileSummary> profile_for(const shell::AppHandle&,
                                                          const std::optional<managers::ModelInfo>&,
                                                          std::string_view) override {
    return std::nullopt;
  }
  void start_session(const shell::AppHandle&, const actions::ChunkedSessionStart&) override {}
  void cancel_session() override {}
  std::unique_ptr<actions::ChunkedSessionHandle> take_session() override {
    class Done final : public actions::ChunkedSessionHandle {
     public:
      std::uint64_t session_id() const override { return 1; }
      actions::ChunkAssemblySummary finalize(std::vector<float>) override {
        actions::ChunkAssemblySummary summary;
        summary.text = "this is what the speaker said in ten seconds of dictation";
        summary.total_chunks = 5;
        return summary;
      }
    };
    return std::make_unique<Done>();
  }
  std::string deduplicate_boundary_n(std::string_view, std::string_view next, std::size_t) override {
    return std::string(next);
  }
};

struct StopRig {
  testing::TempDir dir;
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  std::shared_ptr<os::FakeAudioHost> host = std::make_shared<os::FakeAudioHost>();
  AsyncRuntime runtime{AsyncRuntime::Options{2, 2}};
  std::atomic<bool> stop_loop{false};
  std::thread main_loop;
  std::vector<float> block = std::vector<float>(480);

  StopRig() {
    settings::AppSettings initial = settings::get_default_settings();
    initial.paste_delay_ms = 0;
    lib::SetupEnvironment env = lib::test_setup_environment(dir.path(), initial);
    host->set_default_input(host->add_device(os::FakeDevice{"Built-in Microphone"}));
    env.audio_host = host;
    env.clipboard = std::make_shared<os::MemoryClipboard>();
    env.key_synth_factory = std::make_shared<os::FakeKeyboard>(std::make_shared<NoWaitClock>())->factory();
    env.create_detector = [](const std::string&) -> Result<std::unique_ptr<audio_toolkit::vad::VoiceActivityDetector>> {
      return std::unique_ptr<audio_toolkit::vad::VoiceActivityDetector>(std::make_unique<LoudIsSpeech>());
    };
    // Before start-up: the first registration of a type is the one kept.
    app.manage<actions::ChunkedSessions>(std::make_shared<AssembledChunks>());
    (void)lib::setup_app(app, {}, env);
    app.try_state<platform::InsertionFacilities>()->clock = std::make_shared<NoWaitClock>();
    app.manage(std::shared_ptr<AsyncRuntime>(&runtime, [](AsyncRuntime*) {}));
    main_loop = std::thread([this] {
      while (!stop_loop.load()) {
        if (fake->run_pending_main_tasks() == 0) std::this_thread::yield();
      }
    });
    fake->set_main_thread(main_loop.get_id());
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = 0.3f * std::sin(static_cast<float>(i) * 0.2f);
    logging::install_sinks({});
  }
  ~StopRig() {
    runtime.shutdown();
    stop_loop = true;
    main_loop.join();
  }
  State stage() const { return app.try_state<actions::TranscriptionCoordinator>()->current_stage().stage; }
};

StopRig& rig() {
  static StopRig r;
  return r;
}

void BM_StopToInsertionTenSeconds(benchmark::State& state) {
  StopRig& r = rig();
  for (auto _ : state) {
    state.PauseTiming();
    actions::start_transcription_action(r.app, "transcribe");
    auto stream = r.host->last_stream();
    for (int n = 0; n < 10 * 16000 / 480; ++n) stream->play(r.block);
    r.fake->clear_emitted();
    // The recorder's worker catches up with the "speech" before the stop,
    // as it does while a person talks.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    state.ResumeTiming();
    actions::stop_transcription_action(r.app, "transcribe", false);
    while (r.stage() != State::Completed && r.stage() != State::Error) std::this_thread::yield();
  }
}
BENCHMARK(BM_StopToInsertionTenSeconds)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceTenSecondWavEncode(benchmark::State& state) {
  const std::vector<float> samples(160000, 0.25f);
  for (auto _ : state) benchmark::DoNotOptimize(cloud_transcription::samples_to_wav_bytes(samples));
}
BENCHMARK(BM_ReferenceTenSecondWavEncode)->Unit(benchmark::kMillisecond);

}  // namespace
