// The folder, maintenance, audio-device, model-status and trigger commands
// through the dispatcher, over the product's start-up on a fake shell, a
// fake audio host and a fake opener.
#include "app/command_registry.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>

#include "dictation/dictation_seams.h"
#include "dictation/transcription_coordinator.h"
#include "common/log.h"
#include "common/runtime.h"
#include "app/setup_env.h"
#include "audio/recording.h"
#include "os/fake/fake_path_opener.h"
#include "os/fake/fake_power_supplies.h"
#include "os/fake/fake_system_audio.h"
#include "os/fake/memory_secret_store.h"
#include "windows/overlay.h"
#include "tray/tray_host.h"
#include "settings/persistence.h"
#include "shell/fake/fake_shell.h"
#include "support/build_paths.h"
#include "support/log_capture.h"
#include "support/noise_only_detector.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/settings_store_rig.h"

namespace brindlow::app {
namespace {

namespace fs = std::filesystem;
using dictation::TranscriptionLifecycleState;
using CallJson = nlohmann::json;

// Stands in for the stop side of a dictation: it notes what it was asked and does nothing more. A
// toggle can therefore answer "stopping" while the operation stays active in its stage, and a test
// that goes on has to finish that operation through the coordinator itself.
class StopRecorder final : public dictation::DictationStop {
 public:
  void stop_transcription_action(const shell::AppHandle&, const std::string& binding_id, bool post_process) override {
    std::lock_guard lock(mutex);
    stops.emplace_back(binding_id, post_process);
  }
  // Hands out a copy made under the lock, so a test can compare the list without holding the
  // mutex.
  std::vector<std::pair<std::string, bool>> taken() {
    std::lock_guard lock(mutex);
    return stops;
  }
  // Guards `stops`, since a stop may be reported from another thread than the one that reads the
  // list.
  std::mutex mutex;
  // Binding id and post-process flag in the order the stops came in.
  std::vector<std::pair<std::string, bool>> stops;
};

// InMemory keeps the settings access that test_setup_environment supplies. File replaces it with a
// SettingsStore in the temporary folder, for tests that read the written JSON from outside or hold
// the secret store's writes.
enum class Store { InMemory, File };

// The product's start-up over fakes, with the front-end commands served.
struct DeviceRig {
  // Declared first and so destroyed last: the paths in `env` and the store file lie inside this
  // folder.
  testing::TempDir dir;
  // Constructed ahead of the shell and the start-up, and destroyed after the runtime and the
  // dispatcher.
  testing::LogCapture logs;
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  // The same object goes into `env`, so devices a test adds, breaks or removes after start-up are
  // what the commands then meet.
  std::shared_ptr<os::FakeAudioHost> host = std::make_shared<os::FakeAudioHost>();
  std::shared_ptr<os::FakePathOpener> opener = std::make_shared<os::FakePathOpener>();
  std::shared_ptr<StopRecorder> stopper = std::make_shared<StopRecorder>();
  // Handed to the settings store with Store::File; the rig makes no use of it with
  // Store::InMemory.
  std::shared_ptr<os::MemorySecretStore> secrets = std::make_shared<os::MemorySecretStore>();
  // Null unless the rig was built with Store::File.
  std::shared_ptr<settings::SettingsStore> store;
  SetupEnvironment env = test_setup_environment(dir.path());
  // The dispatcher gets this as a raw pointer, so the runtime is declared before it and outlives
  // it.
  std::unique_ptr<AsyncRuntime> runtime = std::make_unique<AsyncRuntime>(AsyncRuntime::Options{1, 1});
  std::unique_ptr<command_kit::CommandDispatcher> dispatcher;

  // Puts the fakes into `env` and the app's state, lets `prepare` add or replace state, then runs
  // setup_app and last connects the dispatcher. `prepare` has to come before setup_app: a
  // coordinator with its own routing or a tray host state must already be there when the start-up
  // runs.
  explicit DeviceRig(Store kind = Store::InMemory,
                     const std::function<void(const shell::AppHandle&)>& prepare = nullptr) {
    // Becomes device 0 and the default input, which is why indexes in the tests count from here: a
    // device added next is "1" in the microphone list. Tests that call set_devices replace it.
    host->set_default_input(host->add_device(os::FakeDevice{"Built-in Microphone"}));
    env.audio_host = host;
    env.system_audio = std::make_shared<os::FakeSystemAudio>();
    env.create_detector = testing::noise_only_detector();
    // The folder is created before the store that writes into it. Replacing `env.settings` as well
    // makes settings(), edit_settings() and the commands share this one store, where otherwise a
    // test could edit one copy and the commands read another.
    if (kind == Store::File) {
      auto clock = Clock::real();
      fs::create_directories(env.paths.data_dir);
      store = std::make_shared<settings::SettingsStore>(testing::settings_store_context(env.paths, secrets, clock));
      // Writes the settings back as they were read, so the start-up works on a store that has been
      // written once already.
      store->write_settings(store->get_settings());
      env.settings_store = store;
      env.settings = settings::store_settings_access(store);
    }
    // No main loop turns in these tests, so work posted to the main thread has to run on the spot
    // or a command waiting for it would get no answer.
    fake->set_run_main_tasks_immediately(true);
    app.manage<os::PathOpener>(opener);
    app.manage<dictation::DictationStop>(stopper);
    if (prepare) prepare(app);
    auto set_up = setup_app(app, SetupFlags{}, env);
    // An ASSERT returns from its function and cannot stand in a constructor, so a failed start-up
    // is reported here and the test body still runs.
    EXPECT_TRUE(set_up.is_ok()) << set_up.error();
    dispatcher = std::make_unique<command_kit::CommandDispatcher>(app, runtime.get(), registered_commands(env.paths));
    // Captures `this`, so the rig must stay where it was built and the handler must be gone before
    // the dispatcher is; the destructor clears it first.
    fake->set_command_handler([this](shell::CommandCall&& call) { return dispatcher->invoke_handler(std::move(call)); });
    // Drops what the start-up sent, so that counts such as warmup_events() begin at zero for the
    // test.
    fake->clear_emitted();
  }
  // The order matters: with the handler cleared no new call reaches the dispatcher, and with the
  // runtime shut down no queued command still works on the recorder or coordinator when those are
  // stopped. Ending the app comes last, since both are looked up through it. Either lookup may
  // give null, for example after a failed start-up.
  ~DeviceRig() {
    fake->set_command_handler(nullptr);
    runtime->shutdown();
    if (auto recorder = this->recorder()) recorder->stop_microphone_stream();
    if (auto coordinator = this->coordinator()) coordinator->close();
    end_app(*fake);
  }

  // The JSON answer, or "error: " and the message.
  std::string call(const std::string& name, CallJson args = CallJson::object()) {
    auto answer = fake->call_command(name, std::move(args), "main", std::chrono::seconds(10));
    // The text is no valid JSON and lacks the error prefix, so a command that never replied fails
    // the comparison with a readable message.
    if (!answer) return "<no answer>";
    return answer->ok ? answer->json_text : "error: " + answer->error;
  }
  // Read afresh at each call, so a test sees what the last command stored and not a snapshot.
  settings::AppSettings settings() const { return env.settings.read(); }
  template <class F>
  void edit_settings(F change) {
    // Changes the settings without a command, as another writer would: the recorder is not told
    // and keeps its mode and its stream.
    env.settings.update([&](settings::AppSettings& s) { change(s); });
  }
  std::shared_ptr<audio::AudioRecordingManager> recorder() const {
    return app.try_state<audio::AudioRecordingManager>();
  }
  std::shared_ptr<dictation::TranscriptionCoordinator> coordinator() const {
    // Finds the coordinator the app holds, whether the start-up made it or a test's `prepare` put
    // it there.
    return app.try_state<dictation::TranscriptionCoordinator>();
  }
  // Counts from the end of the constructor, which cleared the start-up's events, or from a later
  // clear_emitted().
  std::size_t warmup_events() const { return fake->events_named("startup-warmup-changed").size(); }
  bool logged(const std::string& fragment) const { return logs.contains(fragment); }
  // An operation of `binding` moved to `stage`, as a dictation would leave it.
  std::uint64_t operation_in(const std::string& binding, TranscriptionLifecycleState stage) {
    // A new operation begins in PreparingMicrophone, so that stage needs no transition.
    auto op = coordinator()->begin_preparing(app, binding);
    EXPECT_TRUE(op.is_ok());
    // Other stages are reached through Recording. For Transcribing the operation goes from
    // PreparingMicrophone to Recording here and on to Transcribing in the next step; for Recording
    // this one transition is enough.
    if (stage != TranscriptionLifecycleState::PreparingMicrophone) {
      EXPECT_TRUE(coordinator()->transition_active(app, *op, TranscriptionLifecycleState::Recording, "test"));
    }
    if (stage != TranscriptionLifecycleState::Recording && stage != TranscriptionLifecycleState::PreparingMicrophone) {
      EXPECT_TRUE(coordinator()->transition_active(app, *op, stage, "test"));
    }
    // The coordinator alone knows this operation: the recorder is not started, so a test that
    // needs sound being captured must call try_start_recording as well.
    return *op;
  }
};

// No JSON answer can start this way, because a JSON string begins with a quotation mark. A command
// that gave no answer does not count as an error here.
bool is_error(const std::string& answer) { return answer.rfind("error: ", 0) == 0; }

// ---------------------------------------------------------------- folders

TEST(FolderCommands, OpenEachFolderThroughTheOpenerAndPrefixItsFailure) {
  DeviceRig rig;
  struct Case {
    const char* command;
    fs::path folder;
    const char* failure;
  };
  // The expected folders come from the rig's own paths; the recordings folder is a child of the
  // data folder, not a path of its own.
  const Case cases[] = {
      {"open_recordings_folder", rig.env.paths.data_dir / "recordings", "Failed to open recordings folder: "},
      {"open_log_dir", rig.env.paths.log_dir, "Failed to open log directory: "},
      {"open_app_data_dir", rig.env.paths.data_dir, "Failed to open app data directory: "},
  };
  for (const auto& c : cases) {
    // Clears the failure the turn before has set, or the first call for the next folder would fail
    // too.
    rig.opener->fail_with(std::nullopt);
    EXPECT_EQ(rig.call(c.command), "null") << c.command;
    EXPECT_EQ(rig.opener->opened().back(), c.folder.string()) << c.command;
    rig.opener->fail_with("no handler for inode/directory");
    EXPECT_EQ(rig.call(c.command), std::string("error: ") + c.failure + "no handler for inode/directory");
  }
  // Three folders with one success and one failure make six: the fake also notes an attempt it
  // then fails, so this shows the failing calls did reach the opener.
  EXPECT_EQ(rig.opener->opened().size(), 6u);
}

// ------------------------------------------------------------ maintenance

TEST(MaintenanceCommands, UpdateCheckAsksTheFrontEndOnlyWhenChecksAreOn) {
  DeviceRig rig;
  // Set outright, so the test does not lean on the default value of the setting.
  rig.edit_settings([](settings::AppSettings& s) { s.update_checks_enabled = false; });
  EXPECT_EQ(rig.call("trigger_update_check"), "null");
  EXPECT_TRUE(rig.fake->events_named("check-for-updates").empty());

  rig.edit_settings([](settings::AppSettings& s) { s.update_checks_enabled = true; });
  EXPECT_EQ(rig.call("trigger_update_check"), "null");
  auto sent = rig.fake->events_named("check-for-updates");
  ASSERT_EQ(sent.size(), 1u);
  // No target means the event is not addressed to a single window, and the null payload that it
  // carries no data.
  EXPECT_FALSE(sent[0].target.has_value());
  EXPECT_TRUE(sent[0].payload.is_null());

  // The emit failure comes back as the bare message, without a prefix such as the folder commands
  // put before theirs.
  rig.fake->fail_next_emit("the window is gone");
  EXPECT_EQ(rig.call("trigger_update_check"), "error: the window is gone");
}

TEST(MaintenanceCommands, CancelRepliesNullWithOrWithoutADictation) {
  DeviceRig rig;
  // With nothing running a cancel still succeeds, so the caller need not check for a dictation
  // first.
  EXPECT_EQ(rig.call("cancel_operation"), "null");
  rig.operation_in("transcribe", TranscriptionLifecycleState::Recording);
  EXPECT_EQ(rig.call("cancel_operation"), "null");
  // The stage stays at Cancelled although the operation is gone: the stage outlives the operation,
  // and a missing operation id does not mean Idle.
  EXPECT_EQ(rig.coordinator()->current_stage().stage, TranscriptionLifecycleState::Cancelled);
  EXPECT_FALSE(rig.coordinator()->active_operation_id());
}

TEST(MaintenanceCommands, TogglePauseFlipsTheRecordingAndItsStage) {
  DeviceRig rig;
  windows::overlay::create_recording_overlay(rig.app);
  // With nothing recording the answer is the unchanged pause state, and no event goes out.
  EXPECT_EQ(rig.call("toggle_pause"), "false");
  EXPECT_TRUE(rig.fake->events_named("recording-paused").empty());

  // The operation lives in the coordinator and the sound in the recorder. Both are set up here,
  // since the toggle is to move the stage and the recorder together; the next test leaves the
  // operation out.
  rig.operation_in("transcribe", TranscriptionLifecycleState::Recording);
  ASSERT_TRUE(rig.recorder()->try_start_recording("transcribe"));
  // The reply is the state after the toggle: true for now paused, false for running again.
  EXPECT_EQ(rig.call("toggle_pause"), "true");
  EXPECT_EQ(rig.coordinator()->current_stage().stage, TranscriptionLifecycleState::Paused);
  EXPECT_TRUE(rig.recorder()->is_paused());
  EXPECT_EQ(rig.call("toggle_pause"), "false");
  EXPECT_EQ(rig.coordinator()->current_stage().stage, TranscriptionLifecycleState::Recording);
  EXPECT_FALSE(rig.recorder()->is_paused());
  auto sent = rig.fake->events_named("recording-paused");
  // Two events for three calls: the toggle made before the recording sent none.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].payload, true);
  EXPECT_EQ(sent[1].payload, false);
  EXPECT_FALSE(rig.logged("set_paused returned false"));
}

TEST(MaintenanceCommands, APauseWithoutAnOperationPausesTheRecorderAlone) {
  DeviceRig rig;
  // A recording without an operation. The recorder pauses and the pause event is sent, but with no
  // operation to move, the stage stays Idle and no lifecycle event follows.
  ASSERT_TRUE(rig.recorder()->try_start_recording("transcribe"));
  EXPECT_EQ(rig.call("toggle_pause"), "true");
  EXPECT_TRUE(rig.recorder()->is_paused());
  EXPECT_EQ(rig.coordinator()->current_stage().stage, TranscriptionLifecycleState::Idle);
  EXPECT_TRUE(rig.fake->events_named("transcription-lifecycle").empty());
  EXPECT_EQ(rig.fake->events_named("recording-paused").size(), 1u);
}

TEST(MaintenanceCommands, SetLogLevelTakesNamesAndNumbersAndRefusesTheRest) {
  DeviceRig rig;
  // The level is a global that outlives the rig, so it is put back at the end. The checks in
  // between are all EXPECTs, which do not return early and so cannot skip that.
  const std::uint8_t kept = logging::FILE_LOG_LEVEL.load();
  struct Accepted {
    CallJson level;
    settings::LogLevel stored;
    // The file filter counts the other way round from the numbers the command accepts: 1 is Trace
    // and gives filter 5, 3 is Info and stays 3, 5 is Error and gives filter 1.
    std::uint8_t filter;
  };
  // The names come in three spellings of case on purpose. Debug has to stay last: the refusals
  // further down expect the stored level Debug and the filter 4 that it leaves behind.
  const Accepted accepted[] = {
      {"INFO", settings::LogLevel::Info, 3},  {3, settings::LogLevel::Info, 3},
      {1, settings::LogLevel::Trace, 5},      {"warn", settings::LogLevel::Warn, 2},
      {5, settings::LogLevel::Error, 1},      {"Debug", settings::LogLevel::Debug, 4},
  };
  for (const auto& a : accepted) {
    EXPECT_EQ(rig.call("set_log_level", {{"level", a.level}}), "null") << a.level;
    EXPECT_EQ(rig.settings().log_level, a.stored) << a.level;
    EXPECT_EQ(logging::FILE_LOG_LEVEL.load(), a.filter) << a.level;
  }
  struct Refused {
    CallJson level;
    const char* reason;
  };
  // The string "3" is taken as a name and not as a number. 0 and 6 lie just outside the range and
  // get the range message, while -1 and 2.5 are refused as the wrong type.
  const Refused refused[] = {
      {"3", "unknown variant `3`"},
      {0, "invalid value: integer `0`, expected 1-5"},
      {6, "invalid value: integer `6`, expected 1-5"},
      {-1, "expected a string or integer representing log level"},
      {2.5, "expected a string or integer representing log level"},
  };
  for (const auto& r : refused) {
    const std::string answer = rig.call("set_log_level", {{"level", r.level}});
    // The refusal comes from reading the arguments, so it names the argument and the command
    // before the reason.
    EXPECT_EQ(answer.rfind("error: invalid args `level` for command `set_log_level`: ", 0), 0u) << answer;
    EXPECT_NE(answer.find(r.reason), std::string::npos) << answer;
    // A refused level changes neither the setting nor the filter, both still those of the last
    // accepted case.
    EXPECT_EQ(rig.settings().log_level, settings::LogLevel::Debug);
    EXPECT_EQ(logging::FILE_LOG_LEVEL.load(), 4);
  }
  logging::FILE_LOG_LEVEL.store(kept);
}

// --------------------------------------------------------- microphone mode

TEST(MicrophoneModeCommands, AChangeOutsideADictationSwitchesTheStreamAndRefreshesTheWarmUp) {
  DeviceRig rig;
  // Outside a dictation the change takes effect at once: the setting is stored, the recorder
  // changes mode and the stream opens before the command answers.
  EXPECT_EQ(rig.call("update_microphone_mode", {{"alwaysOn", true}}), "null");
  EXPECT_TRUE(rig.settings().always_on_microphone);
  EXPECT_EQ(rig.recorder()->mode(), audio::MicrophoneMode::AlwaysOn);
  EXPECT_TRUE(rig.recorder()->is_stream_open());
  EXPECT_EQ(rig.call("get_microphone_mode"), "true");
  EXPECT_EQ(rig.warmup_events(), 1u);
  EXPECT_TRUE(rig.logged("Warmup request by microphone-mode-changed reduced to a status refresh because dictation "
                         "runtime is now fully on-demand"));
  EXPECT_TRUE(rig.logged("[MODE] update_microphone_mode called: always_on=true"));
  EXPECT_TRUE(rig.logged("[MODE] session_active=false stream_open=false"));

  // Leaving always-on closes the stream again. The one mode also sets the two older flags,
  // push_to_talk to true and always_on_microphone to false, so the three settings agree.
  EXPECT_EQ(rig.call("change_recording_mode", {{"mode", "push_to_talk"}}), "null");
  const auto s = rig.settings();
  EXPECT_EQ(s.recording_mode, settings::RecordingMode::PushToTalk);
  EXPECT_TRUE(s.push_to_talk);
  EXPECT_FALSE(s.always_on_microphone);
  EXPECT_EQ(rig.recorder()->mode(), audio::MicrophoneMode::OnDemand);
  EXPECT_FALSE(rig.recorder()->is_stream_open());
  EXPECT_EQ(rig.warmup_events(), 2u);
  EXPECT_TRUE(rig.logged("[MODE] change_recording_mode called: PushToTalk"));
  EXPECT_TRUE(rig.logged("Warmup request by recording-mode-changed"));

  // The reverse way: the flags swap and the stream opens, this time through the recording mode and
  // not the microphone mode.
  EXPECT_EQ(rig.call("change_recording_mode", {{"mode", "always_on"}}), "null");
  EXPECT_TRUE(rig.settings().always_on_microphone);
  EXPECT_FALSE(rig.settings().push_to_talk);
  EXPECT_TRUE(rig.recorder()->is_stream_open());

  // The command takes the snake_case name. The form the log line prints, PushToTalk, is refused
  // and the mode set before stays.
  EXPECT_TRUE(is_error(rig.call("change_recording_mode", {{"mode", "PushToTalk"}})));
  EXPECT_EQ(rig.settings().recording_mode, settings::RecordingMode::AlwaysOn);
}

TEST(MicrophoneModeCommands, DuringADictationOnlyTheSettingChanges) {
  DeviceRig rig;
  // Here the coordinator knows of an operation while the recorder is idle. The setting is stored
  // for later, but the recorder keeps its mode and its stream stays closed; the warm-up status is
  // still refreshed once.
  rig.operation_in("transcribe", TranscriptionLifecycleState::Recording);
  EXPECT_EQ(rig.call("update_microphone_mode", {{"alwaysOn", true}}), "null");
  EXPECT_TRUE(rig.settings().always_on_microphone);
  EXPECT_EQ(rig.recorder()->mode(), audio::MicrophoneMode::OnDemand);
  EXPECT_FALSE(rig.recorder()->is_stream_open());
  EXPECT_EQ(rig.warmup_events(), 1u);
}

TEST(MicrophoneModeCommands, ARecorderRefusalLeavesTheSettingAndMakesNoWarmUpRequest) {
  DeviceRig rig;
  // A recording the coordinator knows nothing of: the recorder itself refuses.
  ASSERT_TRUE(rig.recorder()->try_start_recording("transcribe"));
  // Both commands report the recorder's refusal in the same words. Unlike a dictation known to the
  // coordinator, where the setting is saved and the switch left out, this is an error and nothing
  // may be stored.
  const std::string refusal =
      "error: Failed to update microphone mode: Cannot change microphone mode while a dictation session is active";
  EXPECT_EQ(rig.call("update_microphone_mode", {{"alwaysOn", true}}), refusal);
  EXPECT_EQ(rig.call("change_recording_mode", {{"mode", "always_on"}}), refusal);
  EXPECT_FALSE(rig.settings().always_on_microphone);
  EXPECT_EQ(rig.settings().recording_mode, settings::RecordingMode::Toggle);
  // The warm-up request comes after a successful change, so a refusal sends no event.
  EXPECT_EQ(rig.warmup_events(), 0u);
  EXPECT_FALSE(rig.logged("Warmup request by"));
  EXPECT_TRUE(rig.logged("[MODE] update_mode FAILED: Cannot change microphone mode"));
}

// ---------------------------------------------------------------- devices

TEST(DeviceListCommands, DefaultComesFirstThenTheDevicesInOrder) {
  DeviceRig rig;
  // The second input gets index 1, after the built-in one.
  rig.host->add_device(os::FakeDevice{"USB Headset"});
  os::FakeDevice speakers{"Speakers"};
  speakers.input = false;
  speakers.output = true;
  // An index counts within its own list: the speakers are the third device of the host, yet "0"
  // among the outputs. The flag is_default marks the "default" entry alone, even though the host
  // has a default input and output among the listed devices.
  rig.host->set_default_output(rig.host->add_device(speakers));
  EXPECT_EQ(rig.call("get_available_microphones"),
            R"([{"index":"default","name":"Default","is_default":true},)"
            R"({"index":"0","name":"Built-in Microphone","is_default":false},)"
            R"({"index":"1","name":"USB Headset","is_default":false}])");
  EXPECT_EQ(rig.call("get_available_output_devices"),
            R"([{"index":"default","name":"Default","is_default":true},)"
            R"({"index":"0","name":"Speakers","is_default":false}])");

  // Without any device the "default" entry remains, so the front end has something to show and
  // select.
  rig.host->set_devices({});
  EXPECT_EQ(rig.call("get_available_microphones"), R"([{"index":"default","name":"Default","is_default":true}])");
  EXPECT_EQ(rig.call("get_available_output_devices"), R"([{"index":"default","name":"Default","is_default":true}])");

  // A failed enumeration must be an error and not the short list above, or a dead sound server
  // would look like a machine without devices.
  rig.host->set_enumeration_error("server gone");
  EXPECT_EQ(rig.call("get_available_microphones"), "error: Failed to list audio devices: server gone");
  EXPECT_EQ(rig.call("get_available_output_devices"), "error: Failed to list output devices: server gone");
}

// A sound server slow to answer holds the listing, not the caller: the
// device lists leave the caller's thread, which stands for the main thread.
TEST(DeviceListCommands, ASlowSoundServerHoldsTheListNotTheCaller) {
  for (const char* name : {"get_available_microphones", "get_available_output_devices"}) {
    SCOPED_TRACE(name);
    DeviceRig rig;
    // The rig owns the runtime, so this shared pointer has a deleter that does nothing; with an
    // ordinary one the runtime would be deleted twice.
    rig.app.manage(std::shared_ptr<AsyncRuntime>(rig.runtime.get(), [](AsyncRuntime*) {}));
    std::promise<std::string> answer;
    shell::CommandCall call;
    call.name = name;
    call.payload = CallJson::object();
    call.window_label = "main";
    // The reply may come from a runtime thread, so it is passed through a promise. The error text
    // is passed on too, for the last check to show.
    call.reply = shell::CommandReply([&](shell::CommandAnswer a) { answer.set_value(a.ok ? a.json_text : a.error); });
    rig.host->hold_listings();
    // The call runs on a thread of its own, so that a command which did block its caller would
    // show as a timeout and not hang the test.
    auto sent = std::async(std::launch::async, [&] { return rig.dispatcher->invoke_handler(std::move(call)); });
    const bool returned = sent.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // Released before anything is checked: if the caller was stuck in the listing, `sent.get()`
    // below could not return until the listing goes on.
    rig.host->release_listings();
    EXPECT_TRUE(returned) << "the caller waited for the sound server";
    EXPECT_TRUE(sent.get());
    auto answered = answer.get_future();
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // The beginning of the list is enough here; its full content is checked in the test above.
    EXPECT_EQ(answered.get().rfind(R"([{"index":"default")", 0), 0u);
  }
}

TEST(MicrophoneSelectionCommands, SelectorsResolveByIndexFirstThenByOneName) {
  DeviceRig rig;
  // Device 0 is named "1"; device 1 carries the index "1".
  rig.host->set_devices({os::FakeDevice{"1"}, os::FakeDevice{"Studio"}, os::FakeDevice{"Twin"}, os::FakeDevice{"Twin"}});
  // Both settings follow the same rules, so each command runs through the same steps. Its two
  // successes, a device and then "default", make four over the loop, which is the warm-up count
  // expected afterwards.
  for (const char* command : {"set_selected_microphone", "set_clamshell_microphone"}) {
    const bool clamshell = std::string(command) == "set_clamshell_microphone";
    // Lambdas and not values, since the settings have to be read again after each command.
    auto name_of = [&] { return clamshell ? rig.settings().clamshell_microphone : rig.settings().selected_microphone; };
    auto index_of = [&] {
      return clamshell ? rig.settings().clamshell_microphone_index : rig.settings().selected_microphone_index;
    };
    // "1" is the name of device 0 and the index of device 1. The index wins, and both are stored:
    // the name Studio and the index "1".
    EXPECT_EQ(rig.call(command, {{"deviceName", "1"}}), "null");
    EXPECT_EQ(name_of(), "Studio");
    EXPECT_EQ(index_of(), "1");
    // Two devices share the name, so the selector is refused and no guess is made; their indexes
    // would still tell them apart.
    EXPECT_EQ(rig.call(command, {{"deviceName", "Twin"}}),
              "error: Microphone selector 'Twin' is ambiguous (2 matching devices)");
    EXPECT_EQ(rig.call(command, {{"deviceName", "Gone"}}),
              "error: Microphone selector 'Gone' did not match any available device");
    // Both refusals left the earlier choice in place.
    EXPECT_EQ(name_of(), "Studio");
    // "default" clears name and index together; a leftover index would go on choosing the old
    // device.
    EXPECT_EQ(rig.call(command, {{"deviceName", "default"}}), "null");
    EXPECT_FALSE(name_of());
    EXPECT_FALSE(index_of());
  }
  // Each success refreshed the warm-up once; the refusals did not.
  EXPECT_EQ(rig.warmup_events(), 4u);
  EXPECT_TRUE(rig.logged("Warmup request by selected-microphone-changed"));
  EXPECT_TRUE(rig.logged("Warmup request by clamshell-microphone-changed"));
}

TEST(MicrophoneSelectionCommands, ReadingASelectionTrustsTheIndexAndResolvesAName) {
  DeviceRig rig;
  rig.host->set_devices({os::FakeDevice{"Built-in Microphone"}, os::FakeDevice{"Studio"}});
  EXPECT_EQ(rig.call("get_selected_microphone"), R"("default")");
  // One selection has an index that fits no device next to a name that is gone, the other a name
  // without an index.
  rig.edit_settings([](settings::AppSettings& s) {
    s.selected_microphone = "Unplugged";
    s.selected_microphone_index = "7";
    s.clamshell_microphone = "Studio";
  });
  // A stored index is returned unchecked: "7" comes back although there are two devices.
  EXPECT_EQ(rig.call("get_selected_microphone"), R"("7")");
  // Without an index the name is looked up in the list; Studio is the second device and gives "1".
  EXPECT_EQ(rig.call("get_clamshell_microphone"), R"("1")");
  rig.edit_settings([](settings::AppSettings& s) {
    s.selected_microphone_index.reset();
    s.clamshell_microphone = "Unplugged";
  });
  // A name that no device has falls back to "default" in the answer, without an error.
  EXPECT_EQ(rig.call("get_selected_microphone"), R"("default")");
  EXPECT_EQ(rig.call("get_clamshell_microphone"), R"("default")");
}

TEST(MicrophoneSelectionCommands, ARefusedMicrophoneLeavesThePreviousOneInTheStoreFile) {
  DeviceRig rig(Store::File);
  // A device that is listed and can be resolved, but whose stream cannot be built, so the failure
  // comes after the selector was accepted.
  os::FakeDevice broken{"Broken Interface"};
  broken.build_fails = true;
  rig.host->add_device(broken);
  ASSERT_EQ(rig.call("set_selected_microphone", {{"deviceName", "Built-in Microphone"}}), "null");
  // With the stream held open the new selection has to reopen it at once, and so the broken device
  // fails inside the command and not at the next dictation.
  ASSERT_EQ(rig.call("update_microphone_mode", {{"alwaysOn", true}}), "null");
  ASSERT_TRUE(rig.recorder()->is_stream_open());
  // Both set-up commands above refreshed the warm-up; clearing their events lets the check below
  // expect zero.
  rig.fake->clear_emitted();
  // Another writer's change made meanwhile is kept by the restore.
  rig.edit_settings([](settings::AppSettings& s) { s.selected_language = "fr"; });

  const std::string answer = rig.call("set_selected_microphone", {{"deviceName", "Broken Interface"}});
  EXPECT_EQ(answer.rfind("error: Failed to update selected device: Failed to open recorder: ", 0), 0u) << answer;
  EXPECT_EQ(rig.warmup_events(), 0u);
  // Another program reads the file, so this checks what is on disk and not what the store holds in
  // memory. The name and index must be back at the built-in microphone while the language, changed
  // by the other writer, stays "fr".
  const auto python = testing::run_process(
      {"/usr/bin/python3", "-c",
       "import json,sys; s=json.load(open(sys.argv[1]))['settings']; "
       "print(s['selected_microphone'], s['selected_microphone_index'], s['selected_language'])",
       (rig.env.paths.data_dir / settings::SETTINGS_STORE_FILE).string()});
  ASSERT_EQ(python.exit_code, 0) << python.err;
  EXPECT_EQ(python.out, "Built-in Microphone 0 fr\n");
}

TEST(MicrophoneSelectionCommands, TheResolutionTheReopeningAndTheWarmUpShareOneListing) {
  DeviceRig rig;
  rig.host->add_device(os::FakeDevice{"Studio"});
  // Opens the stream, so that the selection below has one to reopen and the sharing covers that
  // step too.
  ASSERT_EQ(rig.call("start_microphone_level_test"), "null");
  const std::size_t before = rig.host->listings_made();
  EXPECT_EQ(rig.call("set_selected_microphone", {{"deviceName", "Studio"}}), "null");
  ASSERT_TRUE(rig.recorder()->is_stream_open());
  ASSERT_TRUE(rig.host->last_stream());
  EXPECT_EQ(rig.host->last_stream()->device().id, 1u) << "the stream was reopened on the new device";
  EXPECT_EQ(rig.warmup_events(), 1u);
  // Finding the device, reopening the stream and refreshing the warm-up need a listing each; one
  // serves all three because they run within one command.
  EXPECT_EQ(rig.host->listings_made() - before, 1u);
  // The next command lists afresh.
  EXPECT_EQ(rig.call("get_selected_microphone"), R"("1")");
  EXPECT_EQ(rig.host->listings_made() - before, 1u) << "a stored index is answered without a listing";
  EXPECT_EQ(rig.call("get_available_microphones").find("Studio") != std::string::npos, true);
  // The count goes from one to two, so the shared listing ended with its command and a device
  // plugged in later will be seen.
  EXPECT_EQ(rig.host->listings_made() - before, 2u);
}

TEST(MicrophoneSelectionCommands, AChangeWaitingOnTheKeyringLeavesTheCallerAndLandsInCallOrder) {
  DeviceRig rig(Store::File);
  // The runtime the application registers: the setters leave the caller's
  // thread, which stands for the main thread here.
  rig.app.manage(std::shared_ptr<AsyncRuntime>(rig.runtime.get(), [](AsyncRuntime*) {}));
  rig.host->add_device(os::FakeDevice{"Studio"});
  rig.host->add_device(os::FakeDevice{"Headset"});
  // The replies may arrive on a runtime thread while the test reads the list, hence the mutex and
  // the condition variable.
  std::mutex mutex;
  std::condition_variable answered;
  std::vector<std::string> answers;
  // Hands one selection to the dispatcher and returns without waiting for its reply; the result
  // tells whether the command was taken.
  auto send = [&](const std::string& device) {
    shell::CommandCall call;
    call.name = "set_selected_microphone";
    call.payload = CallJson{{"deviceName", device}};
    call.window_label = "main";
    // The device name is captured by copy, since the reply can come long after `send` has
    // returned. The list, the mutex and the condition variable are captured by reference and live
    // until the test ends.
    call.reply = shell::CommandReply([&, device](shell::CommandAnswer a) {
      std::lock_guard lock(mutex);
      answers.push_back(device + (a.ok ? "" : ": " + a.error));
      answered.notify_all();
    });
    return rig.dispatcher->invoke_handler(std::move(call));
  };
  using Op = os::MemorySecretStore::Op;
  // Writes to the secret store now stop until released, which keeps the first change in the middle
  // of its work.
  rig.secrets->hold(Op::Write);
  ASSERT_TRUE(send("Studio"));
  // Waits until the first change is really held, so that the second is sent while the first is
  // unfinished and the order is put to the test.
  ASSERT_TRUE(rig.secrets->wait_for_held_calls(Op::Write, 1, std::chrono::seconds(20)))
      << "the change never reached the keyring";
  ASSERT_TRUE(send("Headset"));
  {
    // Locked in a block of its own, because the replies need this mutex once the writes are
    // released.
    std::lock_guard lock(mutex);
    EXPECT_TRUE(answers.empty()) << "the caller waited for the keyring";
  }
  rig.secrets->release(Op::Write);
  std::unique_lock lock(mutex);
  // The wait gives up the mutex, so both replies can be added; afterwards it is held again for the
  // comparison.
  ASSERT_TRUE(answered.wait_for(lock, std::chrono::seconds(20), [&] { return answers.size() == 2; }));
  EXPECT_EQ(answers, (std::vector<std::string>{"Studio", "Headset"}));
  EXPECT_EQ(rig.settings().selected_microphone, std::optional<std::string>("Headset")) << "the later change stands";
}

TEST(OutputDeviceCommands, TheSelectorIsStoredAsGivenOnceADeviceHasIt) {
  DeviceRig rig;
  os::FakeDevice speakers{"Speakers"};
  speakers.input = false;
  speakers.output = true;
  rig.host->add_device(speakers);
  EXPECT_EQ(rig.call("get_selected_output_device"), R"("default")");
  // The selector is stored as it was sent, the name here and the text "0" below. This differs from
  // the microphone commands, which resolve it to a name and an index.
  EXPECT_EQ(rig.call("set_selected_output_device", {{"deviceName", "Speakers"}}), "null");
  EXPECT_EQ(rig.call("get_selected_output_device"), R"("Speakers")");
  EXPECT_EQ(rig.call("set_selected_output_device", {{"deviceName", "0"}}), "null");
  EXPECT_EQ(rig.settings().selected_output_device, "0");
  // The device exists on the host but has no output, so it is not found, and the earlier choice
  // stays.
  EXPECT_EQ(rig.call("set_selected_output_device", {{"deviceName", "Built-in Microphone"}}),
            "error: Output device 'Built-in Microphone' not found");
  EXPECT_EQ(rig.settings().selected_output_device, "0");
  // The next two calls show the difference: a name needs the list and fails with it, while
  // "default" is accepted with the sound server still failing.
  rig.host->set_enumeration_error("server gone");
  EXPECT_EQ(rig.call("set_selected_output_device", {{"deviceName", "Speakers"}}),
            "error: Failed to list output devices: server gone");
  // "default" needs no device list.
  EXPECT_EQ(rig.call("set_selected_output_device", {{"deviceName", "default"}}), "null");
  EXPECT_FALSE(rig.settings().selected_output_device);
  // None of the output changes asks for a warm-up refresh, which concerns the microphone.
  EXPECT_EQ(rig.warmup_events(), 0u);
}

// --------------------------------------------------------------- recorder

TEST(RecorderCommands, LevelTestOpensAndClosesTheStreamUnlessItIsAlwaysOn) {
  DeviceRig rig;
  EXPECT_EQ(rig.call("is_recording"), "false");
  // In on-demand mode the test itself opens the stream and closes it again at the end.
  EXPECT_EQ(rig.call("start_microphone_level_test"), "null");
  EXPECT_TRUE(rig.recorder()->is_stream_open());
  EXPECT_EQ(rig.call("stop_microphone_level_test"), "null");
  EXPECT_FALSE(rig.recorder()->is_stream_open());

  // With the microphone on all the time the stream was open before the level test, so stopping the
  // test must leave it open.
  ASSERT_EQ(rig.call("update_microphone_mode", {{"alwaysOn", true}}), "null");
  EXPECT_EQ(rig.call("start_microphone_level_test"), "null");
  EXPECT_EQ(rig.call("stop_microphone_level_test"), "null");
  EXPECT_TRUE(rig.recorder()->is_stream_open());

  ASSERT_TRUE(rig.recorder()->try_start_recording("transcribe"));
  EXPECT_EQ(rig.call("is_recording"), "true");
  EXPECT_EQ(rig.call("start_microphone_level_test"), "error: Cannot test microphone while recording is active");
  // The setting is switched off behind the recorder's back, so it no longer keeps the stream open.
  // What must protect the recording when the test is stopped is the recording itself.
  rig.edit_settings([](settings::AppSettings& s) { s.always_on_microphone = false; });
  EXPECT_EQ(rig.call("stop_microphone_level_test"), "null");
  EXPECT_TRUE(rig.recorder()->is_recording());
}

TEST(RecorderCommands, ALevelTestThatCannotOpenTheMicrophoneSaysWhy) {
  DeviceRig rig;
  // This device can be built but fails on starting, a later point than `build_fails`; the
  // command's own prefix and the recorder's both stand before the cause.
  rig.host->edit_device(0, [](os::FakeDevice& d) { d.start_fails = true; });
  const std::string answer = rig.call("start_microphone_level_test");
  EXPECT_EQ(answer.rfind("error: Failed to start microphone test: Failed to open recorder: ", 0), 0u) << answer;
}

TEST(RecorderCommands, TheProbeUsesARecorderOfItsOwn) {
  DeviceRig rig;
  // Taken first, so the check counts what the probe builds and not what may have been built
  // before.
  const std::size_t built = rig.host->streams_built();
  EXPECT_EQ(rig.call("probe_microphone_access"), "true");
  EXPECT_EQ(rig.host->streams_built(), built + 1);
  // The probe lets go of its stream, and the application's recorder has not opened one: asking for
  // access leaves nothing running.
  EXPECT_TRUE(rig.host->last_stream()->dropped());
  EXPECT_FALSE(rig.recorder()->is_stream_open());

  // With no input device the probe answers false and logs the reason. It is not an error, since
  // the question itself was answered.
  rig.host->set_default_input(std::nullopt);
  EXPECT_EQ(rig.call("probe_microphone_access"), "false");
  EXPECT_TRUE(rig.logged("[mic-probe] Failed to open input device: No input device found"));
}

TEST(RecorderCommands, CustomSoundsArePresentWhenAnythingIsAtTheirPath) {
  DeviceRig rig;
  EXPECT_EQ(rig.call("check_custom_sounds"), R"({"start":false,"stop":false})");
  // A folder and not a sound file: the command asks whether the path exists and looks no further,
  // so a true here does not promise a playable sound.
  fs::create_directories(rig.env.paths.data_dir / "custom_stop.wav");
  EXPECT_EQ(rig.call("check_custom_sounds"), R"({"start":false,"stop":true})");
}

TEST(RecorderCommands, TheTestSoundPlaysOnTheOutputAsynchronously) {
  DeviceRig rig;
  os::FakeDevice speakers{"Speakers"};
  speakers.input = false;
  speakers.output = true;
  rig.host->set_default_output(rig.host->add_device(speakers));
  // The user's own start sound, so the test needs no built resource folder.
  fs::copy_file(fs::path(BRINDLOW_BINARY_DIR) / "resources" / "pop_start.wav",
                rig.env.paths.data_dir / "custom_start.wav");
  // The Custom theme makes the player take custom_start.wav from the data folder, the file copied
  // above.
  rig.edit_settings([](settings::AppSettings& s) { s.sound_theme = settings::SoundTheme::Custom; });
  // An unknown sound type is logged and answered with null, and no output is opened for it.
  EXPECT_EQ(rig.call("play_test_sound", {{"soundType", "bell"}}), "null");
  EXPECT_TRUE(rig.logged("Unknown sound type: bell"));
  EXPECT_FALSE(rig.host->last_output());
  EXPECT_EQ(rig.call("play_test_sound", {{"soundType", "start"}}), "null");
  ASSERT_TRUE(rig.host->last_output());
  // Checked right after the answer with no wait between, so samples must have reached the output
  // by the time the command replies.
  EXPECT_GT(rig.host->last_output()->samples_played(), 0u);
}

// Two outputs of one name: the index the front end sent picks the second,
// and the feedback sound plays there, not on the first of that name.
TEST(RecorderCommands, TheTestSoundPlaysOnTheOutputTheSelectionNamed) {
  DeviceRig rig;
  os::FakeDevice twin{"Twin"};
  twin.input = false;
  twin.output = true;
  // The two differ in host id alone; in the output list they stand at "0" and "1".
  const std::uint32_t first = rig.host->add_device(twin);
  const std::uint32_t second = rig.host->add_device(twin);
  rig.host->set_default_output(first);
  fs::copy_file(fs::path(BRINDLOW_BINARY_DIR) / "resources" / "pop_start.wav",
                rig.env.paths.data_dir / "custom_start.wav");
  rig.edit_settings([](settings::AppSettings& s) { s.sound_theme = settings::SoundTheme::Custom; });
  // Each selector with the device it must reach. The name Twin takes the first match, where the
  // microphone commands refuse a shared name, and "default" goes to the host's default output,
  // which is the first one too.
  struct Case {
    const char* selector;
    std::uint32_t device;
  } cases[] = {{"1", second}, {"0", first}, {"Twin", first}, {"default", first}};
  // The loop goes through the real path, selecting and then playing, so it shows that the stored
  // selector is resolved again when the sound is played.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector);
    ASSERT_EQ(rig.call("set_selected_output_device", {{"deviceName", c.selector}}), "null");
    EXPECT_EQ(rig.call("play_test_sound", {{"soundType", "start"}}), "null");
    ASSERT_TRUE(rig.host->last_output());
    EXPECT_EQ(rig.host->last_output()->device().id, c.device);
  }
}

TEST(RecorderCommands, TheFileChooserAnswersThePathOrNullAndItsFailure) {
  DeviceRig rig;
  // Before a choice is set the fake has no chooser, which comes back as an error and not as null.
  EXPECT_EQ(rig.call("choose_audio_file", {{"title", "Choose a recording"}, {"filterName", "WAV recordings"}}),
            "error: this shell has no file chooser");
  rig.fake->set_file_choice(std::optional<std::string>("/home/u/talk one.wav"));
  EXPECT_EQ(rig.call("choose_audio_file", {{"title", "Choose a recording"}, {"filterName", "WAV recordings"}}),
            R"("/home/u/talk one.wav")");
  // An empty choice stands for a chooser closed without a file: the answer is null, different from
  // the failure above.
  rig.fake->set_file_choice(std::optional<std::string>());
  EXPECT_EQ(rig.call("choose_audio_file", {{"title", "Choose a recording"}, {"filterName", "WAV recordings"}}), "null");
  // All three calls reached the shell, the failed one included, with the title and filter name as
  // given. The patterns are the command's own, in both cases because matching may tell them apart.
  const auto asked = rig.fake->file_choices_asked();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].title, "Choose a recording");
  EXPECT_EQ(asked[0].filter_name, "WAV recordings");
  EXPECT_EQ(asked[0].patterns, (std::vector<std::string>{"*.wav", "*.WAV"}));
}

TEST(RecorderCommands, IsLaptopAsksThePowerSupplies) {
  auto supplies = std::make_shared<os::FakePowerSupplies>();
  // The fake goes in before the start-up, and the test keeps a pointer to the same object, so the
  // changes below reach the command without a new rig.
  DeviceRig rig(Store::InMemory, [&](const shell::AppHandle& app) { app.manage<os::PowerSupplies>(supplies); });
  EXPECT_EQ(rig.call("is_laptop"), "false");
  supplies->battery = true;
  EXPECT_EQ(rig.call("is_laptop"), "true");
  // The error wins although `battery` is still true, and its text is passed on without a prefix.
  supplies->error = "Failed to read /sys/class/power_supply: Permission denied";
  EXPECT_EQ(rig.call("is_laptop"), "error: Failed to read /sys/class/power_supply: Permission denied");
}

// Whether closing the main window quits, as the page asks it and hears of
// it: the icon's setting and a status-bar host both change the answer, and
// each change is told once.
TEST(ApplicationCommands, CloseQuitsFollowsTheIconSettingAndTheStatusBarHost) {
  // Kept by the test and shared with the app, so the status-bar host can vanish later with no
  // command involved.
  auto host = std::make_shared<tray::TrayHostState>();
  host->present = true;
  DeviceRig rig(Store::InMemory, [&](const shell::AppHandle& app) { app.manage(host); });
  // Gathers the payloads in the order they were sent, so a test sees the number of notices as well
  // as their values.
  const auto told = [&] {
    std::vector<bool> payloads;
    for (const auto& event : rig.fake->events_named(tray::CLOSE_QUITS_CHANGED_EVENT)) {
      payloads.push_back(event.payload.get<bool>());
    }
    return payloads;
  };
  EXPECT_EQ(rig.call("get_main_window_close_quits"), "false");

  EXPECT_EQ(rig.call("change_show_tray_icon_setting", {{"enabled", false}}), "null");
  EXPECT_EQ(rig.call("get_main_window_close_quits"), "true");
  // Setting the same value again changes nothing and must send no second notice; `told()` still
  // holds a single true.
  EXPECT_EQ(rig.call("change_show_tray_icon_setting", {{"enabled", false}}), "null");
  EXPECT_EQ(told(), std::vector<bool>{true});
  EXPECT_EQ(rig.call("change_show_tray_icon_setting", {{"enabled", true}}), "null");
  EXPECT_EQ(rig.call("get_main_window_close_quits"), "false");
  EXPECT_EQ(told(), (std::vector<bool>{true, false}));

  // The icon's setting is on at this point, so the missing host alone turns the answer to true.
  host->present = false;
  EXPECT_EQ(rig.call("get_main_window_close_quits"), "true") << "an icon no host draws is not shown";
}

// ------------------------------------------------------------ model status

TEST(ModelStatusCommands, TimeoutStatusAndUnload) {
  // Uses the file store, since the timeout is also checked in the written file below.
  DeviceRig rig(Store::File);
  EXPECT_EQ(rig.call("set_model_unload_timeout", {{"timeout", "sec5"}}), "null");
  EXPECT_EQ(rig.settings().model_unload_timeout, settings::ModelUnloadTimeout::Sec5);
  // A spelling that is no known value is refused while the arguments are read, so the stored
  // timeout stays sec5, as the file then shows.
  const std::string refused = rig.call("set_model_unload_timeout", {{"timeout", "min_5"}});
  EXPECT_EQ(refused.rfind("error: invalid args `timeout` for command `set_model_unload_timeout`: ", 0), 0u) << refused;
  const auto python = testing::run_process(
      {"/usr/bin/python3", "-c", "import json,sys; print(json.load(open(sys.argv[1]))['settings']['model_unload_timeout'])",
       (rig.env.paths.data_dir / settings::SETTINGS_STORE_FILE).string()});
  EXPECT_EQ(python.out, "sec5\n") << python.err;

  EXPECT_EQ(rig.call("get_model_load_status"), R"({"is_loaded":false,"current_model":null})");
  // Unloading with no model loaded succeeds and leaves the status as it was.
  EXPECT_EQ(rig.call("unload_model_manually"), "null");
  EXPECT_EQ(rig.call("get_model_load_status"), R"({"is_loaded":false,"current_model":null})");
}

// ---------------------------------------------------------------- triggers

TEST(TriggerCommands, TriggerQueuesAUiPressForTheTrimmedBinding) {
  // Declared before the rig and so destroyed after it: the routing below writes to the list from
  // the coordinator, which the rig takes down.
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> starts;
  // Replaces the actions behind the coordinator, so a press that gets through is noted and no
  // recording starts.
  dictation::CoordinatorRouting routing;
  routing.start = [&](const shell::AppHandle&, const std::string& binding, const std::string& shortcut) {
    std::lock_guard lock(mutex);
    starts.emplace_back(binding, shortcut);
  };
  routing.stop = [](const shell::AppHandle&, const std::string&, const std::string&) {};
  // The coordinator with this routing must be managed before the start-up, which is what `prepare`
  // is for.
  DeviceRig rig(Store::InMemory, [&](const shell::AppHandle& app) {
    app.manage(dictation::TranscriptionCoordinator::create(app, Clock::real(), routing));
  });
  // The blanks and the tab around the id are cut off, so the start further down sees plain
  // "transcribe".
  EXPECT_EQ(rig.call("trigger_transcription_binding", {{"bindingId", "  transcribe \t"}}), "null");
  // An id of nothing but white space is empty after trimming and is refused; the toggle refuses an
  // empty one in the same words.
  EXPECT_EQ(rig.call("trigger_transcription_binding", {{"bindingId", " \n "}}), "error: Missing binding id");
  EXPECT_EQ(rig.call("toggle_transcription_binding", {{"bindingId", ""}}), "error: Missing binding id");
  rig.coordinator()->close();
  auto wait_until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < wait_until) {
    // The lock is taken anew on each turn, which lets the start callback in between two checks.
    std::lock_guard lock(mutex);
    if (!starts.empty()) break;
  }
  std::lock_guard lock(mutex);
  // One start for one accepted trigger; the refused calls queued nothing. "UI" stands where a
  // shortcut's text would be.
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], std::make_pair(std::string("transcribe"), std::string("UI")));
}

TEST(TriggerCommands, ToggleStartsFromAStartableStageAndStopsOnlyItsOwnBinding) {
  DeviceRig rig;
  // The start runs inside the command: on the fake microphone it records.
  EXPECT_EQ(rig.call("toggle_transcription_binding", {{"bindingId", " transcribe "}}), R"("starting")");
  ASSERT_EQ(rig.coordinator()->current_stage().stage, TranscriptionLifecycleState::Recording);
  EXPECT_EQ(rig.coordinator()->active_binding_id(), "transcribe");
  EXPECT_TRUE(rig.recorder()->is_recording());
  // Another binding may not stop a running dictation. The refusal names the stage, and the
  // recording goes on.
  EXPECT_EQ(rig.call("toggle_transcription_binding", {{"bindingId", "agent_key"}}),
            R"(error: Pipeline busy in state Recording)");
  EXPECT_EQ(rig.call("toggle_transcription_binding", {{"bindingId", "transcribe"}}), R"("stopping")");
  // The recorder of stops ends nothing, so the operation is failed by hand here and the recording
  // cancelled after it; otherwise the next operation could not begin.
  rig.coordinator()->fail_operation(rig.app, *rig.coordinator()->active_operation_id(), "test");
  rig.recorder()->cancel_recording();

  // The post-processing binding stops with its own flag, as its shortcut does.
  rig.operation_in("transcribe_with_post_process", TranscriptionLifecycleState::Transcribing);
  EXPECT_EQ(rig.call("toggle_transcription_binding", {{"bindingId", "transcribe"}}),
            R"(error: Pipeline busy in state Transcribing)");
  // The binding's own toggle is passed on as a stop while it is transcribing as well, not just
  // while it records.
  EXPECT_EQ(rig.call("toggle_transcription_binding", {{"bindingId", "transcribe_with_post_process"}}),
            R"("stopping")");
  // The flag follows the binding: false for the plain one, true for the one with post-processing.
  // The two busy refusals left no entry.
  EXPECT_EQ(rig.stopper->taken(), (std::vector<std::pair<std::string, bool>>{
                                      {"transcribe", false}, {"transcribe_with_post_process", true}}));

  // A completed operation of another binding does not stand in the way.
  rig.coordinator()->complete_operation(rig.app, *rig.coordinator()->active_operation_id(), "pasted");
  ASSERT_EQ(rig.coordinator()->current_stage().stage, TranscriptionLifecycleState::Completed);
  // Completed counts as a stage to start from, so the next binding takes over without a reset.
  EXPECT_EQ(rig.call("toggle_transcription_binding", {{"bindingId", "transcribe"}}), R"("starting")");
  EXPECT_EQ(rig.coordinator()->active_binding_id(), "transcribe");
  rig.recorder()->cancel_recording();
}

// An id that names no binding would start a recording that no shortcut of
// the person's stops: it is refused with the ids there are, and nothing
// starts.
TEST(TriggerCommands, ToggleRefusesAnIdThatNamesNoBindingAndListsTheBindings) {
  DeviceRig rig;
  const std::string answer = rig.call("toggle_transcription_binding", {{"bindingId", "transcribe_now"}});
  EXPECT_EQ(answer.rfind("error: No binding has the id 'transcribe_now'. The bindings are: ", 0), 0u) << answer;
  // Looks for the ids one by one and not for a fixed text, so the test still holds when bindings
  // are added.
  for (const auto& [id, binding] : rig.settings().bindings) EXPECT_NE(answer.find(id), std::string::npos) << id;
  EXPECT_FALSE(rig.recorder()->is_recording());
  EXPECT_TRUE(dictation::is_startable(rig.coordinator()->current_stage().stage));
  // The refusal left nothing behind that would block a valid id straight afterwards.
  EXPECT_EQ(rig.call("toggle_transcription_binding", {{"bindingId", "transcribe"}}), R"("starting")");
  rig.recorder()->cancel_recording();
}

TEST(TriggerCommands, WithoutACoordinatorTheTriggerOnlyWarnsAndTheToggleRefuses) {
  testing::LogCapture logs;
  // No rig and no setup_app here: the app starts with no state managed, so the coordinator is
  // missing. AppPaths{} leaves the paths empty, which the folder commands at the end rely on.
  auto fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  AsyncRuntime runtime(AsyncRuntime::Options{1, 1});
  command_kit::CommandDispatcher dispatcher(app, &runtime, registered_commands(AppPaths{}));
  fake->set_command_handler([&](shell::CommandCall&& call) { return dispatcher.invoke_handler(std::move(call)); });
  // The trigger still answers null without a coordinator, so the warning in the log is the one
  // sign that nothing was queued.
  auto answer = fake->call_command("trigger_transcription_binding", CallJson{{"bindingId", "transcribe"}});
  ASSERT_TRUE(answer && answer->ok);
  EXPECT_EQ(answer->json_text, "null");
  bool warned = false;
  // Goes through the records and not just the text, because target and level are part of what is
  // checked.
  for (const auto& r : logs.records()) {
    warned |= r.target == "brindlow_app_lib::platform::signal_handle" && r.level == logging::Level::Warn &&
              r.message == "TranscriptionCoordinator not initialized";
  }
  EXPECT_TRUE(warned);
  // The toggle has to answer "starting" or "stopping", and without a coordinator it can say
  // neither, so the same lack is an error here.
  answer = fake->call_command("toggle_transcription_binding", CallJson{{"bindingId", "transcribe"}});
  ASSERT_TRUE(answer && !answer->ok);
  EXPECT_EQ(answer->error, "Transcription coordinator not initialized");
  // The folder commands without a home folder name the folder they lack.
  auto opener = std::make_shared<os::FakePathOpener>();
  app.manage<os::PathOpener>(opener);
  answer = fake->call_command("open_recordings_folder", CallJson::object());
  ASSERT_TRUE(answer && !answer->ok);
  EXPECT_EQ(answer->error, "Failed to get app data directory: no home folder is known");
  answer = fake->call_command("open_log_dir", CallJson::object());
  ASSERT_TRUE(answer && !answer->ok);
  EXPECT_EQ(answer->error, "Failed to get log directory: no home folder is known");
  // Both commands fail before the opener is asked, so no empty path is handed to it.
  EXPECT_TRUE(opener->opened().empty());
  // The same order as in the rig's destructor: the handler refers to the local dispatcher and goes
  // first, then the runtime stops.
  fake->set_command_handler(nullptr);
  runtime.shutdown();
}

}  // namespace
}  // namespace brindlow::app
