// bench-libs: brindlow_app brindlow_os brindlow_test_support
// The stop of a dictation up to the completed insertion, over the real
// start-up with a fake microphone, clipboard and keyboard and the real
// settings store: its file in a temporary folder, its digest in the Secret
// Service of the test environment's private keyring ("keyring"; run under
// scripts/test-env) or in memory ("memory"). The stop is the second press
// of the shortcut handed to the coordinator, as the key source hands it.
// Recognition is left out: a chunked session whose assembly is already done
// hands the text over at once, so the figure is the pipeline's own cost
// (coordinator hand-over, recorder stop, stage changes, overlay and tray,
// finishing, history hand-off, paste on the main thread; the paste's fixed
// waits are left out; the learnt pauses are handed on after the paste). Each dictation has pauses
// between words, so the learnt pause window changes at every stop, as it
// does while a person talks, and its recording is kept as a WAV. Between
// dictations the bench waits for the history row and the learnt pauses to
// be stored. Dictations of 3 s and 20 s; the median and 90th percentile of
// the iterations are reported beside the mean.
//
// References in the same run: one copy of the recording into its WAV
// bytes, work of the same size the pipeline must do at least once; and one
// settings change through the same store, the write the stop used to make.
// Target: stop to insertion under 20 ms at the median.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/setup_env.h"
#include "dictation/dictation_seams.h"
#include "dictation/dictation_start.h"
#include "dictation/dictation_stop.h"
#include "dictation/transcription_coordinator.h"
#include "speech/brindlow_cloud.h"
#include "common/log.h"
#include "common/runtime.h"
#include "audio/recording.h"
#include "os/fake/fake_key_synth.h"
#include "os/fake/memory_clipboard.h"
#include "os/fake/memory_secret_store.h"
#include "os/json_file_store.h"
#include "os/secret_store.h"
#include "insertion/facilities.h"
#include "security/secret_store.h"
#include "settings/persistence.h"
#include "shell/fake/fake_shell.h"

namespace {

using namespace brindlow;
using State = observability::TranscriptionLifecycleState;

// The paste's fixed waits (the modifier hold, the clipboard settle) are
// waits, not work: left out.
class NoWaitClock final : public Clock {
 public:
  SteadyTime now() const override { return std::chrono::steady_clock::now(); }
  SystemTime system_now() const override { return std::chrono::system_clock::now(); }
  void sleep_for(std::chrono::nanoseconds) override {}
};

class LoudIsSpeech final : public audio::vad::VoiceActivityDetector {
 public:
  Result<audio::vad::VadFrame> push_frame(std::span<const float> frame) override {
    return audio::vad::VadFrame::speech(frame);
  }
};

class AssembledChunks final : public dictation::ChunkedSessions {
 public:
  std::optional<dictation::ChunkProfileSummary> profile_for(const shell::AppHandle&,
                                                          const std::optional<speech::ModelInfo>&,
                                                          std::string_view) override {
    return std::nullopt;
  }
  void start_session(const shell::AppHandle&, const dictation::ChunkedSessionStart&) override {}
  void cancel_session() override {}
  std::unique_ptr<dictation::ChunkedSessionHandle> take_session() override {
    class Done final : public dictation::ChunkedSessionHandle {
     public:
      std::uint64_t session_id() const override { return 1; }
      dictation::ChunkAssemblySummary finalize(std::vector<float>) override {
        dictation::ChunkAssemblySummary summary;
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

enum class Secrets { Keyring, Memory };

// The Secret Service only of the test environment: never the user's.
bool private_keyring_available() { return std::getenv("BRINDLOW_TEST_KEYRING") != nullptr; }

std::shared_ptr<os::SecretStore> secret_backend(Secrets secrets) {
  if (secrets == Secrets::Memory) return std::make_shared<os::MemorySecretStore>();
  // A service of its own per run, so runs never see each other's items.
  return os::make_system_secret_store(std::string(security::SECURE_STORE_SERVICE) + ".bench." +
                                      std::to_string(::getpid()));
}

struct StopRig {
  testing::TempDir dir;
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  std::shared_ptr<os::FakeAudioHost> host = std::make_shared<os::FakeAudioHost>();
  std::shared_ptr<settings::SettingsStore> store;
  AsyncRuntime runtime{AsyncRuntime::Options{2, 2}};
  std::atomic<bool> stop_loop{false};
  std::thread main_loop;
  std::vector<float> speech = std::vector<float>(480);
  std::vector<float> quiet = std::vector<float>(480, 0.0f);
  int dictations = 0;

  explicit StopRig(Secrets secrets) {
    settings::AppSettings initial = settings::get_default_settings();
    initial.paste_delay_ms = 0;
    // The recording is kept as a WAV beside its history row, the costlier
    // of the two ways the stop ends.
    initial.save_audio_recordings = true;
    app::SetupEnvironment env = app::test_setup_environment(dir.path(), initial);
    auto clock = Clock::real();
    store = std::make_shared<settings::SettingsStore>(settings::SettingsStoreContext{
        std::make_shared<os::JsonStoreRegistry>(dir.path() / "data", clock),
        std::make_shared<security::SecureStore>(secret_backend(secrets), clock), env.paths, nullptr, clock,
        "1.0.0", nullptr});
    store->write_settings(initial);
    env.settings_store = store;
    env.settings = settings::store_settings_access(store);
    host->set_default_input(host->add_device(os::FakeDevice{"Built-in Microphone"}));
    env.audio_host = host;
    env.clipboard = std::make_shared<os::MemoryClipboard>();
    env.key_synth_factory = std::make_shared<os::FakeKeyboard>(std::make_shared<NoWaitClock>())->factory();
    env.create_detector = [](const std::string&) -> Result<std::unique_ptr<audio::vad::VoiceActivityDetector>> {
      return std::unique_ptr<audio::vad::VoiceActivityDetector>(std::make_unique<LoudIsSpeech>());
    };
    // Before start-up: the first registration of a type is the one kept.
    app.manage<dictation::ChunkedSessions>(std::make_shared<AssembledChunks>());
    (void)app::setup_app(app, {}, env);
    app.try_state<insertion::InsertionFacilities>()->clock = std::make_shared<NoWaitClock>();
    app.manage(std::shared_ptr<AsyncRuntime>(&runtime, [](AsyncRuntime*) {}));
    main_loop = std::thread([this] {
      while (!stop_loop.load()) {
        if (fake->run_pending_main_tasks() == 0) std::this_thread::yield();
      }
    });
    fake->set_main_thread(main_loop.get_id());
    for (std::size_t i = 0; i < speech.size(); ++i) speech[i] = 0.3f * std::sin(static_cast<float>(i) * 0.2f);
    logging::install_sinks({});
  }
  ~StopRig() {
    runtime.shutdown();
    stop_loop = true;
    main_loop.join();
  }
  State stage() const { return app.try_state<dictation::TranscriptionCoordinator>()->current_stage().stage; }

  // Waits for what the stop leaves to run after the paste: the history row
  // with its WAV (announced by "history-updated") and the learnt pauses in
  // the store.
  void settle() {
    while (fake->events_named("history-updated").empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto recorder = app.try_state<audio::AudioRecordingManager>();
    while (store->get_settings().speaking_rate_pauses != recorder->speaking_rate_pauses()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Words with two pauses between them, the second of a length of its own
  // each time, then speech up to `seconds` of recording.
  void speak(int seconds) {
    auto stream = host->last_stream();
    const int pause_ms[] = {140, 200 + 20 * (dictations++ % 9)};
    int blocks = 0;
    for (int pause : pause_ms) {
      for (int n = 0; n < 10; ++n, ++blocks) stream->play(speech);
      for (int n = 0; n < 12; ++n, ++blocks) stream->play(quiet);
      // The pause is measured on the clock as the worker sees the frames.
      std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    for (; blocks < seconds * 16000 / 480; ++blocks) stream->play(speech);
    // The recorder's worker catches up with the speech before the stop, as
    // it does while a person talks.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
};

StopRig& rig(Secrets secrets) {
  static std::map<Secrets, std::unique_ptr<StopRig>> rigs;
  auto& made = rigs[secrets];
  if (!made) made = std::make_unique<StopRig>(secrets);
  return *made;
}

// The median and the 90th percentile of the iterations, beside the mean
// the library reports: one slow stop in twenty must not hide in a mean, nor
// a mean be pulled up by one.
void report_spread(benchmark::State& state, std::vector<double> ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p90_ms"] = ms[std::min(ms.size() - 1, ms.size() * 9 / 10)];
}

// The second press of the dictation's shortcut, as the key source hands it
// to the coordinator, up to the completed insertion.
void stop_to_insertion(benchmark::State& state, Secrets secrets) {
  if (secrets == Secrets::Keyring && !private_keyring_available()) {
    state.SkipWithError("needs the test environment's keyring: run under scripts/test-env");
    return;
  }
  StopRig& r = rig(secrets);
  auto coordinator = r.app.try_state<dictation::TranscriptionCoordinator>();
  const int seconds = static_cast<int>(state.range(0));
  std::vector<double> ms;
  for (auto _ : state) {
    dictation::start_transcription_action(r.app, "transcribe");
    r.speak(seconds);
    r.fake->clear_emitted();
    const auto pressed = std::chrono::steady_clock::now();
    coordinator->send_input("transcribe", "ctrl+space", true, false);
    while (r.stage() != State::Completed && r.stage() != State::Error) std::this_thread::yield();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - pressed;
    state.SetIterationTime(took.count() / 1000.0);
    ms.push_back(took.count());
    coordinator->send_input("transcribe", "ctrl+space", false, false);
    if (r.stage() == State::Error) {
      state.SkipWithError("the dictation failed instead of pasting");
      break;
    }
    // What the stop left to run after the paste (the history row, the WAV,
    // the learnt pauses) is done before the next dictation starts, as it is
    // long before a person speaks again; its cost is not the stop's.
    r.settle();
  }
  report_spread(state, std::move(ms));
  state.counters["pauses_learnt"] = static_cast<double>(r.store->get_settings().speaking_rate_pauses.size());
}

void BM_StopToInsertionKeyring(benchmark::State& state) { stop_to_insertion(state, Secrets::Keyring); }
BENCHMARK(BM_StopToInsertionKeyring)->Arg(3)->Arg(20)->Iterations(25)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_StopToInsertionMemory(benchmark::State& state) { stop_to_insertion(state, Secrets::Memory); }
BENCHMARK(BM_StopToInsertionMemory)->Arg(3)->Arg(20)->Iterations(25)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ReferenceWavEncode(benchmark::State& state) {
  const std::vector<float> samples(static_cast<std::size_t>(state.range(0)) * 16000, 0.25f);
  for (auto _ : state) benchmark::DoNotOptimize(speech::cloud::samples_to_wav_bytes(samples));
}
BENCHMARK(BM_ReferenceWavEncode)->Arg(3)->Arg(20)->Unit(benchmark::kMillisecond);

// One settings change through the keyring-backed store: what every stop
// used to wait for.
void BM_ReferenceSettingsChangeKeyring(benchmark::State& state) {
  if (!private_keyring_available()) {
    state.SkipWithError("needs the test environment's keyring: run under scripts/test-env");
    return;
  }
  StopRig& r = rig(Secrets::Keyring);
  std::uint64_t n = 0;
  for (auto _ : state) {
    r.store->update_settings([&](settings::AppSettings& s) { s.speaking_rate_pauses = {100 + n++ % 500}; });
  }
}
BENCHMARK(BM_ReferenceSettingsChangeKeyring)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
