// The start and the cancel of a dictation over the real start-up with fake
// devices: each way a start can fail, what a start changes and what a
// cancel (or a failed start) gives back.
#include "dictation/dictation_start.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "dictation/dictation_app.h"
#include "dictation/dictation_cancel.h"
#include "dictation/signal_input.h"
#include "diagnostics/diagnostics_snapshot.h"
#include "support/wait.h"

namespace brindlow::dictation {
namespace {

// The rows mix upper and lower case on purpose: a match on the raw text would miss "ACCESS DENIED"
// and "Device Not Found". Text that fits neither the permission nor the not-found wording, the
// empty text included, gets MIC_OPEN_FAILED.
TEST(MicrophoneErrorCode, ChosenOnTheLowerCasedText) {
  struct Case {
    const char* text;
    const char* code;
  };
  const Case cases[] = {
      {"Microphone ACCESS DENIED by the system", "MIC_PERMISSION_DENIED"},
      {"no permission", "MIC_PERMISSION_DENIED"},
      {"Device Not Found: USB mic", "MIC_NOT_FOUND"},
      {"The device is no longer available", "MIC_NOT_FOUND"},
      {"ambiguous device name", "MIC_NOT_FOUND"},
      {"No input device", "MIC_NOT_FOUND"},
      {"Failed to start microphone recording", "MIC_OPEN_FAILED"},
      {"", "MIC_OPEN_FAILED"},
  };
  // The streamed text names the failing row, since the loop goes on after a failed EXPECT.
  for (const auto& c : cases) EXPECT_EQ(microphone_error_code(c.text), c.code) << c.text;
}

TEST(DictationStart, TheCloudEngineRecordsWithoutModelChecks) {
  DictationApp rig;
  start_transcription_action(rig.app, "transcribe");
  EXPECT_EQ(rig.stage(), State::Recording);
  EXPECT_TRUE(rig.recorder()->is_recording());
  // The whole list is compared, so an extra, missing or swapped lifecycle event fails here. Each
  // entry is the stage, a colon and the event's detail.
  EXPECT_EQ(rig.lifecycle_details(),
            (std::vector<std::string>{"preparing_microphone:preparing-microphone", "recording:recording-started"}));
  EXPECT_EQ(rig.shortcuts->calls, (std::vector<std::string>{"register"}));
  EXPECT_EQ(rig.tray->calls, (std::vector<std::string>{"recording"}));
  EXPECT_FALSE(rig.system_audio->playing("music"));
  // Each entry is the argument of one mute call: a single true means muted once and not yet given
  // back.
  EXPECT_EQ(rig.system_audio->mute_calls(), (std::vector<bool>{true}));
  EXPECT_TRUE(rig.fake->events_named("transcription-warmup-blocked").empty());
  // The diagnostics snapshot sees the same operation and stage.
  auto diagnostics = rig.app.try_state<diagnostics::CoordinatorDiagnosticsSource>();
  ASSERT_NE(diagnostics, nullptr);
  const diagnostics::CoordinatorDiagnostics seen = diagnostics->coordinator_diagnostics();
  EXPECT_EQ(seen.operation_id, rig.coordinator()->active_operation_id());
  // Without this check the equality above would also hold if both ids were empty.
  EXPECT_TRUE(seen.operation_id.has_value());
  EXPECT_EQ(seen.active_stage, State::Recording);
  // A second start while recording is refused by the coordinator's stage.
  start_transcription_action(rig.app, "transcribe");
  EXPECT_TRUE(rig.logs.contains("Skipping transcription start for 'transcribe': pipeline busy in state Recording"));
}

TEST(DictationStart, AModelThatCannotServeBlocksTheStartBeforeTheMicrophone) {
  struct Case {
    std::string model;
    std::string message;
  };
  // The spaces around the second id are part of the case: the lookup has to ignore them to reach
  // the "not downloaded" message instead of "Model not found".
  const Case cases[] = {
      {"no-such-model", "Failed to prepare dictation. Model not found: no-such-model"},
      {"  parakeet-tdt-0.6b-v3-multilingual ",
       "Download your model to enable dictation. Model 'Parakeet V3' is not downloaded."},
  };
  for (const auto& c : cases) {
    DictationApp rig([&](settings::AppSettings& s) { s.transcription_engine_mode = settings::TranscriptionEngineMode::Local; });
    // Chosen after start-up, which clears a selection it cannot find.
    auto facilities = rig.app.try_state<DictationFacilities>();
    // The stored settings are read, changed and written back whole, so that only the selected
    // model differs from what start-up left.
    auto stored = facilities->read_settings();
    stored.selected_model = c.model;
    facilities->write_settings(stored);
    start_transcription_action(rig.app, "transcribe");
    auto blocked = rig.fake->events_named("transcription-warmup-blocked");
    ASSERT_EQ(blocked.size(), 1u) << c.model;
    // A prefix test: rfind from position 0 gives 0 only when the payload begins with the text. The
    // first 40 characters are "Download your model to enable dictation." in one case and "Failed
    // to prepare dictation. Model not f" in the other, enough to tell the two refusals apart; the
    // model names after them are not compared.
    EXPECT_EQ(blocked[0].payload.get<std::string>().rfind(c.message.substr(0, 40), 0), 0u) << blocked[0].payload;
    EXPECT_EQ(rig.lifecycle_details(), (std::vector<std::string>{"preparing_microphone:preparing-microphone",
                                                                 "completed:direct-start-blocked"}));
    EXPECT_FALSE(rig.recorder()->is_recording());
    // The block comes before the output is touched, so there is no mute or pause that it would
    // have to undo.
    EXPECT_TRUE(rig.system_audio->mute_calls().empty());
    EXPECT_TRUE(rig.system_audio->playing("music"));
    EXPECT_EQ(rig.tray->calls, (std::vector<std::string>{"idle"}));
    // The next press may try again.
    EXPECT_EQ(rig.stage(), State::Completed);
  }
}

TEST(DictationStart, AMicrophoneThatFailsEndsTheOperationAndGivesTheMuteBack) {
  // An always-on microphone is muted before the recorder starts: the failed
  // start must not leave the output silent.
  DictationApp rig([](settings::AppSettings& s) { s.always_on_microphone = true; });
  // The stream is opened first and the recorder then taken by another binding, so what fails in
  // the start below is taking the recorder, not opening the device.
  ASSERT_TRUE(rig.recorder()->start_microphone_stream().is_ok());
  ASSERT_TRUE(rig.recorder()->try_start_recording("other"));  // the recorder is taken
  start_transcription_action(rig.app, "transcribe");

  EXPECT_EQ(rig.stage(), State::Error);
  auto errors = rig.fake->events_named("runtime-error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].payload["code"], "MIC_OPEN_FAILED");
  EXPECT_EQ(errors[0].payload["stage"], "capture");
  // Taking the recorder directly used up no operation number, so the failed start is this rig's
  // operation 1.
  EXPECT_EQ(errors[0].payload["operation_id"], 1);
  EXPECT_EQ(rig.lifecycle_details().back(), "error:microphone-start-failed");
  // The order matters: true and then false shows a mute that was given back, while the unmuted
  // state alone would also fit a start that never muted.
  EXPECT_EQ(rig.system_audio->mute_calls(), (std::vector<bool>{true, false}));
  EXPECT_FALSE(rig.system_audio->muted());
  EXPECT_TRUE(rig.system_audio->playing("music"));  // never paused
  // There is no "register" before it: the start failed before taking the shortcuts, and its
  // clean-up releases them all the same.
  EXPECT_EQ(rig.shortcuts->calls, (std::vector<std::string>{"unregister"}));
  EXPECT_EQ(rig.tray->calls, (std::vector<std::string>{"idle"}));
}

TEST(DictationStart, ADeviceThatCannotOpenIsReportedWithTheRecordersText) {
  DictationApp rig;
  rig.host->edit_device(rig.microphone, [](os::FakeDevice& d) { d.start_fails = true; });
  start_transcription_action(rig.app, "transcribe_with_post_process");
  auto errors = rig.fake->events_named("runtime-error");
  ASSERT_EQ(errors.size(), 1u);
  const std::string message = errors[0].payload["message"].get<std::string>();
  // The expected code is worked out from the reported message itself, which ties the two fields
  // together whatever the recorder's wording is.
  EXPECT_EQ(errors[0].payload["code"], microphone_error_code(message)) << message;
  EXPECT_EQ(message, rig.recorder()->last_audio_error().value_or("Failed to start microphone recording"));
  EXPECT_EQ(rig.stage(), State::Error);
  // Unlike the always-on case above, with its true and false, this start fails before any mute.
  EXPECT_TRUE(rig.system_audio->mute_calls().empty());
}

// The tray and a second launch's --cancel ask on the main thread, and the
// cancel waits for the sound server to unmute: a server that does not
// answer must hold the cancel, not its caller.
TEST(DictationCancel, ACancelInTheBackgroundLeavesItsCallerFreeWhileTheSoundServerHolds) {
  DictationApp rig;
  start_transcription_action(rig.app, "transcribe");
  ASSERT_EQ(rig.stage(), State::Recording);
  ASSERT_TRUE(rig.system_audio->muted());
  // Set before the cancel is asked for, so that its unmute is sure to meet the hold.
  rig.system_audio->hold_unmutes();

  // The call runs on a thread of its own so that a caller that blocks shows up as a timeout below
  // instead of stopping the test.
  auto asked = std::async(std::launch::async, [&] { cancel_current_operation_in_background(rig.app); });
  const bool returned = asked.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  // Read before the release, since the unmute may go through at any moment after it.
  const bool still_muted = rig.system_audio->muted();
  // Released before anything is checked: the future from std::async waits for its thread when
  // destroyed, so a blocked caller would otherwise hang the test at its end.
  rig.system_audio->release_unmutes();
  EXPECT_TRUE(returned) << "the caller waited for the sound server";
  EXPECT_TRUE(still_muted);

  EXPECT_TRUE(testing::wait_for([&] { return !rig.system_audio->muted() && rig.system_audio->playing("music"); }));
  // Checked without a wait: the cancel has to have marked the operation by the time mute and
  // players are back.
  EXPECT_EQ(rig.stage(), State::Cancelled);
  EXPECT_TRUE(testing::wait_for([&] { return rig.runtime->tasks_in_flight() == 0; }));
}

TEST(DictationCancel, ThrowsTheRecordingAwayAndGivesMuteAndMediaBack) {
  DictationApp rig;
  start_transcription_action(rig.app, "transcribe");
  ASSERT_EQ(rig.stage(), State::Recording);
  // Drops the start's "register" and "recording", so the lists compared below hold only what the
  // cancel did.
  rig.shortcuts->calls.clear();
  rig.tray->calls.clear();

  cancel_current_operation(rig.app);
  CoordinatorState state = rig.coordinator()->current_stage();
  EXPECT_EQ(state.stage, State::Cancelled);
  // The state keeps the stage the cancel interrupted, next to the Cancelled stage that replaced
  // it.
  EXPECT_EQ(state.cancelled_at_stage, std::optional<State>(State::Recording));
  EXPECT_FALSE(rig.recorder()->is_recording());
  EXPECT_FALSE(rig.system_audio->muted());
  EXPECT_TRUE(rig.system_audio->playing("music"));
  EXPECT_EQ(rig.system_audio->resume_calls(), (std::vector<std::string>{"music"}));
  // The same order as steps 2 and 3 of the log below: the cancel confirmation is reset, then the
  // shortcuts are released.
  EXPECT_EQ(rig.shortcuts->calls, (std::vector<std::string>{"reset", "unregister"}));
  EXPECT_EQ(rig.tray->calls, (std::vector<std::string>{"idle"}));
  EXPECT_EQ(rig.lifecycle_details().back(), "cancelled:cancel-operation");
  // The full sequence of a cancel while recording without chunks; the flag's holder is found in 7a
  // but is empty, hence the wording of 7b.
  const std::vector<std::string> steps = {
      "[cancel] step 1: start", "[cancel] step 2: reset_cancel_confirmation done",
      "[cancel] step 3: shortcuts unregistered", "[cancel] step 4a: notifying coordinator",
      "[cancel] step 4b: coordinator notified", "[cancel] step 5: cancelling audio recording...",
      "[cancel] step 6: audio recording cancelled", "[cancel] step 7a: found ActiveWorkerCancelFlag, locking...",
      "[cancel] step 7b: no active worker flag (no chunking session)",
      "[cancel] step 8: updating tray + hiding overlay...", "[cancel] step 9: tray + overlay done",
      "[cancel] step 10: maybe_unload_immediately...", "[cancel] step 11: DONE"};
  std::vector<std::string> logged;
  for (const auto& r : rig.logs.records()) {
    // Other modules log in between, so only the cancel's own target is kept before the exact
    // comparison.
    if (r.target == "brindlow_app_lib::actions::cancel") logged.push_back(r.message);
  }
  EXPECT_EQ(logged, steps);

  // A second cancel finds nothing: no event, nothing resumed twice.
  rig.fake->clear_emitted();
  cancel_current_operation(rig.app);
  EXPECT_TRUE(rig.fake->events_named("transcription-lifecycle").empty());
  // The one resume is the first cancel's: clearing the emitted events leaves this list alone.
  EXPECT_EQ(rig.system_audio->resume_calls().size(), 1u);
  // The stop of the cancelled dictation cannot end anything.
  EXPECT_FALSE(rig.coordinator()->transition_active(rig.app, 1, State::Transcribing, "transcribing"));
}

TEST(DictationCancel, ACancelDuringTheStartLeavesNothingRecording) {
  // The cancel comes from the tray while the start still runs: the start
  // finds its operation gone when it would move it to recording.
  class CancellingPrewarm final : public LocalModelServerPrewarm {
   public:
    explicit CancellingPrewarm(shell::AppHandle app) : app_(std::move(app)) {}
    // Cancels from inside the start's own call to the prewarm, which fixes the moment of the
    // cancel without timing or a second thread.
    void start_for_transcription() override { cancel_current_operation(app_); }

   private:
    shell::AppHandle app_;
  };
  // Registered before start-up, which keeps the first registration.
  DictationApp rig(nullptr, [](const shell::AppHandle& app) {
    app.manage<LocalModelServerPrewarm>(std::make_shared<CancellingPrewarm>(app));
  });
  auto stored = rig.app.try_state<DictationFacilities>()->read_settings();
  // The test rests on the start reaching the prewarm: if it did not, no cancel would happen and
  // the stage below would be Recording.
  stored.post_process_enabled = true;
  rig.app.try_state<DictationFacilities>()->write_settings(stored);

  start_transcription_action(rig.app, "transcribe");
  EXPECT_EQ(rig.stage(), State::Cancelled);
  EXPECT_FALSE(rig.recorder()->is_recording());
  EXPECT_FALSE(rig.system_audio->muted());
  EXPECT_TRUE(rig.system_audio->playing("music"));
  // Being last shows that the start sent no "recording-started" after the cancel.
  EXPECT_EQ(rig.lifecycle_details().back(), "cancelled:cancel-operation");
}

TEST(DictationSignals, MapTheTwoSignalsToTheirBindings) {
  EXPECT_EQ(signal_binding(SIGUSR1)->binding_id, "transcribe_with_post_process");
  EXPECT_EQ(signal_binding(SIGUSR1)->signal_name, "SIGUSR1");
  EXPECT_EQ(signal_binding(SIGUSR2)->binding_id, "transcribe");
  // A signal outside the two gives an empty optional, so it stands for no dictation.
  EXPECT_FALSE(signal_binding(SIGTERM).has_value());

  DictationApp rig;
  handle_dictation_signal(rig.app, SIGUSR2);
  // The press may be handled after the call returns, so the stage is waited for; the binding is
  // read only once the recording is on.
  ASSERT_TRUE(testing::wait_for([&] { return rig.stage() == State::Recording; }));
  EXPECT_EQ(rig.coordinator()->active_binding_id(), std::optional<std::string>("transcribe"));
}

}  // namespace
}  // namespace brindlow::dictation
