// The stop of a dictation through to insertion and the history, over the
// real start-up with fake devices and a loopback cloud endpoint that reads
// the upload like the real service: what is inserted, what is saved, what
// is reported when recognition gives nothing, and what a stale stop leaves.
#include "dictation/dictation_stop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "dictation/dictation_app.h"
#include "dictation/dictation_cancel.h"
#include "dictation/dictation_preview.h"
#include "dictation/dictation_start.h"
#include "dictation/scripted_chunks.h"
#include "commands/history/retranscription.h"
#include "stores/history.h"
#include "speech/model.h"
#include "speech/transcription.h"
#include "speech/parakeet/ort_runtime.h"
#include "insertion/facilities.h"
#include "text/dictionary.h"
#include "text/post_processing_step.h"
#include "text/vocabulary/session_glossary.h"
#include "settings/defaults.h"
#include "support/build_paths.h"
#include "support/first_dictation_standin.h"
#include "support/loopback_http_server.h"
#include "support/wait.h"

namespace brindlow::dictation {
namespace {

constexpr const char* STOP_TOKEN = "stop-test-token";

// A local dictation's end waits on the first load of the stand-in model (a
// 100 MB encoder, optimised into a session cache of the test's own), which
// took 35-45 s of a 45 s dictation on a machine loaded at six times its
// cores. The product bounds its own wait for a load at two minutes and then
// ends the dictation with an error, so this bound only stops a test whose
// product hangs outright; the end itself is the event waited for.
constexpr auto LOCAL_DICTATION_END = std::chrono::minutes(4);

// A dictation whose speech is whatever the loopback service answers.
struct CloudDictation {
  testing::LoopbackHttpServer server;
  DictationApp rig;

  explicit CloudDictation(testing::TranscriptionScript script = {STOP_TOKEN},
                          const std::function<void(settings::AppSettings&)>& adjust = nullptr,
                          const std::function<void(const shell::AppHandle&)>& prepare = nullptr,
                          const std::function<void(app::SetupEnvironment&)>& adjust_env = nullptr)
      : rig([&](settings::AppSettings& s) {
          s.transcription_engine_mode = settings::TranscriptionEngineMode::GroqCloud;
          s.post_process_providers = {
              settings::PostProcessProvider{.id = "brindlow-cloud",
                                            .label = "Cloud",
                                            .base_url = server.url("/llm/v1"),
                                            .models_endpoint = std::nullopt}};
          s.paste_delay_ms = 0;
          s.save_audio_recordings = true;
          if (adjust) adjust(s);
        }, prepare, adjust_env) {
    server.serve_audio_transcriptions("/llm/v1/audio/transcriptions", std::move(script));
    rig.app.try_state<DictationFacilities>()->read_cloud_token = [] {
      return Result<std::optional<std::string>>(std::optional<std::string>(STOP_TOKEN));
    };
  }

  // Starts, "speaks" `seconds` of a tone into the microphone and stops.
  void dictate(const std::string& binding, float seconds, bool post_process = false) {
    start_transcription_action(rig.app, binding);
    ASSERT_EQ(rig.stage(), State::Recording);
    auto stream = rig.host->last_stream();
    ASSERT_TRUE(stream);
    std::vector<float> block(480);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = 0.3f * std::sin(static_cast<float>(i) * 0.2f);
    for (int n = 0; n < static_cast<int>(seconds * 16000 / 480); ++n) stream->play(block);
    stop_transcription_action(rig.app, binding, post_process);
  }

  bool ended() const {
    const State s = rig.stage();
    return s == State::Completed || s == State::Error || s == State::Cancelled;
  }
  // The coordinator publishes an ending after it has recorded it.
  bool last_detail_becomes(const std::string& expected) const {
    return testing::wait_for([&] {
      auto details = rig.lifecycle_details();
      return !details.empty() && details.back() == expected;
    });
  }
  std::vector<stores::HistoryEntry> history() const {
    auto entries = rig.app.try_state<stores::HistoryManager>()->get_history_entries();
    return entries.is_ok() ? *entries : std::vector<stores::HistoryEntry>{};
  }
};

TEST(DictationStop, ACloudDictationIsInsertedAndSavedWithItsRecording) {
  CloudDictation d({STOP_TOKEN, 200, R"({"text":" hello world "})"});
  d.dictate("transcribe", 1.5f);
  ASSERT_TRUE(testing::wait_for([&] { return d.ended(); }, std::chrono::seconds(10))) << observability::lifecycle_state_text(d.rig.stage());
  EXPECT_TRUE(d.last_detail_becomes("completed:pasted")) << d.rig.lifecycle_details().back();
  const auto writes = d.rig.clipboard->writes();
  // The registered post-processing repairs the punctuation on the way.
  EXPECT_NE(std::find(writes.begin(), writes.end(), "text:Hello world."), writes.end());
  EXPECT_EQ(d.server.transcription_uploads().size(), 1u);
  EXPECT_EQ(d.rig.tray->calls, (std::vector<std::string>{"recording", "transcribing"}));
  // The stop gives the mute and the players back.
  EXPECT_FALSE(d.rig.system_audio->muted());
  EXPECT_TRUE(d.rig.system_audio->playing("music"));

  ASSERT_TRUE(testing::wait_for([&] { return d.history().size() == 1; }, std::chrono::seconds(5)));
  const auto entry = d.history()[0];
  EXPECT_EQ(entry.transcription_text, "hello world");
  EXPECT_EQ(entry.model_name, std::optional<std::string>("Brindlow Cloud"));
  EXPECT_EQ(entry.post_processed_text, std::optional<std::string>("Hello world."));
  auto wav = d.rig.app.try_state<stores::HistoryManager>()->get_audio_file_path(entry.file_name);
  ASSERT_TRUE(wav.is_ok()) << wav.error();
  // The row may land before its recording is written out.
  EXPECT_TRUE(testing::wait_for([&] { return std::filesystem::file_size(*wav) >= 44u + 2u * 16000u; }))
      << std::filesystem::file_size(*wav);
  // What was uploaded is what the microphone heard.
  EXPECT_EQ(d.server.transcription_uploads()[0].file_bytes.size(), std::filesystem::file_size(*wav));
  const auto preview = d.rig.fake->events_named("transcription-preview");
  ASSERT_FALSE(preview.empty());
  EXPECT_EQ(preview.back().payload.dump(), R"({"operation_id":1,"stage":"processing","stable":true,"text":"hello world"})");
}

class RewritingStep final : public text::PostProcessingStep {
 public:
  text::ProcessedTranscription process_transcription_text(shell::AppHandle&,
                                                             const text::PostProcessingInput& input) override {
    asked_post_process = input.post_process;
    if (!input.post_process) return {input.transcription, std::nullopt, std::nullopt};
    return {"Hello, world.", std::string("Hello, world."), std::string("fix it")};
  }
  bool asked_post_process = false;
};

TEST(DictationStop, ThePostProcessedTextIsInsertedAndBothTextsAreKept) {
  auto step = std::make_shared<RewritingStep>();
  CloudDictation d({STOP_TOKEN, 200, R"({"text":"hello world"})"}, nullptr,
                   [&](const shell::AppHandle& app) { app.manage<text::PostProcessingStep>(step); });
  d.dictate("transcribe_with_post_process", 1.5f, /*post_process=*/true);
  ASSERT_TRUE(testing::wait_for([&] { return d.ended(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(step->asked_post_process);
  const auto writes = d.rig.clipboard->writes();
  EXPECT_NE(std::find(writes.begin(), writes.end(), "text:Hello, world."), writes.end());
  ASSERT_TRUE(testing::wait_for([&] { return d.history().size() == 1; }, std::chrono::seconds(5)));
  EXPECT_EQ(d.history()[0].transcription_text, "hello world");
  EXPECT_EQ(d.history()[0].post_processed_text, std::optional<std::string>("Hello, world."));
  EXPECT_EQ(d.history()[0].post_process_prompt, std::optional<std::string>("fix it"));
}

// A rewrite the press asked for (a signal, --toggle-post-process) that did
// not run is said on the page with why; one that ran, or none asked for,
// says nothing.
TEST(DictationStop, ARewriteAskedForThatDidNotRunIsToldToThePage) {
  struct Case {
    const char* name;
    bool post_process;
    bool enabled;
    bool rewriting_step;
    std::optional<std::string> reason;
  };
  const Case cases[] = {
      {"rewriting off", true, false, false, "off"},
      {"no model set up", true, true, false, "unavailable"},
      {"rewritten", true, true, true, std::nullopt},
      {"none asked for", false, false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto step = std::make_shared<RewritingStep>();
    CloudDictation d({STOP_TOKEN, 200, R"({"text":"hello world"})"},
                     [&](settings::AppSettings& s) { s.post_process_enabled = c.enabled; },
                     [&](const shell::AppHandle& app) {
                       if (c.rewriting_step) app.manage<text::PostProcessingStep>(step);
                     });
    d.dictate(c.post_process ? "transcribe_with_post_process" : "transcribe", 1.5f, c.post_process);
    ASSERT_TRUE(testing::wait_for([&] { return d.ended(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(d.last_detail_becomes("completed:pasted"));
    const auto told = d.rig.fake->events_named("post-process-skipped");
    if (c.reason) {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_EQ(told[0].payload, (shell::Json{{"reason", *c.reason}}));
    } else {
      EXPECT_TRUE(told.empty()) << told[0].payload.dump();
    }
  }
}

TEST(DictationStop, ACloudFailureWithoutALocalModelFailsTheDictation) {
  CloudDictation d({"another-token"});
  d.dictate("transcribe", 1.5f);
  ASSERT_TRUE(testing::wait_for([&] { return d.ended(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(d.last_detail_becomes("error:cloud-transcription-failed")) << d.rig.lifecycle_details().back();
  auto errors = d.rig.fake->events_named("runtime-error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].payload["code"], "CLOUD_TRANSCRIPTION_FAILED");
  EXPECT_EQ(errors[0].payload["message"].get<std::string>().rfind(
                "Brindlow Cloud transcription failed: Brindlow Cloud transcription failed with status 401 Unauthorized: ", 0),
            0u);
  EXPECT_TRUE(d.rig.clipboard->writes().empty());
  auto profiles = d.rig.fake->events_named("pipeline-profile");
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].payload["error_code"], "CLOUD_TRANSCRIPTION_FAILED");
}

// A new user who dictates before installing a model is told so, and
// nothing goes to a cloud they did not choose or that cannot answer.
TEST(DictationStop, WithoutAModelTheDictationSaysSoAndNeverGoesToTheCloud) {
  struct Case {
    const char* what;
    settings::TranscriptionEngineMode engine;
    bool placeholder_cloud;
    bool recordings;
  };
  const Case cases[] = {
      {"on this computer, recordings on", settings::TranscriptionEngineMode::Local, false, true},
      {"on this computer, recordings off", settings::TranscriptionEngineMode::Local, false, false},
      {"the cloud at a host that cannot answer", settings::TranscriptionEngineMode::GroqCloud, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CloudDictation d({STOP_TOKEN, 200, R"({"text":"hello world"})"}, [&](settings::AppSettings& s) {
      s.transcription_engine_mode = c.engine;
      s.selected_model = " ";
      s.save_audio_recordings = c.recordings;
      if (c.placeholder_cloud) s.post_process_providers = settings::get_default_settings().post_process_providers;
    });
    d.dictate("transcribe", 1.5f);
    ASSERT_TRUE(testing::wait_for([&] { return d.ended(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(d.last_detail_becomes("error:model-not-installed")) << ::testing::PrintToString(d.rig.lifecycle_details());
    auto errors = d.rig.fake->events_named("runtime-error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].payload["code"], "MODEL_NOT_INSTALLED");
    EXPECT_EQ(errors[0].payload["message"],
              "No speech model is installed: see Get started. The recording is kept in History: transcribe it "
              "again there once a model is installed.");
    EXPECT_TRUE(d.server.transcription_uploads().empty());
    EXPECT_FALSE(d.rig.logs.contains("Brindlow Cloud transcription failed"));
    EXPECT_TRUE(d.rig.clipboard->writes().empty());
    EXPECT_EQ(d.rig.tray->calls.back(), "idle");

    // Kept with its audio, "Keep the recording" on or off, to be
    // transcribed again once a model is there.
    ASSERT_TRUE(testing::wait_for([&] { return d.history().size() == 1; }, std::chrono::seconds(10)));
    EXPECT_EQ(d.history()[0].transcription_text, "");
    auto wav = d.rig.app.try_state<stores::HistoryManager>()->get_audio_file_path(d.history()[0].file_name);
    ASSERT_TRUE(wav.is_ok()) << wav.error();
    EXPECT_TRUE(testing::wait_for([&] {
      std::error_code ec;
      return std::filesystem::file_size(*wav, ec) >= 44u + 2u * 16000u;
    }));
  }
}

TEST(DictationStop, AStopForAnotherBindingOrAfterACancelChangesNothing) {
  CloudDictation d;
  start_transcription_action(d.rig.app, "transcribe");
  stop_transcription_action(d.rig.app, "transcribe_with_post_process", true);
  EXPECT_TRUE(d.rig.logs.contains("stop_transcription_action: binding_id mismatch — received='transcribe_with_post_process' "
                                  "active=Some(\"transcribe\"); stop signal dropped (diagnostic)"));
  EXPECT_EQ(d.rig.stage(), State::Recording);
  EXPECT_TRUE(d.rig.recorder()->is_recording());

  cancel_current_operation(d.rig.app);
  d.rig.fake->clear_emitted();
  stop_transcription_action(d.rig.app, "transcribe", false);
  EXPECT_TRUE(d.rig.logs.contains("Ignoring stop for 'transcribe' without active operation"));
  EXPECT_TRUE(d.rig.fake->emitted().empty());
  EXPECT_TRUE(d.server.transcription_uploads().empty());
}

// Only a recording stops: a second press while the text is on its way (or
// while the start still opens the microphone) leaves the dictation alone.
TEST(DictationStop, OnlyARecordingOrPausedDictationStops) {
  CloudDictation d({STOP_TOKEN, 200, R"({"text":"hello world"})"});
  const State ignored[] = {State::PreparingMicrophone, State::Stopping, State::Transcribing, State::Processing,
                           State::Pasting};
  for (State stage : ignored) {
    SCOPED_TRACE(observability::lifecycle_state_text(stage));
    start_transcription_action(d.rig.app, "transcribe");
    ASSERT_EQ(d.rig.stage(), State::Recording);
    const std::uint64_t op = *d.rig.coordinator()->active_operation_id();
    d.rig.coordinator()->transition_active(d.rig.app, op, stage, "test");
    d.rig.shortcuts->calls.clear();
    stop_transcription_action(d.rig.app, "transcribe", false);
    EXPECT_TRUE(d.rig.logs.contains(fmt::format("Ignoring stop for 'transcribe': operation {} is {}, not recording", op,
                                                observability::lifecycle_state_text(stage))));
    EXPECT_EQ(d.rig.stage(), stage);
    EXPECT_TRUE(d.rig.recorder()->is_recording());
    EXPECT_TRUE(d.rig.shortcuts->calls.empty()) << ::testing::PrintToString(d.rig.shortcuts->calls);
    d.rig.coordinator()->fail_operation(d.rig.app, op, "test");
    d.rig.recorder()->cancel_recording();
  }
  EXPECT_TRUE(d.server.transcription_uploads().empty());

  // A paused dictation stops like a recording one.
  start_transcription_action(d.rig.app, "transcribe");
  auto stream = d.rig.host->last_stream();
  ASSERT_TRUE(stream);
  for (int n = 0; n < 50; ++n) stream->play(std::vector<float>(480, 0.3f));
  d.rig.coordinator()->transition_active(d.rig.app, *d.rig.coordinator()->active_operation_id(), State::Paused, "test");
  stop_transcription_action(d.rig.app, "transcribe", false);
  ASSERT_TRUE(testing::wait_for([&] { return d.ended(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(d.last_detail_becomes("completed:pasted")) << d.rig.lifecycle_details().back();
  EXPECT_EQ(d.server.transcription_uploads().size(), 1u);
}

// The recorder stops first: the shortcut grabs, released one by one through
// the keyboard thread, are given back only after it, and still before the
// next dictation may start and take them again.
TEST(DictationStop, TheRecorderStopsBeforeTheShortcutsAreGivenBack) {
  CloudDictation d({STOP_TOKEN, 200, R"({"text":"hello world"})"});
  std::atomic<int> released{0};
  std::atomic<bool> recording_when_released{false};
  std::atomic<State> stage_when_released{State::Idle};
  d.rig.shortcuts->on_unregister = [&] {
    ++released;
    recording_when_released = d.rig.recorder()->is_recording();
    stage_when_released = d.rig.coordinator()->current_stage().stage;
  };
  d.dictate("transcribe", 1.0f);
  ASSERT_TRUE(testing::wait_for([&] { return d.ended(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(d.last_detail_becomes("completed:pasted")) << d.rig.lifecycle_details().back();
  EXPECT_EQ(released.load(), 1);
  EXPECT_FALSE(recording_when_released.load());
  // Still stopping: the microphone is not yet marked released, so no next
  // dictation has registered its own shortcuts.
  EXPECT_EQ(stage_when_released.load(), State::Stopping);
}

// The profile's clock runs from the press that stopped the dictation to the
// moment the text went to the target: the hand-over to the pipeline and
// the waits are steps of it, the modifier's hold after the text is not.
TEST(DictationStop, TheProfileRunsFromThePressToTheText) {
  CloudDictation d({STOP_TOKEN, 200, R"({"text":"hello world"})"});
  start_transcription_action(d.rig.app, "transcribe");
  ASSERT_EQ(d.rig.stage(), State::Recording);
  auto stream = d.rig.host->last_stream();
  ASSERT_TRUE(stream);
  std::vector<float> block(480);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = 0.3f * std::sin(static_cast<float>(i) * 0.2f);
  for (int n = 0; n < 40; ++n) stream->play(block);
  d.rig.coordinator()->send_input("transcribe", "ctrl+space", true, false);
  ASSERT_TRUE(testing::wait_for([&] { return d.ended(); }, std::chrono::seconds(10)));
  ASSERT_TRUE(d.last_detail_becomes("completed:pasted")) << d.rig.lifecycle_details().back();
  ASSERT_TRUE(testing::wait_for([&] { return !d.rig.fake->events_named("pipeline-profile").empty(); }));
  const auto profile = d.rig.fake->events_named("pipeline-profile").back().payload;
  std::map<std::string, nlohmann::json> steps;
  for (const auto& step : profile["steps"]) steps[step["step"].get<std::string>()] = step;
  ASSERT_EQ(profile["steps"][0]["step"], "stop_handoff");
  EXPECT_EQ(profile["steps"][0]["started_at_ms"], 0);
  for (const char* wait : {"stop_recording", "order_wait", "paste_dispatch_wait", "paste_to_text", "paste_execute"}) {
    EXPECT_EQ(steps.count(wait), 1u) << wait;
  }
  const auto total = profile["total_duration_ms"].get<std::uint64_t>();
  EXPECT_EQ(total, steps["paste_to_text"]["finished_at_ms"].get<std::uint64_t>());
  // The 20 ms hold of the modifier comes after the text.
  EXPECT_GE(steps["paste_execute"]["finished_at_ms"].get<std::uint64_t>(), total + 20);
}

// The recorder's settings access, noting each window of learnt pauses
// handed to it; the hand-over is what a stop could do too early, the write
// itself follows on a thread of the access's own.
class PauseHandOvers final : public audio::AudioSettingsAccess {
 public:
  explicit PauseHandOvers(std::shared_ptr<audio::AudioSettingsAccess> inner) : inner_(std::move(inner)) {}
  audio::AudioSettings read() override { return inner_->read(); }
  void write_speaking_rate_pauses(const std::vector<std::uint64_t>& pauses) override {
    ++count_;
    inner_->write_speaking_rate_pauses(pauses);
  }
  int count() const { return count_.load(); }

 private:
  std::shared_ptr<audio::AudioSettingsAccess> inner_;
  std::atomic<int> count_{0};
};

// The pauses a dictation taught cost a settings write (the file and two
// keyring round trips): it waits until the text is in, and is not lost
// when the paste never comes.
TEST(DictationStop, TheLearntPausesAreStoredAfterThePaste) {
  std::shared_ptr<PauseHandOvers> handed;
  CloudDictation d({STOP_TOKEN, 200, R"({"text":"hello world"})"}, nullptr, nullptr,
                   [&](app::SetupEnvironment& env) {
                     env.wrap_audio_settings = [&](std::shared_ptr<audio::AudioSettingsAccess> made) {
                       handed = std::make_shared<PauseHandOvers>(std::move(made));
                       return std::shared_ptr<audio::AudioSettingsAccess>(handed);
                     };
                   });
  ASSERT_TRUE(handed);
  auto insertion = d.rig.app.try_state<insertion::InsertionFacilities>();
  ASSERT_TRUE(insertion);
  std::mutex held_mutex;
  std::function<void()> held_paste;
  insertion->spawn_paste = [&](std::function<void()> lane) {
    std::lock_guard lock(held_mutex);
    held_paste = std::move(lane);
  };
  auto facilities = d.rig.app.try_state<DictationFacilities>();
  auto stored_pauses = [&] { return facilities->read_settings().speaking_rate_pauses; };
  ASSERT_TRUE(stored_pauses().empty());

  start_transcription_action(d.rig.app, "transcribe");
  ASSERT_EQ(d.rig.stage(), State::Recording);
  auto stream = d.rig.host->last_stream();
  ASSERT_TRUE(stream);
  std::vector<float> speech(480);
  for (std::size_t i = 0; i < speech.size(); ++i) speech[i] = 0.3f * std::sin(static_cast<float>(i) * 0.2f);
  const std::vector<float> quiet(480, 0.0f);
  for (int n = 0; n < 20; ++n) stream->play(speech);
  for (int n = 0; n < 12; ++n) stream->play(quiet);
  // The pause is measured on the application's real clock as the
  // recorder's worker sees it: it has to last.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (int n = 0; n < 20; ++n) stream->play(speech);
  ASSERT_TRUE(testing::wait_for([&] { return !d.rig.recorder()->speaking_rate_pauses().empty(); }));
  stop_transcription_action(d.rig.app, "transcribe", false);

  ASSERT_TRUE(testing::wait_for([&] {
    std::lock_guard lock(held_mutex);
    return static_cast<bool>(held_paste);
  }, std::chrono::seconds(10)));
  // The stop is done with the recorder once the paste is on its way.
  EXPECT_EQ(handed->count(), 0) << "handed to the settings before the text was in";
  EXPECT_TRUE(stored_pauses().empty()) << "stored before the text was in";
  {
    std::lock_guard lock(held_mutex);
    std::thread(std::move(held_paste)).detach();
  }
  ASSERT_TRUE(testing::wait_for([&] { return d.ended(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(d.last_detail_becomes("completed:pasted")) << d.rig.lifecycle_details().back();
  EXPECT_TRUE(testing::wait_for([&] { return stored_pauses() == d.rig.recorder()->speaking_rate_pauses(); }));
  EXPECT_FALSE(stored_pauses().empty());
  EXPECT_EQ(handed->count(), 1);

  // A dictation that never reaches a paste (nothing recognised) stores them
  // at its end.
  CloudDictation silent({STOP_TOKEN, 200, R"({"text":""})"});
  auto silent_facilities = silent.rig.app.try_state<DictationFacilities>();
  start_transcription_action(silent.rig.app, "transcribe");
  auto silent_stream = silent.rig.host->last_stream();
  ASSERT_TRUE(silent_stream);
  for (int n = 0; n < 20; ++n) silent_stream->play(speech);
  for (int n = 0; n < 12; ++n) silent_stream->play(quiet);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the pause, as above
  for (int n = 0; n < 20; ++n) silent_stream->play(speech);
  ASSERT_TRUE(testing::wait_for([&] { return !silent.rig.recorder()->speaking_rate_pauses().empty(); }));
  stop_transcription_action(silent.rig.app, "transcribe", false);
  ASSERT_TRUE(testing::wait_for([&] { return silent.ended(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(testing::wait_for([&] {
    return !silent_facilities->read_settings().speaking_rate_pauses.empty();
  }));
}

// The pipeline waits on the cloud, the model and the language model; none
// of that may need the short-task pool, where the commands and the cancel
// shortcut run and where other waits may hold every worker.
TEST(DictationStop, ThePipelineFinishesWhileEveryShortTaskWorkerIsHeld) {
  CloudDictation d({STOP_TOKEN, 200, R"({"text":"hello world"})"});
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> held{0};
  for (int i = 0; i < 2; ++i) {  // the rig's runtime has two workers
    d.rig.runtime->spawn([&held, released] {
      ++held;
      released.wait();
    });
  }
  ASSERT_TRUE(testing::wait_for([&] { return held.load() == 2; }));
  d.dictate("transcribe", 1.5f);
  const bool ended = testing::wait_for([&] { return d.ended(); }, std::chrono::seconds(10));
  release.set_value();
  ASSERT_TRUE(ended) << observability::lifecycle_state_text(d.rig.stage());
  EXPECT_TRUE(d.last_detail_becomes("completed:pasted")) << d.rig.lifecycle_details().back();
  const auto writes = d.rig.clipboard->writes();
  EXPECT_NE(std::find(writes.begin(), writes.end(), "text:Hello world."), writes.end());
}

// Dictations pressed one after another while the first one's paste is
// slow: each later one waits for the ones before it to be pasted and saved.
// None may hold a thread of the blocking pool (the rig's has two) while it
// waits, since the earlier one's save is queued on that pool behind the
// later pipelines; held, every text waited two minutes.
TEST(DictationStop, DictationsPressedDuringASlowPasteAllLandInOrderWithoutHoldingThePool) {
  CloudDictation d({STOP_TOKEN, 200, R"({"text":"hello world"})"},
                   [](settings::AppSettings& s) { s.paste_delay_ms = 800; });
  std::vector<float> block(480);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = 0.3f * std::sin(static_cast<float>(i) * 0.2f);
  constexpr int DICTATIONS = 5;
  for (int k = 0; k < DICTATIONS; ++k) {
    d.rig.coordinator()->send_input("transcribe", "ctrl+space", true, false);
    ASSERT_TRUE(testing::wait_for([&] {
      const CoordinatorState now = d.rig.coordinator()->current_stage();
      return now.active_operation_id == static_cast<std::uint64_t>(k + 1) && now.stage == State::Recording;
    }, std::chrono::seconds(10))) << "dictation " << k + 1 << " did not start";
    auto stream = d.rig.host->last_stream();
    for (int n = 0; n < 20; ++n) stream->play(block);
    // Presses are told apart on the application's real clock: these are
    // past the debounce after the press before them.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    d.rig.coordinator()->send_input("transcribe", "ctrl+space", true, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  ASSERT_TRUE(testing::wait_for([&] { return d.history().size() == DICTATIONS; }, std::chrono::seconds(30)))
      << d.history().size() << " of " << DICTATIONS << " saved";
  EXPECT_TRUE(testing::wait_for([&] {
    const auto now = d.rig.lifecycle_details();
    return std::count(now.begin(), now.end(), "completed:pasted") == DICTATIONS;
  }, std::chrono::seconds(30)));
  EXPECT_FALSE(d.rig.logs.contains("without the one before it finished"));
}

TEST(DictationStop, APartialResultIsNotInsertedButItsWordsReachTheHistory) {
  // Registered before start-up, whose own chunked sessions would be kept otherwise.
  CloudDictation d({STOP_TOKEN}, nullptr, [](const shell::AppHandle& app) {
    const ChunkAssemblySummary partial{
        .text = "hello world", .total_chunks = 3, .failed_chunks = 1, .counters = std::nullopt, .tail = {}};
    app.manage<ChunkedSessions>(std::make_shared<ScriptedChunks>(partial));
  });
  d.dictate("transcribe", 1.5f);
  ASSERT_TRUE(testing::wait_for([&] { return d.ended(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(d.last_detail_becomes("completed:partial-result-skipped")) << d.rig.lifecycle_details().back();
  EXPECT_EQ(d.rig.fake->events_named("runtime-error").at(0).payload["code"], "TRANSCRIPTION_PARTIAL");
  EXPECT_TRUE(d.rig.clipboard->writes().empty());
  EXPECT_TRUE(d.server.transcription_uploads().empty());
  ASSERT_TRUE(testing::wait_for([&] { return d.history().size() == 1; }, std::chrono::seconds(5)));
  EXPECT_EQ(d.history()[0].transcription_text, "hello world");
}

// A sparse English assembly is transcribed again whole; when that fails
// (no local model here) the assembly stands, and French is never retried.
TEST(DictationStop, ASparseEnglishAssemblyTriesTheWholeRecordingAndKeepsItsTextWhenThatFails) {
  for (const char* language : {"en", "fr"}) {
    SCOPED_TRACE(language);
    const ChunkAssemblySummary sparse{.text = "hello there",
                                      .total_chunks = 3,
                                      .failed_chunks = 0,
                                      .counters = observability::ChunkSessionCounters{},
                                      // a 5 s final chunk, three words, an empty chunk
                                      .tail = {5 * 16000, 3, 1}};
    CloudDictation d(
        {STOP_TOKEN}, [&](settings::AppSettings& s) { s.selected_language = language; },
        [&](const shell::AppHandle& app) { app.manage<ChunkedSessions>(std::make_shared<ScriptedChunks>(sparse)); });
    d.dictate("transcribe", 10.0f);
    ASSERT_TRUE(testing::wait_for([&] { return d.ended(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(d.last_detail_becomes("completed:pasted")) << d.rig.lifecycle_details().back();
    const auto writes = d.rig.clipboard->writes();
    EXPECT_NE(std::find(writes.begin(), writes.end(), "text:Hello there."), writes.end())
        << ::testing::PrintToString(writes);
    const auto profile = d.rig.fake->events_named("pipeline-profile");
    ASSERT_FALSE(profile.empty());
    const std::string steps = profile.back().payload.dump();
    const bool english = std::string(language) == "en";
    EXPECT_EQ(steps.find("\"parakeet_full_audio_recovery\"") != std::string::npos, english) << steps;
    EXPECT_EQ(d.rig.logs.contains("Parakeet full-audio recovery failed: "), english);
    EXPECT_TRUE(d.server.transcription_uploads().empty()) << "the recovery never goes to the cloud";
  }
}

TEST(DictationStop, NoChunksWithAViablePreviewIsRescuedAndInserted) {
  // Registered before start-up, whose own chunked sessions would be kept otherwise.
  CloudDictation d({STOP_TOKEN}, nullptr, [](const shell::AppHandle& app) {
    app.manage<ChunkedSessions>(std::make_shared<ScriptedChunks>(ChunkAssemblySummary{}));
  });
  start_transcription_action(d.rig.app, "transcribe");
  emit_transcription_preview(d.rig.app, 1, "chunk", "this is the preview text");
  auto stream = d.rig.host->last_stream();
  for (int n = 0; n < 40; ++n) stream->play(std::vector<float>(480, 0.2f));
  stop_transcription_action(d.rig.app, "transcribe", false);
  ASSERT_TRUE(testing::wait_for([&] { return d.ended(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(d.last_detail_becomes("completed:pasted")) << d.rig.lifecycle_details().back();
  EXPECT_EQ(d.rig.fake->events_named("runtime-error").at(0).payload["code"], "NO_SPEECH_RECOVERED_FROM_PREVIEW");
  const auto writes = d.rig.clipboard->writes();
  EXPECT_NE(std::find(writes.begin(), writes.end(), "text:This is the preview text."), writes.end());
  const auto profile = d.rig.fake->events_named("pipeline-profile");
  ASSERT_FALSE(profile.empty());
  EXPECT_NE(profile.back().payload.dump().find("source=no_speech chars=24"), std::string::npos);
}

TEST(DictationStop, TheAutomaticModeRunsPostProcessingWhenAGlossaryTermIsSpoken) {
  struct Case {
    std::vector<std::string> glossary;
    bool triggered;
  };
  const Case cases[] = {
      {{"Kubernetes", "Helm"}, false},  // fewer than three terms never trigger
      {{"Kubernetes", "Helm", "Argo"}, true},
      {{"Terraform", "Helm", "Argo"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.glossary.front() + " and " + std::to_string(c.glossary.size() - 1) + " more");
    auto step = std::make_shared<RewritingStep>();
    auto glossary = std::make_shared<text::vocabulary::SessionGlossaryState>();
    glossary->add_terms(c.glossary);
    CloudDictation d({STOP_TOKEN, 200, R"({"text":"we deploy on kubernetes today"})"},
                     [](settings::AppSettings& s) { s.llm_auto_mode = true; },
                     [&](const shell::AppHandle& app) {
                       app.manage<text::PostProcessingStep>(step);
                       app.manage<text::vocabulary::SessionGlossaryState>(glossary);
                     });
    d.dictate("transcribe", 1.5f);
    ASSERT_TRUE(testing::wait_for([&] { return d.ended(); }, std::chrono::seconds(10)));
    EXPECT_EQ(step->asked_post_process, c.triggered);
    EXPECT_TRUE(d.rig.logs.contains(std::string("auto_llm_triggered=") + (c.triggered ? "true" : "false")));
  }
}

class ThrowingStep final : public text::PostProcessingStep {
 public:
  text::ProcessedTranscription process_transcription_text(shell::AppHandle&,
                                                             const text::PostProcessingInput&) override {
    throw std::runtime_error("post-processing broke");
  }
};

// The user's dictionary broken so that its stage throws.
class ThrowingDictionary final : public text::dictionary::CompiledDictionarySource {
 public:
  std::shared_ptr<const text::dictionary::CompiledDictionary> compiled_entries() const override {
    throw std::runtime_error("dictionary broke");
  }
};

// One rule stage failing costs that stage's repair, never the paste.
TEST(DictationStop, AThrowingRuleStageStillInsertsTheText) {
  CloudDictation d({STOP_TOKEN, 200, R"({"text":" hello world "})"}, nullptr, [](const shell::AppHandle& app) {
    app.manage<text::dictionary::CompiledDictionarySource>(std::make_shared<ThrowingDictionary>());
  });
  d.dictate("transcribe", 1.5f);
  ASSERT_TRUE(testing::wait_for([&] { return d.ended(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(d.last_detail_becomes("completed:pasted")) << ::testing::PrintToString(d.rig.lifecycle_details());
  const auto writes = d.rig.clipboard->writes();
  EXPECT_NE(std::find(writes.begin(), writes.end(), "text:Hello world."), writes.end())
      << ::testing::PrintToString(writes);
  EXPECT_TRUE(d.rig.logs.contains("[post-process] step dictionary_replacement failed"));
  ASSERT_TRUE(testing::wait_for([&] { return d.history().size() == 1; }, std::chrono::seconds(5)));
  EXPECT_EQ(d.history()[0].post_processed_text, std::optional<std::string>("Hello world."));
}

// Keeps the dictation in its processing stage until the test lets it go.
class HeldStep final : public text::PostProcessingStep {
 public:
  text::ProcessedTranscription process_transcription_text(shell::AppHandle&,
                                                             const text::PostProcessingInput& input) override {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(30), [&] { return released_; });
    return {input.transcription, std::nullopt, std::nullopt};
  }
  bool wait_entered() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return entered_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool released_ = false;
};

// The stand-in speech model as the downloaded local model; with a broken
// encoder it is "downloaded" but cannot be loaded.
void install_standin_model(DictationApp& rig, bool broken_encoder) {
  namespace fs = std::filesystem;
  auto models = rig.app.try_state<speech::ModelManager>();
  ASSERT_TRUE(models);
  const auto info = models->get_model_info(speech::PARAKEET_V3_MODEL_ID);
  ASSERT_TRUE(info);
  const fs::path folder = models->model_path(*info);
  fs::remove_all(folder);
  testing::install_first_dictation_model(folder.parent_path(), info->filename);
  if (broken_encoder) {
    const fs::path encoder = folder / "encoder-model.int8.onnx";
    const auto size = fs::file_size(encoder);
    fs::remove(encoder);
    { std::ofstream(encoder, std::ios::binary) << "not a model"; }
    fs::resize_file(encoder, size);
  }
  models->update_download_status();
}

// Whatever fails once the microphone has delivered its samples, the user
// finds the dictation in the history with its recording and can have it
// transcribed again once the cause is gone.
TEST(DictationStop, EveryFailureAfterCaptureKeepsTheRecordingToTranscribeAgain) {
  setenv(speech::parakeet::ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 1);
  enum class Cause { CloudReply, ModelFailsToLoad, StepThrows, SecondStop };
  struct Case {
    const char* what;
    Cause cause;
    testing::TranscriptionScript reply;
    std::optional<std::string> ending;  // none: the ending does not matter here
    std::string kept_text;
  };
  const Case cases[] = {
      {"cloud answers 500", Cause::CloudReply, {STOP_TOKEN, 500, "upstream exploded"},
       "error:cloud-transcription-failed", ""},
      {"cloud answers a blank text", Cause::CloudReply, {STOP_TOKEN, 200, R"({"text":"  "})"},
       "error:cloud-transcription-failed", ""},
      {"cloud answers no JSON", Cause::CloudReply, {STOP_TOKEN, 200, "<html>busy</html>"},
       "error:cloud-transcription-failed", ""},
      {"the model fails to load", Cause::ModelFailsToLoad, {STOP_TOKEN}, std::nullopt, ""},
      {"a step throws", Cause::StepThrows, {STOP_TOKEN, 200, R"({"text":"hello world"})"}, "error:pipeline-aborted",
       "hello world"},
      {"a second stop", Cause::SecondStop, {STOP_TOKEN, 200, R"({"text":"hello world"})"}, std::nullopt,
       "hello world"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto held = std::make_shared<HeldStep>();
    CloudDictation d(
        c.reply,
        [&](settings::AppSettings& s) {
          if (c.cause != Cause::ModelFailsToLoad) return;
          s.transcription_engine_mode = settings::TranscriptionEngineMode::Local;
          s.selected_model = std::string(speech::PARAKEET_V3_MODEL_ID);
        },
        [&](const shell::AppHandle& app) {
          if (c.cause == Cause::StepThrows) app.manage<text::PostProcessingStep>(std::make_shared<ThrowingStep>());
          if (c.cause == Cause::SecondStop) app.manage<text::PostProcessingStep>(held);
        });
    if (c.cause == Cause::ModelFailsToLoad) install_standin_model(d.rig, /*broken_encoder=*/true);
    start_transcription_action(d.rig.app, "transcribe");
    ASSERT_EQ(d.rig.stage(), State::Recording);
    ASSERT_TRUE(speak_into(*d.rig.host->last_stream(), testing::first_dictation_pilot_samples()));
    stop_transcription_action(d.rig.app, "transcribe", false);
    if (c.cause == Cause::SecondStop) {
      ASSERT_TRUE(held->wait_entered());
      stop_transcription_action(d.rig.app, "transcribe", false);
      // Before the stop was refused outside the recording, it ended the
      // operation under the first stop's feet; the refusal is made before
      // the call returns.
      EXPECT_TRUE(d.rig.logs.contains("Ignoring stop for 'transcribe': operation "))
          << ::testing::PrintToString(d.rig.logs.messages());
      held->release();
    }
    ASSERT_TRUE(testing::wait_for([&] { return d.ended(); }, LOCAL_DICTATION_END))
        << observability::lifecycle_state_text(d.rig.stage()) << "\n" << ::testing::PrintToString(d.rig.logs.messages());
    if (c.ending) {
      EXPECT_TRUE(d.last_detail_becomes(*c.ending)) << ::testing::PrintToString(d.rig.lifecycle_details());
    }

    ASSERT_TRUE(testing::wait_for([&] { return d.history().size() == 1; }, std::chrono::seconds(10)))
        << ::testing::PrintToString(d.rig.lifecycle_details());
    const auto entry = d.history()[0];
    EXPECT_EQ(entry.transcription_text, c.kept_text);
    auto history = d.rig.app.try_state<stores::HistoryManager>();
    auto wav = history->get_audio_file_path(entry.file_name);
    ASSERT_TRUE(wav.is_ok()) << wav.error();
    EXPECT_TRUE(testing::wait_for([&] {
      std::error_code ec;
      return std::filesystem::file_size(*wav, ec) >= 44u + 2u * 16000u;
    }));

    install_standin_model(d.rig, /*broken_encoder=*/false);
    auto transcription = d.rig.app.try_state<speech::TranscriptionManager>();
    auto again = commands::history::reprocess_history_entry(*history, *transcription, entry.id,
                                                            std::string(speech::PARAKEET_V3_MODEL_ID));
    ASSERT_TRUE(again.is_ok()) << again.error();
    EXPECT_NE(again->find("dictation works"), std::string::npos) << *again;
    EXPECT_EQ(d.history()[0].transcription_text, *again);
  }
}

// Recognition that turns captured speech into nothing (a stand-in model that
// hears no pilot decodes no token) ends the dictation without a paste; with
// recordings on the recording and an entry without text stay, so it can be
// transcribed again; silence, or recordings off, leaves nothing.
TEST(DictationStop, SpeechRecognisedAsNothingIsKeptWhenRecordingsAreOn) {
  setenv(speech::parakeet::ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 1);
  struct Case {
    const char* what;
    float level;
    bool recordings;
    const char* ending;
    bool kept;
  };
  const Case cases[] = {
      {"speech, recordings on", 0.3f, true, "completed:audio-captured-empty-transcription", true},
      {"speech, recordings off", 0.3f, false, "completed:audio-captured-empty-transcription", false},
      {"silence, recordings on", 0.0005f, true, "completed:no-speech", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CloudDictation d({STOP_TOKEN}, [&](settings::AppSettings& s) {
      s.transcription_engine_mode = settings::TranscriptionEngineMode::Local;
      s.selected_model = std::string(speech::PARAKEET_V3_MODEL_ID);
      s.save_audio_recordings = c.recordings;
    });
    install_standin_model(d.rig, /*broken_encoder=*/false);
    start_transcription_action(d.rig.app, "transcribe");
    ASSERT_EQ(d.rig.stage(), State::Recording);
    // A voice-range tone without the stand-in's 45 Hz pilot: loud enough to
    // count as captured speech, nothing the model decodes.
    std::vector<float> tone(3 * 16000);
    for (std::size_t i = 0; i < tone.size(); ++i) {
      tone[i] = c.level * std::sin(2.0f * 3.14159265f * 220.0f * static_cast<float>(i) / 16000.0f);
    }
    ASSERT_TRUE(speak_into(*d.rig.host->last_stream(), tone));
    stop_transcription_action(d.rig.app, "transcribe", false);
    ASSERT_TRUE(testing::wait_for([&] { return d.ended(); }, LOCAL_DICTATION_END))
        << observability::lifecycle_state_text(d.rig.stage()) << "\n" << ::testing::PrintToString(d.rig.logs.messages());
    EXPECT_TRUE(d.last_detail_becomes(c.ending)) << ::testing::PrintToString(d.rig.lifecycle_details());
    // The pipeline has ended once the runtime has: any save it spawned ran.
    d.rig.runtime->shutdown();
    EXPECT_TRUE(d.rig.clipboard->writes().empty());
    const auto entries = d.history();
    if (!c.kept) {
      EXPECT_TRUE(entries.empty()) << entries.size();
      continue;
    }
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].transcription_text, "");
    auto wav = d.rig.app.try_state<stores::HistoryManager>()->get_audio_file_path(entries[0].file_name);
    ASSERT_TRUE(wav.is_ok()) << wav.error();
    std::error_code ec;
    EXPECT_GE(std::filesystem::file_size(*wav, ec), 44u + 2u * 2u * 16000u) << ec.message();
  }
}

TEST(DictationStop, ACancelledDictationLeavesNothingInTheHistory) {
  auto held = std::make_shared<HeldStep>();
  CloudDictation d({STOP_TOKEN, 200, R"({"text":"hello world"})"}, nullptr,
                   [&](const shell::AppHandle& app) { app.manage<text::PostProcessingStep>(held); });
  d.dictate("transcribe", 1.5f);
  ASSERT_TRUE(held->wait_entered());
  cancel_current_operation(d.rig.app);
  EXPECT_EQ(d.rig.stage(), State::Cancelled);
  held->release();
  // Waits for the pipeline's end; nothing it did may have kept a row.
  d.rig.runtime->shutdown();
  EXPECT_FALSE(d.rig.logs.contains("Keeping the recording of operation"));
  EXPECT_TRUE(d.history().empty());
  EXPECT_TRUE(d.rig.clipboard->writes().empty());
}

TEST(DictationStop, AnEmptyResultIsReportedByWhatTheMicrophoneHeard) {
  struct Case {
    std::size_t samples;
    float level;
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {12800, 0.5f, "NO_SPEECH_DETECTED", "No speech detected in the captured audio; paste skipped"},
      {16000, 0.02f, "AUDIO_CAPTURED_EMPTY_TRANSCRIPT",
       "Audio signal was captured (1.0s, rms 0.0200, peak 0.0200), but transcription returned empty output; paste skipped"},
      {16000, 0.005f, "AUDIO_CAPTURED_EMPTY_TRANSCRIPT",
       "Audio signal was captured (1.0s, rms 0.0050, peak 0.0050), but transcription returned empty output; paste skipped"},
      {0, 0.0f, "NO_SPEECH_DETECTED", "No speech detected in the captured audio; paste skipped"},
  };
  for (const auto& c : cases) {
    const std::vector<float> samples(c.samples, c.level);
    const auto report = empty_transcription_error(samples);
    EXPECT_EQ(report.code, c.code) << c.samples;
    EXPECT_EQ(report.message, c.message);
  }
}

}  // namespace
}  // namespace brindlow::dictation
