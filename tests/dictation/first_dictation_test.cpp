// The first dictation over fakes, with the real speech engine: the fake
// microphone "speaks" the pilot-tone stand-in's waveform, the stand-in
// models installed as the downloaded local model decode it, the finishing
// cleans it, the fake clipboard and keyboard receive it, and the history
// keeps it with its recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dictation/dictation_app.h"
#include "dictation/dictation_start.h"
#include "dictation/dictation_stop.h"
#include "common/wav.h"
#include "stores/history.h"
#include "speech/model.h"
#include "speech/transcription.h"
#include "speech/parakeet/ort_runtime.h"
#include "support/build_paths.h"
#include "support/first_dictation_standin.h"
#include "support/loopback_http_server.h"
#include "support/sqlite_cli.h"
#include "support/wait.h"

namespace brindlow::dictation {
namespace {

using namespace std::chrono_literals;

// What the finishing makes of the stand-in's "uh the brendlow dictation works.".
constexpr const char* LOCAL_FIRST_DICTATION_TEXT = "The Brindlow dictation works.";

struct LocalFirstDictation {
  DictationApp rig;

  explicit LocalFirstDictation(const std::function<void(settings::AppSettings&)>& adjust = nullptr)
      : rig([&](settings::AppSettings& s) {
          s.transcription_engine_mode = settings::TranscriptionEngineMode::Local;
          s.selected_model = std::string(speech::PARAKEET_V3_MODEL_ID);
          s.save_audio_recordings = true;
          s.paste_delay_ms = 0;
          if (adjust) adjust(s);
        }) {
    auto models = rig.app.try_state<speech::ModelManager>();
    EXPECT_TRUE(models);
    const auto info = models->get_model_info(speech::PARAKEET_V3_MODEL_ID);
    EXPECT_TRUE(info);
    testing::install_first_dictation_model(models->model_path(*info).parent_path(), info->filename);
    models->update_download_status();
  }

  std::vector<stores::HistoryEntry> history() const {
    auto entries = rig.app.try_state<stores::HistoryManager>()->get_history_entries();
    return entries.is_ok() ? *entries : std::vector<stores::HistoryEntry>{};
  }

  // Starts, "speaks" the pilot into the fake microphone and stops.
  void dictate_pilot() {
    start_transcription_action(rig.app, "transcribe");
    ASSERT_EQ(rig.stage(), State::Recording);
    auto stream = rig.host->last_stream();
    ASSERT_TRUE(stream);
    ASSERT_TRUE(speak_into(*stream, testing::first_dictation_pilot_samples()));
    stop_transcription_action(rig.app, "transcribe", false);
  }

  // The first use loads the model, which takes its time on a busy machine.
  bool ends_with(const std::string& detail) const {
    const bool ended = testing::wait_for([&] {
      const State s = rig.stage();
      return s == State::Completed || s == State::Error || s == State::Cancelled;
    }, 120s);
    // The coordinator publishes an ending after it has recorded it.
    return ended && testing::wait_for([&] {
      const auto details = rig.lifecycle_details();
      return !details.empty() && details.back() == detail;
    });
  }
};

TEST(FirstDictation, TheSpokenSentenceIsDecodedCleanedInsertedAndSavedWithItsRecording) {
  // The build's speech runtime, where the program would find its bundled one.
  setenv(speech::parakeet::ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 1);
  LocalFirstDictation d;
  d.dictate_pilot();
  ASSERT_TRUE(d.ends_with("completed:pasted")) << ::testing::PrintToString(d.rig.lifecycle_details());
  for (const auto& error : d.rig.fake->events_named("runtime-error")) ADD_FAILURE() << error.payload.dump();
  const auto writes = d.rig.clipboard->writes();
  EXPECT_NE(std::find(writes.begin(), writes.end(), std::string("text:") + LOCAL_FIRST_DICTATION_TEXT), writes.end())
      << ::testing::PrintToString(writes);
  // Then the paste chord into the focused window (V by its key position).
  EXPECT_EQ(d.rig.keyboard->lines(), (std::vector<std::string>{"press Control", "click position V", "release Control"}));

  ASSERT_TRUE(testing::wait_for([&] { return d.history().size() == 1; }, 10s));
  const auto entry = d.history()[0];
  EXPECT_EQ(entry.transcription_text, LOCAL_FIRST_DICTATION_TEXT);
  EXPECT_EQ(entry.post_processed_text, std::nullopt);
  EXPECT_EQ(entry.model_name, std::optional<std::string>("Brindlow Native"));
  auto path = d.rig.app.try_state<stores::HistoryManager>()->get_audio_file_path(entry.file_name);
  ASSERT_TRUE(path.is_ok()) << path.error();
  auto wav = wav::read_pcm16_file(*path);
  ASSERT_TRUE(wav.is_ok()) << wav.error();
  EXPECT_EQ(wav->format.sample_rate_hz, 16000u);
  // Everything the voice detector kept of the pilot's tones, 0.4 s of lead
  // and tail silence at most left out.
  EXPECT_GE(wav->samples.size(), testing::first_dictation_pilot_samples().size() - 2 * 6400);
  // What another SQLite reader sees of the row.
  EXPECT_EQ(testing::sqlite_cli_out(d.rig.dir.path() / "data" / BUNDLE_IDENTIFIER / "history.db",
                                    "SELECT transcription_text, file_name FROM transcription_history"),
            std::string(LOCAL_FIRST_DICTATION_TEXT) + "|" + entry.file_name + "\n");
}

// A person who installs the model while the program runs, and dictates
// without pressing "Use this model": the only model on the machine is the
// one they mean, also when it arrived while they spoke.
TEST(FirstDictation, TheOnlyInstalledModelServesADictationWithNoneChosen) {
  setenv(speech::parakeet::ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 1);
  DictationApp rig([](settings::AppSettings& s) {
    s.transcription_engine_mode = settings::TranscriptionEngineMode::Local;
    s.selected_model = "";
    s.paste_delay_ms = 0;
  });
  auto models = rig.app.try_state<speech::ModelManager>();
  ASSERT_TRUE(models);
  const auto info = models->get_model_info(speech::PARAKEET_V3_MODEL_ID);
  ASSERT_TRUE(info);
  start_transcription_action(rig.app, "transcribe");
  ASSERT_EQ(rig.stage(), State::Recording);
  testing::install_first_dictation_model(models->model_path(*info).parent_path(), info->filename);
  models->update_download_status();
  auto stream = rig.host->last_stream();
  ASSERT_TRUE(stream);
  ASSERT_TRUE(speak_into(*stream, testing::first_dictation_pilot_samples()));
  stop_transcription_action(rig.app, "transcribe", false);
  ASSERT_TRUE(testing::wait_for([&] {
    const auto details = rig.lifecycle_details();
    return !details.empty() && (details.back() == "completed:pasted" || details.back().rfind("error:", 0) == 0);
  }, 120s));
  EXPECT_EQ(rig.lifecycle_details().back(), "completed:pasted") << ::testing::PrintToString(rig.lifecycle_details());
  for (const auto& error : rig.fake->events_named("runtime-error")) ADD_FAILURE() << error.payload.dump();
  const auto writes = rig.clipboard->writes();
  EXPECT_NE(std::find(writes.begin(), writes.end(), std::string("text:") + LOCAL_FIRST_DICTATION_TEXT), writes.end())
      << ::testing::PrintToString(writes);
  EXPECT_EQ(rig.app.try_state<DictationFacilities>()->read_settings().selected_model, speech::PARAKEET_V3_MODEL_ID);
  // Announced as a choice made on the page is, so the page shows it.
  const auto changed = rig.fake->events_named("settings-changed");
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].payload, (shell::Json{{"setting", "selected_model"}, {"value", speech::PARAKEET_V3_MODEL_ID}}));
}

// In cloud mode nothing loads the local model; when the cloud fails, the
// downloaded model that is selected takes the recording instead.
TEST(FirstDictation, AFailedCloudRequestIsTranscribedByTheDownloadedModel) {
  setenv(speech::parakeet::ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 1);
  testing::LoopbackHttpServer server;
  server.serve_audio_transcriptions("/llm/v1/audio/transcriptions",
                                    {"the-token", 500, R"({"error":{"message":"upstream down"}})"});
  LocalFirstDictation d([&](settings::AppSettings& s) {
    s.transcription_engine_mode = settings::TranscriptionEngineMode::GroqCloud;
    s.post_process_providers = {settings::PostProcessProvider{
        .id = "brindlow-cloud", .label = "Cloud", .base_url = server.url("/llm/v1"), .models_endpoint = std::nullopt}};
  });
  d.rig.app.try_state<DictationFacilities>()->read_cloud_token = [] {
    return Result<std::optional<std::string>>(std::optional<std::string>("the-token"));
  };
  auto transcription = d.rig.app.try_state<speech::TranscriptionManager>();
  ASSERT_FALSE(transcription->get_current_model());
  d.dictate_pilot();
  ASSERT_TRUE(d.ends_with("completed:pasted")) << ::testing::PrintToString(d.rig.lifecycle_details());
  EXPECT_EQ(server.transcription_uploads().size(), 1u);
  EXPECT_TRUE(d.rig.logs.contains("Brindlow Cloud transcription failed, falling back to local engine: "));
  const auto writes = d.rig.clipboard->writes();
  EXPECT_NE(std::find(writes.begin(), writes.end(), std::string("text:") + LOCAL_FIRST_DICTATION_TEXT), writes.end())
      << ::testing::PrintToString(writes);
  ASSERT_TRUE(testing::wait_for([&] { return d.history().size() == 1; }, 10s));
  EXPECT_EQ(d.history()[0].transcription_text, LOCAL_FIRST_DICTATION_TEXT);
  EXPECT_EQ(d.history()[0].model_name, std::optional<std::string>("Brindlow Native"));
}


// How many of the captured lines contain `fragment`.
std::size_t lines_with(const testing::LogCapture& logs, const std::string& fragment) {
  const auto messages = logs.messages();
  return static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(), [&](const std::string& m) {
    return m.find(fragment) != std::string::npos;
  }));
}

// After a pause the speech model may be gone (its unload time passed): the
// press loads it while the person speaks, so the stop of a dictation that
// outlasted the load finds it ready and loads nothing itself. The voice
// detector goes with the model and comes back with the next recording.
TEST(ModelLoadAtThePress, AStopAfterThePresssLoadHasFinishedFindsTheModelReady) {
  setenv(speech::parakeet::ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 1);
  LocalFirstDictation d;
  auto transcription = d.rig.app.try_state<speech::TranscriptionManager>();
  ASSERT_FALSE(transcription->is_engine_loaded());
  start_transcription_action(d.rig.app, "transcribe");
  ASSERT_EQ(d.rig.stage(), State::Recording);
  ASSERT_TRUE(testing::wait_for([&] { return transcription->is_engine_loaded(); }, 120s))
      << "the press did not load the model";
  EXPECT_EQ(d.rig.stage(), State::Recording);
  auto stream = d.rig.host->last_stream();
  ASSERT_TRUE(stream);
  ASSERT_TRUE(speak_into(*stream, testing::first_dictation_pilot_samples()));
  stop_transcription_action(d.rig.app, "transcribe", false);
  ASSERT_TRUE(d.ends_with("completed:pasted")) << ::testing::PrintToString(d.rig.lifecycle_details());
  EXPECT_EQ(lines_with(d.rig.logs, "Starting to load model"), 1u) << "the stop loaded the model again";
  EXPECT_FALSE(d.rig.logs.contains("for the speech model to load")) << "the stop waited for a load";
  const auto writes = d.rig.clipboard->writes();
  EXPECT_NE(std::find(writes.begin(), writes.end(), std::string("text:") + LOCAL_FIRST_DICTATION_TEXT), writes.end())
      << ::testing::PrintToString(writes);

  // The model's unload takes the voice detector with it.
  ASSERT_TRUE(d.rig.logs.contains("Voice detector loaded in"));
  transcription->unload_model();
  EXPECT_TRUE(testing::wait_for([&] { return d.rig.logs.contains("Voice detector released until the next recording"); }));
}

// A model that cannot load at the press is reported then, and the stop
// keeps the recording with its audio, recordings kept or not, so that
// nothing the person said is lost.
TEST(ModelLoadAtThePress, AFailedLoadIsReportedAndTheRecordingIsKept) {
  setenv(speech::parakeet::ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 1);
  LocalFirstDictation d([](settings::AppSettings& s) { s.save_audio_recordings = false; });
  auto models = d.rig.app.try_state<speech::ModelManager>();
  const auto info = models->get_model_info(speech::PARAKEET_V3_MODEL_ID);
  ASSERT_TRUE(info);
  // Present, so counted as downloaded, but no model the runtime can read.
  const auto encoder = models->model_path(*info) / "encoder-model.int8.onnx";
  ASSERT_TRUE(std::filesystem::remove(encoder));
  std::ofstream(encoder) << "not a model";

  start_transcription_action(d.rig.app, "transcribe");
  ASSERT_EQ(d.rig.stage(), State::Recording);
  auto failed_load = [&] {
    for (const auto& event : d.rig.fake->events_named("model-state-changed")) {
      if (event.payload["event_type"] == "loading_failed") return true;
    }
    return false;
  };
  ASSERT_TRUE(testing::wait_for(failed_load, 120s)) << "the failed load was not reported";
  EXPECT_EQ(d.rig.stage(), State::Recording);
  auto stream = d.rig.host->last_stream();
  ASSERT_TRUE(stream);
  ASSERT_TRUE(speak_into(*stream, testing::first_dictation_pilot_samples()));
  stop_transcription_action(d.rig.app, "transcribe", false);
  ASSERT_TRUE(d.ends_with("error:transcription-failed")) << ::testing::PrintToString(d.rig.lifecycle_details());
  const auto errors = d.rig.fake->events_named("runtime-error");
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back().payload["code"], "TRANSCRIPTION_FAILED") << errors.back().payload;
  EXPECT_NE(errors.back().payload["message"].get<std::string>().find("The recording is kept in History"),
            std::string::npos)
      << errors.back().payload;
  const auto writes = d.rig.clipboard->writes();
  EXPECT_EQ(std::find(writes.begin(), writes.end(), std::string("text:") + LOCAL_FIRST_DICTATION_TEXT), writes.end());

  ASSERT_TRUE(testing::wait_for([&] { return d.history().size() == 1; }, 10s)) << "the recording was lost";
  const auto entry = d.history()[0];
  auto path = d.rig.app.try_state<stores::HistoryManager>()->get_audio_file_path(entry.file_name);
  ASSERT_TRUE(path.is_ok()) << path.error();
  auto wav = wav::read_pcm16_file(*path);
  ASSERT_TRUE(wav.is_ok()) << wav.error();
  EXPECT_GE(wav->samples.size(), testing::first_dictation_pilot_samples().size() - 2 * 6400);
}

}  // namespace
}  // namespace brindlow::dictation
