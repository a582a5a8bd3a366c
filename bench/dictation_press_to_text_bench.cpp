// bench-libs: brindlow_app brindlow_os brindlow_test_support brindlow::gtk3
// A dictation's stop as a person feels it: from the second press of the
// shortcut, handed to the coordinator as the key source hands it, to the
// moment a focused GTK text field holds the text (the field stamps each of
// its changes). Run under scripts/test-env: a private X display of its own,
// the desktop clipboard through GTK, the paste keys through XTest.
//
// The real route of a new user's local dictation: the real start-up, the
// real settings store (its file in a temporary folder), the single-shot
// route (no chunked session) through the speech engine with the stand-in
// model that decodes a known sentence from a pilot tone, the finishing,
// the history with the recording kept, the paste with the default delay.
// The fake parts: the microphone (it plays the pilot), and the keyring, a
// stand-in that can be stalled: with "SlowKeyring" it stops answering for
// 3 s from just before the press, as a keyring daemon that was stopped
// does, and every call made meanwhile waits until it is back. Each
// dictation has a pause of a length of its own before its speech, so the
// learnt pause window changes at every stop and the stop's settings write
// (digest to the keyring, file to disk) happens every time, as it does
// while a person talks: "digest_writes" counts them, "stalled_calls" the
// keyring calls that met the stall.
//
// The field lives in this process: GTK answers its clipboard request
// without the X round trip another program's field makes, and the shell's
// main-thread queue is run by a 1 ms timer on the GTK thread, where the
// program's shell hands work to its loop at once.
//
// Figure: the wait beyond recognition and the paste delay, i.e. press to
// text minus the profile's "transcribe_primary" step minus paste_delay_ms,
// median and 90th percentile of 10 dictations of 3 s and of 20 s. Reference
// in the same run: a bare clipboard paste of the same text into the same
// field (call to text, minus the same paste delay), median of 10; "ratio"
// is the wait over it. Target: a wait under 10 ms, the same with the slow
// keyring, and the same after the program idled ("AfterIdle": the voice
// detector, the free heap and the library and program pages given back
// before each press as the program does 2 s after a dictation,
// "given_back_mib_per_dictation" of resident memory).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/setup_env.h"
#include "insertion/gtk_entry_window.h"
#include "dictation/chunking_sessions.h"
#include "dictation/dictation_seams.h"
#include "dictation/dictation_start.h"
#include "dictation/transcription_coordinator.h"
#include "common/log.h"
#include "common/runtime.h"
#include "speech/model.h"
#include "os/clipboard.h"
#include "os/fake/memory_secret_store.h"
#include "os/json_file_store.h"
#include "os/key_synth.h"
#include "speech/parakeet/ort_runtime.h"
#include "app/launch.h"
#include "process/heap.h"
#include "insertion/clipboard.h"
#include "insertion/facilities.h"
#include "audio/recording.h"
#include "security/secret_store.h"
#include "settings/persistence.h"
#include "shell/fake/fake_shell.h"
#include "support/build_paths.h"
#include "support/first_dictation_standin.h"

namespace {

using namespace brindlow;
using State = observability::TranscriptionLifecycleState;
using SteadyTime = std::chrono::steady_clock::time_point;

constexpr auto KEYRING_STALL = std::chrono::seconds(3);
constexpr int DICTATIONS = 10;

// The keyring stand-in: a working store in memory that can be stalled for
// a while; a call made during the stall waits until it ends.
class StallableKeyring final : public os::SecretStore {
 public:
  os::SecretReadOutcome read(std::string_view account) override {
    wait();
    return inner_.read(account);
  }
  os::SecretStatus write(std::string_view account, std::string_view data) override {
    wait();
    return inner_.write(account, data);
  }
  os::SecretStatus remove(std::string_view account) override {
    wait();
    return inner_.remove(account);
  }
  void stall_for(std::chrono::nanoseconds d) {
    stalled_until_ns = (std::chrono::steady_clock::now() + d).time_since_epoch().count();
  }
  // Until the stall is over and the calls it held have had time to end.
  void wait_out_stall() const {
    const SteadyTime until{std::chrono::steady_clock::duration(stalled_until_ns.load())};
    std::this_thread::sleep_until(until + std::chrono::milliseconds(200));
  }
  std::size_t digest_writes() const { return inner_.call_count(os::MemorySecretStore::Op::Write, DIGEST); }
  std::atomic<int> stalled_calls{0};

 private:
  static constexpr const char* DIGEST = "settings.integrity.sha256";
  void wait() {
    const SteadyTime until{std::chrono::steady_clock::duration(stalled_until_ns.load())};
    if (std::chrono::steady_clock::now() >= until) return;
    ++stalled_calls;
    std::this_thread::sleep_until(until);
  }
  std::atomic<std::chrono::steady_clock::rep> stalled_until_ns{0};
  os::MemorySecretStore inner_;
};

class LoudFramesAreSpeech final : public audio::vad::VoiceActivityDetector {
 public:
  Result<audio::vad::VadFrame> push_frame(std::span<const float> frame) override {
    float peak = 0;
    for (float s : frame) peak = std::max(peak, std::fabs(s));
    if (peak > 0.002f) return audio::vad::VadFrame::speech(frame);
    return audio::vad::VadFrame::noise();
  }
};

// The application's sessions, except that no dictation is chunked: every
// stop takes the single-shot route.
class SingleShotOnly final : public dictation::ChunkedSessions {
 public:
  std::optional<dictation::ChunkProfileSummary> profile_for(const shell::AppHandle&,
                                                          const std::optional<speech::ModelInfo>&,
                                                          std::string_view) override {
    return std::nullopt;
  }
  void start_session(const shell::AppHandle&, const dictation::ChunkedSessionStart&) override {}
  void cancel_session() override {}
  std::unique_ptr<dictation::ChunkedSessionHandle> take_session() override { return nullptr; }
  std::string deduplicate_boundary_n(std::string_view assembled, std::string_view next,
                                     std::size_t max_words) override {
    return app_.deduplicate_boundary_n(assembled, next, max_words);
  }

 private:
  dictation::chunking::AppChunkedSessions app_;
};

// The stamps of the field's changes, on the benchmark's clock.
struct FieldStamps {
  std::mutex mutex;
  std::vector<std::pair<SteadyTime, std::string>> changes;

  void add(const std::string& text) {
    std::lock_guard lock(mutex);
    changes.emplace_back(std::chrono::steady_clock::now(), text);
  }
  void clear() {
    std::lock_guard lock(mutex);
    changes.clear();
  }
  // The first change after `since` that holds `text` somewhere.
  std::optional<SteadyTime> holding(const std::string& text, SteadyTime since) {
    std::lock_guard lock(mutex);
    for (const auto& [at, held] : changes) {
      if (at >= since && !text.empty() && held.find(text) != std::string::npos) return at;
    }
    return std::nullopt;
  }
};

struct Rig {
  brindlow::testing::TempDir dir;
  FieldStamps stamps;
  brindlow::testing::GtkEntryWindow field;
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  std::shared_ptr<os::FakeAudioHost> host = std::make_shared<os::FakeAudioHost>();
  std::shared_ptr<StallableKeyring> keyring = std::make_shared<StallableKeyring>();
  std::shared_ptr<settings::SettingsStore> store;
  AsyncRuntime runtime{AsyncRuntime::Options{2, 2}};
  std::vector<float> pilot;
  std::string why_not;  // empty: ready
  std::uint64_t paste_delay_ms = 0;
  guint pump = 0;

  Rig() {
    setenv(speech::parakeet::ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 1);
    if (auto loaded = speech::parakeet::load_ort_api(); loaded.is_err()) {
      why_not = loaded.error();
      return;
    }
    field.changed = [this](const std::string& text) { stamps.add(text); };
    if (!field.start() || !field.focus()) {
      why_not = "no display (run under scripts/test-env)";
      return;
    }
    fake->set_main_thread(field.thread_id());
    // The shell's main-thread queue runs on the GTK thread, as the program's
    // shell runs its work on the GTK loop.
    pump = field.call([this] {
      return g_timeout_add(1, +[](gpointer data) -> gboolean {
        static_cast<shell::fake::FakeShell*>(data)->run_pending_main_tasks();
        return G_SOURCE_CONTINUE;
      }, fake.get());
    });

    settings::AppSettings initial = settings::get_default_settings();
    initial.transcription_engine_mode = settings::TranscriptionEngineMode::Local;
    initial.selected_model = std::string(speech::PARAKEET_V3_MODEL_ID);
    initial.save_audio_recordings = true;
    paste_delay_ms = initial.paste_delay_ms;
    app::SetupEnvironment env = app::test_setup_environment(dir.path(), initial);
    auto clock = Clock::real();
    store = std::make_shared<settings::SettingsStore>(settings::SettingsStoreContext{
        std::make_shared<os::JsonStoreRegistry>(dir.path() / "data", clock),
        std::make_shared<security::SecureStore>(keyring, clock), env.paths, nullptr, clock, "1.0.0", nullptr});
    store->write_settings(initial);
    env.settings_store = store;
    env.settings = settings::store_settings_access(store);
    host->set_default_input(host->add_device(os::FakeDevice{"Built-in Microphone"}));
    env.audio_host = host;
    env.clipboard = os::make_system_clipboard();
    env.key_synth_factory = os::make_system_key_synth_factory(clock);
    env.create_detector = [](const std::string&) -> Result<std::unique_ptr<audio::vad::VoiceActivityDetector>> {
      return std::unique_ptr<audio::vad::VoiceActivityDetector>(std::make_unique<LoudFramesAreSpeech>());
    };
    // Before start-up: the first registration of a type is the one kept.
    app.manage<dictation::ChunkedSessions>(std::make_shared<SingleShotOnly>());
    if (auto done = app::setup_app(app, {}, env); done.is_err()) {
      why_not = "setup failed: " + done.error();
      return;
    }
    app.manage(std::shared_ptr<AsyncRuntime>(&runtime, [](AsyncRuntime*) {}));
    auto models = app.try_state<speech::ModelManager>();
    const auto info = models->get_model_info(speech::PARAKEET_V3_MODEL_ID);
    if (!info) {
      why_not = "no catalogue entry for the model";
      return;
    }
    brindlow::testing::install_first_dictation_model(models->model_path(*info).parent_path(), info->filename);
    models->update_download_status();
    pilot = brindlow::testing::first_dictation_pilot_samples();
    logging::install_sinks({});
  }
  ~Rig() {
    runtime.shutdown();
    if (pump) field.call([this] { return g_source_remove(pump); });
  }

  std::shared_ptr<dictation::TranscriptionCoordinator> coordinator() const {
    return app.try_state<dictation::TranscriptionCoordinator>();
  }
  State stage() const { return coordinator()->current_stage().stage; }

  // Two loud words with a pause of `pause_ms` between them, then the pilot,
  // repeated to `seconds`, at the stream's rate in 10 ms blocks.
  void speak(int seconds, int pause_ms) {
    auto stream = host->last_stream();
    const std::uint32_t rate = stream->config().sample_rate;
    const auto channels = stream->config().channels;
    const std::size_t block_frames = rate / 100;
    auto word = [&](std::size_t blocks) {
      for (std::size_t n = 0; n < blocks; ++n) {
        std::vector<float> block;
        for (std::size_t i = 0; i < block_frames; ++i) {
          block.insert(block.end(), channels, 0.3f * std::sin(static_cast<float>(n * block_frames + i) * 0.2f));
        }
        stream->play(block);
      }
    };
    word(30);
    // Quiet long enough for the loudness to fall below a word's.
    for (int n = 0; n < 40; ++n) stream->play(std::vector<float>(block_frames * channels, 0.0f));
    // The pause is measured on the clock as the recorder's worker sees it.
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    word(30);
    const std::size_t total = static_cast<std::size_t>(seconds) * rate;
    for (std::size_t at = 0; at < total; at += block_frames) {
      std::vector<float> block;
      for (std::size_t i = at; i < std::min(at + block_frames, total); ++i) {
        const double t = static_cast<double>(i) * 16000.0 / rate;
        const float v = pilot[static_cast<std::size_t>(t) % pilot.size()];
        block.insert(block.end(), channels, v);
      }
      stream->play(block);
    }
    // The recorder's worker catches up with the speech before the stop, as
    // it does while a person talks.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }

  // What the stop leaves after the text (the history row, the learnt
  // pauses, keyring calls waiting out a stall) is done before the next
  // dictation, as it is long before a person speaks again.
  void settle() {
    keyring->wait_out_stall();
    while (!fake->events_named("history-updated").size()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    auto recorder = app.try_state<audio::AudioRecordingManager>();
    for (int i = 0; i < 2000; ++i) {
      if (store->get_settings().speaking_rate_pauses == recorder->speaking_rate_pauses()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  void clear_field() {
    field.clear();
    field.focus();
    stamps.clear();
  }
};

Rig& rig() {
  static Rig made;
  return made;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double p90(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * 9 / 10)];
}
double ms_between(SteadyTime a, SteadyTime b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// A bare clipboard paste of `text` into the field, from the call to the
// text, minus the paste delay.
std::optional<double> bare_paste_ms(Rig& r, const std::string& text) {
  r.clear_field();
  const auto started = std::chrono::steady_clock::now();
  auto pasted = insertion::clipboard::paste(text, r.app);
  if (pasted.is_err()) return std::nullopt;
  const auto at = r.stamps.holding(text, started);
  if (!at) return std::nullopt;
  return ms_between(started, *at) - static_cast<double>(r.paste_delay_ms);
}

struct Dictation {
  double press_to_text_ms = 0;
  double inference_ms = 0;
  double profile_total_ms = 0;
};

std::optional<Dictation> dictate(Rig& r, int seconds, bool slow_keyring, std::string& failure) {
  r.clear_field();
  dictation::start_transcription_action(r.app, "transcribe");
  if (r.stage() != State::Recording) {
    failure = "the dictation did not start";
    return std::nullopt;
  }
  static int dictations = 0;
  r.speak(seconds, 140 + 20 * (dictations++ % 9));
  r.fake->clear_emitted();
  if (slow_keyring) r.keyring->stall_for(KEYRING_STALL);
  const auto pressed = std::chrono::steady_clock::now();
  r.coordinator()->send_input("transcribe", "ctrl+space", true, false);
  std::optional<SteadyTime> at;
  const auto limit = pressed + std::chrono::seconds(60);
  while (!at && std::chrono::steady_clock::now() < limit) {
    if (r.stage() == State::Error) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    const auto& text = r.field.text();
    if (!text.empty()) at = r.stamps.holding(text, pressed);
  }
  r.coordinator()->send_input("transcribe", "ctrl+space", false, false);
  if (!at) {
    failure = r.stage() == State::Error ? "the dictation failed instead of pasting" : "no text within 60 s";
    return std::nullopt;
  }
  Dictation d;
  d.press_to_text_ms = ms_between(pressed, *at);
  while (r.fake->events_named("pipeline-profile").empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto profile = r.fake->events_named("pipeline-profile").back().payload;
  d.profile_total_ms = profile["total_duration_ms"].get<double>();
  for (const auto& step : profile["steps"]) {
    if (step["step"] == "transcribe_primary") d.inference_ms += step["duration_ms"].get<double>();
  }
  r.settle();
  return d;
}

void press_to_text(benchmark::State& state, bool slow_keyring, bool after_idle = false) {
  Rig& r = rig();
  if (!r.why_not.empty()) return state.SkipWithError(r.why_not.c_str());
  const int seconds = static_cast<int>(state.range(0));
  std::string failure;
  // The first dictation loads the model; it is not one of those measured.
  static bool warmed = false;
  if (!warmed) {
    if (!dictate(r, 3, false, failure)) return state.SkipWithError(("warm-up: " + failure).c_str());
    warmed = true;
  }
  const std::string reference_text = "uh the brendlow dictation works.";
  std::vector<double> bare;
  for (int i = 0; i < DICTATIONS; ++i) {
    if (auto ms = bare_paste_ms(r, reference_text)) bare.push_back(*ms);
  }
  std::vector<double> waits;
  std::vector<double> totals;
  std::vector<double> inference;
  std::vector<double> profile_gap;
  const int stalled_before = r.keyring->stalled_calls.load();
  const std::size_t digest_writes_before = r.keyring->digest_writes();
  double released_mib = 0;
  for (auto _ : state) {
    if (after_idle) {
      // What the program gives back once it has idled after a dictation.
      state.PauseTiming();
      const double resident = process::resident_mib();
      app::give_back_idle_memory(r.app);
      released_mib += resident - process::resident_mib();
      state.ResumeTiming();
    }
    auto d = dictate(r, seconds, slow_keyring, failure);
    if (!d) return state.SkipWithError(failure.c_str());
    const double wait = d->press_to_text_ms - d->inference_ms - static_cast<double>(r.paste_delay_ms);
    state.SetIterationTime(d->press_to_text_ms / 1000.0);
    waits.push_back(wait);
    totals.push_back(d->press_to_text_ms);
    inference.push_back(d->inference_ms);
    // What the profile's clock misses of the press-to-text the field saw.
    profile_gap.push_back(d->press_to_text_ms - d->profile_total_ms);
  }
  state.counters["wait_median_ms"] = median(waits);
  state.counters["wait_p90_ms"] = p90(waits);
  state.counters["press_to_text_median_ms"] = median(totals);
  state.counters["inference_median_ms"] = median(inference);
  state.counters["paste_delay_ms"] = static_cast<double>(r.paste_delay_ms);
  state.counters["profile_misses_median_ms"] = median(profile_gap);
  state.counters["bare_paste_median_ms"] = median(bare);
  if (median(bare) > 0) state.counters["ratio"] = median(waits) / median(bare);
  state.counters["stalled_calls"] = r.keyring->stalled_calls.load() - stalled_before;
  state.counters["pauses_learnt"] =
      static_cast<double>(r.app.try_state<audio::AudioRecordingManager>()->speaking_rate_pauses().size());
  state.counters["digest_writes"] = static_cast<double>(r.keyring->digest_writes() - digest_writes_before);
  if (after_idle) state.counters["given_back_mib_per_dictation"] = released_mib / static_cast<double>(waits.size());
}

void BM_PressToText(benchmark::State& state) { press_to_text(state, false); }
BENCHMARK(BM_PressToText)->Arg(3)->Arg(20)->Iterations(DICTATIONS)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_PressToTextSlowKeyring(benchmark::State& state) { press_to_text(state, true); }
BENCHMARK(BM_PressToTextSlowKeyring)
    ->Arg(3)
    ->Arg(20)
    ->Iterations(DICTATIONS)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Each dictation after the program idled: the voice detector's session and
// the speech runtime's pages were given back, as they are a moment after
// every dictation, and the press must bring them back before the stop.
void BM_PressToTextAfterIdle(benchmark::State& state) { press_to_text(state, false, true); }
BENCHMARK(BM_PressToTextAfterIdle)
    ->Arg(3)
    ->Arg(20)
    ->Iterations(DICTATIONS)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The reference alone: one bare clipboard paste into the field, call to
// text, paste delay included.
void BM_ReferenceBarePaste(benchmark::State& state) {
  Rig& r = rig();
  if (!r.why_not.empty()) return state.SkipWithError(r.why_not.c_str());
  std::vector<double> ms;
  for (auto _ : state) {
    auto bare = bare_paste_ms(r, "uh the brendlow dictation works.");
    if (!bare) return state.SkipWithError("the bare paste did not reach the field");
    ms.push_back(*bare + static_cast<double>(r.paste_delay_ms));
    state.SetIterationTime(ms.back() / 1000.0);
  }
  state.counters["median_ms"] = median(ms);
}
BENCHMARK(BM_ReferenceBarePaste)->Iterations(DICTATIONS)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
