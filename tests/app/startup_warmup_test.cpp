// The warm-up status: every decision over real managers on fakes, the
// preflight's side effect, the stored record's form and overlapping
// refreshes.
#include "startup/startup_warmup.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <thread>

#include "settings/settings_access.h"
#include "speech/model_settings_access.h"
#include "audio/audio_settings_access.h"
#include "audio/recording.h"
#include "speech/model.h"
#include "os/fake/fake_audio_host.h"
#include "settings/defaults.h"
#include "shell/fake/fake_shell.h"
#include "support/build_paths.h"
#include "support/noise_only_detector.h"
#include "support/temp_dir.h"

namespace brindlow::app {
namespace {

namespace fs = std::filesystem;
using audio::AudioRecordingManager;
using Phase = startup::StartupWarmupPhase;
using Reason = startup::StartupWarmupReason;

// Computes warm-up statuses from real managers on fakes and compares them field by field. A rig
// holds the shell handle, fake audio host and in-memory settings; arrange turns a microphone
// choice and a model choice into that rig's state, and a table runs it row by row. Managers and
// settings must be in place before a status is computed, because the snapshot is captured from the
// handle at that moment. The later cases go through the refresh functions and read the stored
// state and the emitted events, the last one with two threads ordered by a gate in the settings
// read.
class FakeEngineProbe final : public speech::TranscriptionEngineProbe {
 public:
  FakeEngineProbe(std::string model, bool loaded) : model_(std::move(model)), loaded_(loaded) {}
  std::optional<std::string> current_model() const override { return model_; }
  bool engine_loaded() const override { return loaded_; }

 private:
  std::string model_;
  bool loaded_;
};

constexpr const char* LOCAL_ID = "tiny-local";
constexpr const char* LOCAL_NAME = "Tiny Local";

// A shell with the settings, an audio host and, as a case asks, the
// recording manager, a catalogue of one file model and an engine.
struct WarmupRig {
  // Declared first and so destroyed last: the directory outlives the managers that were given
  // paths under it.
  testing::TempDir dir;
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  std::shared_ptr<os::FakeAudioHost> host = std::make_shared<os::FakeAudioHost>();
  settings::SettingsAccess settings = settings::in_memory_settings_access(settings::get_default_settings());
  std::shared_ptr<AudioRecordingManager> audio;

  WarmupRig() {
    // The handle gets a copy of the access, yet edits made later through the rig's own copy must
    // reach it. The cases rely on both copies sharing one store.
    app.manage(std::make_shared<settings::SettingsAccess>(settings));
    app.manage<os::AudioHost>(host);
  }

  // Reads the whole record, changes it and writes it back in separate steps, so a write by another
  // thread in between would be lost. The cases edit from the test's thread alone.
  void edit(const std::function<void(settings::AppSettings&)>& change) {
    settings::AppSettings record = settings.read();
    change(record);
    settings.write(record);
  }

  void add_default_microphone() {
    host->set_default_input(host->add_device(os::FakeDevice{"Built-in", true, false,
                                                            {{1, 16000, 16000, os::SampleFormat::F32}}}));
  }

  // Registers the manager with the shell and also keeps it in the rig, so the returned reference
  // stays valid and a case can inspect the manager after a status was computed.
  AudioRecordingManager& add_audio_manager() {
    audio::AudioManagerDeps deps;
    deps.host = host;
    deps.settings = audio::make_audio_settings_access(settings);
    deps.resource_dir = dir.path() / "resources";
    deps.create_detector = testing::noise_only_detector();
    deps.lid_closed = [] { return false; };
    audio = std::make_shared<AudioRecordingManager>(std::move(deps));
    app.manage(audio);
    return *audio;
  }

  // Builds a private resource directory whose catalogue is the shipped one plus a local entry. The
  // weights file alone makes the difference between a downloaded and a missing model, so its name
  // must match the entry's filename.
  void add_model_manager(bool downloaded) {
    const fs::path resources = dir.path() / "resources";
    fs::create_directories(resources);
    nlohmann::json catalogue;
    {
      std::ifstream in(fs::path(BRINDLOW_RESOURCE_DIR) / "model_catalog.json");
      catalogue = nlohmann::json::parse(in);
    }
    // The first shipped entry is the template, so fields not overridden below keep values of the
    // real catalogue's form. This needs a catalogue with at least one model.
    nlohmann::json entry = catalogue["models"][0];
    entry["id"] = LOCAL_ID;
    entry["name"] = LOCAL_NAME;
    entry["filename"] = "tiny.bin";
    entry["is_directory"] = false;
    entry["is_recommended"] = false;
    catalogue["models"].push_back(entry);
    // The temporary stream closes at the end of the statement, so the catalogue is complete on
    // disk before the manager is created.
    std::ofstream(resources / "model_catalog.json") << catalogue.dump();
    AppPaths paths = AppPaths::under_root(dir.path(), resources);
    if (downloaded) {
      fs::create_directories(paths.data_dir / "models");
      std::ofstream(paths.data_dir / "models" / "tiny.bin") << "weights";
    }
    auto models = speech::ModelManager::create(
        speech::ModelManagerContext{paths, speech::make_model_settings_store(settings), ""});
    // A fatal assertion needs a void function and leaves just this helper: the caller would go on
    // without a model manager.
    ASSERT_TRUE(models.is_ok()) << models.error();
    app.manage(std::move(models).value());
  }

  // Captures a new snapshot on each call, so edits made since the last call count. The result is
  // returned and not stored, and its time stays 0.
  startup::StartupWarmupStatus compute() { return startup::immediate_status(app, startup::WarmupSnapshot::capture(app)); }
};

struct Expected {
  Phase phase;
  Reason reason;
  std::string message;
  std::optional<std::string> blocking;
  std::optional<std::string> detail;
  // The rows fill these by position, so reordering them would compile and quietly swap meanings.
  // For example, false, true, true, false says that recording is blocked, the microphone was
  // checked and is ready, and the model is not ready.
  bool can_record, checked, mic_ready, model_ready;
};

void expect_status(const startup::StartupWarmupStatus& got, const Expected& want) {
  EXPECT_EQ(got.phase, want.phase);
  EXPECT_EQ(got.reason, want.reason);
  EXPECT_EQ(got.message, want.message);
  EXPECT_EQ(got.blocking_reason, want.blocking);
  EXPECT_EQ(got.detail, want.detail);
  EXPECT_EQ(got.can_record, want.can_record);
  EXPECT_EQ(got.microphone_checked, want.checked);
  EXPECT_EQ(got.microphone_ready, want.mic_ready);
  EXPECT_EQ(got.model_ready, want.model_ready);
  EXPECT_EQ(got.updated_at_ms, 0u);
}

enum class Mic { NoManager, DefaultDevice, NoDevice, MissingChoice, StreamOpen, StreamClosed };
// The order matters: arrange compares with >= NotDownloaded to pick the values that select the
// catalogue's local model. A new value that needs no catalogue entry belongs before NotDownloaded.
enum class Model { Cloud, BlankLocal, Unknown, NotDownloaded, Downloaded, Loaded };

struct Case {
  const char* name;
  Mic mic;
  Model model;
  Expected expected;
};

void arrange(WarmupRig& rig, Mic mic, Model model) {
  rig.edit([&](settings::AppSettings& s) {
    // Both stream values ask for an always-on microphone, but just StreamOpen starts the stream
    // below. StreamClosed is therefore a stream that is wanted and not there.
    s.always_on_microphone = mic == Mic::StreamOpen || mic == Mic::StreamClosed;
    if (mic == Mic::MissingChoice) s.selected_microphone = "USB Headset";
    if (model != Model::Cloud) s.transcription_engine_mode = settings::TranscriptionEngineMode::Local;
    // Blank but not empty: the row expects these spaces to count as no local model, even though
    // the engine mode is Local.
    if (model == Model::BlankLocal) s.selected_model = "   ";
    // The leading space is deliberate. It comes back in the expected text as two spaces after the
    // colon, which shows that the id is reported untrimmed.
    if (model == Model::Unknown) s.selected_model = " no-such-model";
    if (model >= Model::NotDownloaded) s.selected_model = LOCAL_ID;
  });
  // MissingChoice gets a default microphone too, so its row proves that a vanished choice is an
  // error and is not replaced by the default.
  if (mic != Mic::NoDevice) rig.add_default_microphone();
  if (mic != Mic::NoManager) {
    auto& audio = rig.add_audio_manager();
    if (mic == Mic::StreamOpen) {
      ASSERT_TRUE(audio.start_microphone_stream().is_ok());
    }
  }
  // Downloaded and Loaded both get the weights file; they differ in the engine probe registered
  // next. NotDownloaded gets the catalogue entry without the file and no probe.
  if (model >= Model::NotDownloaded) rig.add_model_manager(model != Model::NotDownloaded);
  if (model == Model::Loaded) rig.app.manage<speech::TranscriptionEngineProbe>(std::make_shared<FakeEngineProbe>(LOCAL_ID, true));
  if (model == Model::Downloaded) {
    // Another model is loaded: it does not count for the selected one.
    rig.app.manage<speech::TranscriptionEngineProbe>(std::make_shared<FakeEngineProbe>("other", true));
  }
}

TEST(StartupWarmup, EveryDecisionRow) {
  const std::string cloud = "Brindlow Cloud will transcribe on first use.";
  const std::string name = LOCAL_NAME;
  // One microphone state can lead to different answers. A closed always-on stream is a failure for
  // the cloud, but with a loaded local engine it still counts as preparing. Without a recording
  // manager the cloud row waits for the microphone, while the on-demand local row waits for the
  // model.
  const std::vector<Case> cases{
      {"cloud without recording manager", Mic::NoManager, Model::Cloud,
       {Phase::Preparing, Reason::PreparingMicrophone, "Preparing microphone...", "PREPARING_MICROPHONE",
        "Initializing microphone for Brindlow Cloud", false, false, false, true}},
      {"cloud, default device", Mic::DefaultDevice, Model::Cloud,
       {Phase::Ready, Reason::Ready, "Dictation ready.", std::nullopt, cloud, true, true, true, true}},
      {"local with blank model counts as cloud", Mic::DefaultDevice, Model::BlankLocal,
       {Phase::Ready, Reason::Ready, "Dictation ready.", std::nullopt, cloud, true, true, true, true}},
      {"cloud, no input device", Mic::NoDevice, Model::Cloud,
       {Phase::Failed, Reason::MicrophoneError, "Failed to initialize microphone.", "MICROPHONE_ERROR",
        "No input device found", false, true, false, false}},
      {"cloud, always-on stream closed", Mic::StreamClosed, Model::Cloud,
       {Phase::Failed, Reason::MicrophoneError, "Failed to initialize microphone.", "MICROPHONE_ERROR",
        "Microphone stream is not open", false, true, false, false}},
      {"cloud, chosen microphone gone", Mic::MissingChoice, Model::Cloud,
       {Phase::Failed, Reason::MicrophoneError, "Failed to initialize microphone.", "MICROPHONE_ERROR",
        "Selected microphone 'USB Headset' is no longer available", false, true, false, false}},
      {"unknown model, on demand", Mic::DefaultDevice, Model::Unknown,
       {Phase::Failed, Reason::ModelError, "Failed to prepare dictation.", "MODEL_NOT_FOUND",
        "Model not found:  no-such-model", false, false, true, false}},
      {"unknown model, always on", Mic::StreamOpen, Model::Unknown,
       {Phase::Failed, Reason::ModelError, "Failed to prepare dictation.", "MODEL_NOT_FOUND",
        "Model not found:  no-such-model", false, true, false, false}},
      {"model not downloaded", Mic::DefaultDevice, Model::NotDownloaded,
       {Phase::Idle, Reason::ModelNotDownloaded, "Download your model to enable dictation.", "MODEL_NOT_DOWNLOADED",
        "Model '" + name + "' is not downloaded.", false, false, true, false}},
      {"loaded, always on", Mic::StreamOpen, Model::Loaded,
       {Phase::Ready, Reason::Ready, "Dictation ready.", std::nullopt, name + " is loaded.", true, true, true, true}},
      {"loaded, on demand", Mic::DefaultDevice, Model::Loaded,
       {Phase::Ready, Reason::Ready, "Dictation ready.", std::nullopt, name + " is loaded.", true, true, true, true}},
      {"not loaded, always on", Mic::StreamOpen, Model::Downloaded,
       {Phase::Preparing, Reason::PreparingModel, "Loading speech engine...", "PREPARING_MODEL", "Loading " + name,
        false, true, true, false}},
      {"stream closed, engine loaded", Mic::StreamClosed, Model::Loaded,
       {Phase::Preparing, Reason::PreparingMicrophone, "Preparing microphone...", "PREPARING_MICROPHONE",
        "Initializing microphone for " + name, false, true, false, true}},
      {"not loaded, on demand", Mic::DefaultDevice, Model::Downloaded,
       {Phase::Ready, Reason::Ready, "Dictation ready.", std::nullopt, name + " will load on first use.", true, true,
        true, false}},
      {"on demand without recording manager", Mic::NoManager, Model::Downloaded,
       {Phase::Preparing, Reason::PreparingModel, "Loading speech engine...", "PREPARING_MODEL", "Loading " + name,
        false, true, false, false}},
      {"on demand, no input device", Mic::NoDevice, Model::Downloaded,
       {Phase::Failed, Reason::MicrophoneError, "Failed to initialize microphone.", "MICROPHONE_ERROR",
        "No input device found", false, true, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each row keeps managers and settings of one row out of the next.
    WarmupRig rig;
    arrange(rig, c.mic, c.model);
    expect_status(rig.compute(), c.expected);
  }
}

// The status names the missing model, yet the microphone preflight has run as well: the manager's
// device resolution goes from empty to a recorded device. The first check has to precede compute,
// or the change could not be seen.
TEST(StartupWarmup, OnDemandPreflightRecordsTheDefaultDeviceEvenWhenTheModelDecides) {
  WarmupRig rig;
  arrange(rig, Mic::DefaultDevice, Model::NotDownloaded);
  EXPECT_EQ(rig.audio->device_resolution(), std::nullopt);
  EXPECT_EQ(rig.compute().reason, Reason::ModelNotDownloaded);
  EXPECT_EQ(rig.audio->device_resolution(), std::optional<std::string>("default-device"));
  EXPECT_FALSE(rig.audio->is_stream_open()) << "a status check never opens the microphone";
}

TEST(StartupWarmup, TheStoredRecordTravelsWithItsKeysInOrderAndNullsForAbsentTexts) {
  WarmupRig rig;
  rig.add_default_microphone();
  rig.add_audio_manager();
  // The state has to be registered before the refresh that updates it. It starts with a computed
  // status, so its time is 0 and a later stamp must come from the refresh.
  rig.app.manage(std::make_shared<startup::StartupWarmupState>(rig.compute()));
  EXPECT_EQ(rig.app.try_state<startup::StartupWarmupState>()->status().updated_at_ms, 0u);

  startup::refresh_startup_warmup_status(rig.app, "core-logic-initialized");
  auto events = rig.fake->events_named("startup-warmup-changed");
  ASSERT_EQ(events.size(), 1u);
  const shell::Json& payload = events[0].payload;
  std::vector<std::string> keys;
  for (const auto& item : payload.items()) keys.push_back(item.key());
  // The keys are not in alphabetical order, so this holds only while the JSON type keeps insertion
  // order.
  EXPECT_EQ(keys, (std::vector<std::string>{"phase", "reason", "can_record", "microphone_checked", "microphone_ready",
                                            "model_ready", "blocking_reason", "message", "detail", "updated_at_ms"}));
  EXPECT_EQ(payload["phase"], "ready");
  EXPECT_TRUE(payload["blocking_reason"].is_null());
  EXPECT_GT(payload["updated_at_ms"].get<std::uint64_t>(), 0u);
  // Equality includes the time, so the page and the stored record must carry the same stamp.
  EXPECT_EQ(payload, rig.app.try_state<startup::StartupWarmupState>()->status().to_json());

  // A failed emit loses nothing: the record is stored all the same.
  rig.edit([](settings::AppSettings& s) { s.always_on_microphone = true; });
  rig.fake->fail_next_emit("no pages");
  // Always-on is now set and no stream was opened, so the result changes from ready to a
  // microphone error. The changed reason proves that this second record was stored despite the
  // failed emit.
  startup::request_startup_warmup(rig.app, "microphone-mode-changed");
  EXPECT_EQ(rig.app.try_state<startup::StartupWarmupState>()->status().reason, Reason::MicrophoneError);
  EXPECT_EQ(startup::to_json_value(Reason::NoModelSelected), "no_model_selected");
}

// Holds the chosen thread inside its settings read until released, so an
// older refresh can be kept computing while a newer one runs.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  // Empty lets every thread pass. The gate clears it on the first stop, so later reads by the same
  // thread are not held.
  std::optional<std::thread::id> held;
  bool entered = false;
  bool released = false;
};

TEST(StartupWarmup, AnOlderRefreshThatFinishesLastNeitherStoresNorEmits) {
  WarmupRig rig;
  rig.add_default_microphone();
  rig.add_audio_manager();
  rig.edit([](settings::AppSettings& s) { s.always_on_microphone = true; });  // older: stream closed, failed
  auto gate = std::make_shared<Gate>();
  // Copied before read is replaced below, so the gate calls the original read and not itself.
  settings::SettingsAccess inner = rig.settings;
  settings::SettingsAccess gated = inner;
  gated.read = [inner, gate] {
    // The record is taken before the wait. The older refresh thus keeps always-on set, even though
    // the setting is changed while it is held.
    settings::AppSettings copy = inner.read();
    std::unique_lock lock(gate->mutex);
    if (gate->held == std::this_thread::get_id()) {
      gate->held.reset();
      gate->entered = true;
      gate->changed.notify_all();
      // Waiting gives up the mutex, so the newer refresh can pass through this same gate. Holding
      // the mutex here would deadlock the test.
      gate->changed.wait(lock, [&] { return gate->released; });
    }
    return copy;
  };
  // A shell of its own, since the rig's shell already holds the ungated access.
  auto shell2 = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app2(shell2);
  app2.manage(std::make_shared<settings::SettingsAccess>(gated));
  app2.manage<os::AudioHost>(rig.host);
  app2.manage(rig.audio);
  app2.manage(std::make_shared<startup::StartupWarmupState>(startup::StartupWarmupStatus{}));

  std::thread older([&] {
    {
      std::lock_guard lock(gate->mutex);
      gate->held = std::this_thread::get_id();
    }
    startup::refresh_startup_warmup_status(app2, "transcription-blocked");
  });
  {
    std::unique_lock lock(gate->mutex);
    // Makes sure the older refresh has begun and read its settings before the newer one starts;
    // otherwise their order would be left to chance.
    gate->changed.wait(lock, [&] { return gate->entered; });
  }
  rig.edit([](settings::AppSettings& s) { s.always_on_microphone = false; });  // newer: on demand, ready
  startup::refresh_startup_warmup_status(app2, "microphone-mode-changed");
  {
    std::lock_guard lock(gate->mutex);
    gate->released = true;
  }
  gate->changed.notify_all();
  // The older refresh must have finished before the checks, or a late store or emit could go
  // unseen.
  older.join();

  auto state = app2.try_state<startup::StartupWarmupState>();
  // Both refreshes took a number, though just the second one stored and emitted its result.
  EXPECT_EQ(state->generation(), 2u);
  EXPECT_EQ(state->status().phase, Phase::Ready);
  auto events = shell2->events_named("startup-warmup-changed");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload["phase"], "ready");
  EXPECT_EQ(events[0].payload, state->status().to_json());
}

}  // namespace
}  // namespace brindlow::app
