// The application-context, voice-feedback and diagnostics commands through
// the dispatcher, over the state and managers the setup step registers.

#include <gtest/gtest.h>

#include "common/runtime.h"
#include "app/command_registry.h"
#include "diagnostics/runtime_diagnostics.h"
#include "app/run.h"
#include "app/setup_env.h"
#include "audio/recording.h"
#include "context/app_context.h"
#include "text/vocabulary/voice_profile.h"
#include "shell/fake/fake_shell.h"
#include "support/temp_dir.h"

namespace brindlow::app {
namespace {

using CallJson = nlohmann::json;

// Answers with whatever `value` holds at the moment of the call. The rig keeps a shared pointer to
// it, so a test can change the coordinator's view between two collections.
class FixedCoordinator final : public diagnostics::CoordinatorDiagnosticsSource {
 public:
  diagnostics::CoordinatorDiagnostics coordinator_diagnostics() const override { return value; }
  diagnostics::CoordinatorDiagnostics value;
};

// The product's start-up over fakes, with the front-end commands served.
struct PersonalRig {
  // Declaration order matters from here on: `app` is built from `fake` and `env` from `dir`.
  // Members are destroyed in reverse, so the temporary directory outlives the ones that were given
  // its path.
  testing::TempDir dir;
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  SetupEnvironment env = test_setup_environment(dir.path());
  std::unique_ptr<AsyncRuntime> runtime = std::make_unique<AsyncRuntime>(AsyncRuntime::Options{1, 1});
  // Empty until the constructor body fills it, because its commands need the app as start-up
  // leaves it. It holds a bare pointer to `runtime`, so it is declared after it and destroyed
  // before it.
  std::unique_ptr<command_kit::CommandDispatcher> dispatcher;
  // Stands in for the coordinator's view; registered before start-up, so
  // start-up keeps it.
  std::shared_ptr<FixedCoordinator> coordinator = std::make_shared<FixedCoordinator>();

  PersonalRig() {
    app.manage<diagnostics::CoordinatorDiagnosticsSource>(coordinator);
    // A failed start-up is reported with EXPECT, since gtest's ASSERT macros return from the
    // function and cannot be used in a constructor. The test body therefore still runs.
    auto set_up = setup_app(app, SetupFlags{}, env);
    EXPECT_TRUE(set_up.is_ok()) << set_up.error();
    dispatcher = std::make_unique<command_kit::CommandDispatcher>(app, runtime.get(), registered_commands(env.paths));
    // The handler captures `this`, so the rig must stay where it was built for as long as the
    // handler is installed.
    fake->set_command_handler([this](shell::CommandCall&& call) { return dispatcher->invoke_handler(std::move(call)); });
  }
  // The handler goes first, so that no new call enters the dispatcher while the runtime it uses
  // shuts down; the app is ended last.
  ~PersonalRig() {
    fake->set_command_handler(nullptr);
    runtime->shutdown();
    end_app(*fake);
  }
  // The JSON answer, or "error: " and the message.
  std::string call(const std::string& name, CallJson args = CallJson::object()) {
    // Sent as the window `main`, waiting at most ten seconds. A call that gets no answer yields a
    // text no expected answer equals, so the comparison fails instead of the test hanging.
    auto answer = fake->call_command(name, std::move(args), "main", std::chrono::seconds(10));
    if (!answer) return "<no answer>";
    return answer->ok ? answer->json_text : "error: " + answer->error;
  }
  // For commands expected to succeed: neither "error: ..." nor "<no answer>" is valid JSON, so the
  // parse throws and gtest fails the test.
  CallJson call_json(const std::string& name, CallJson args = CallJson::object()) { return CallJson::parse(call(name, std::move(args))); }
  template <class F>
  void edit_settings(F change) {
    env.settings.update([&](settings::AppSettings& s) { change(s); });
  }
};

TEST(AppContextCommands, CurrentContextOverridesRecentAppsAndTheSwitch) {
  PersonalRig rig;
  const CallJson current = rig.call_json("get_current_app_context");
  // The four keys are the ones read below. A missing name or title is written as null, while
  // `code_language` is left out altogether.
  EXPECT_EQ(current.size(), 4u);
  EXPECT_TRUE(current["process_name"].is_null());
  EXPECT_TRUE(current["window_title"].is_null());
  EXPECT_EQ(current["category"], "unknown");
  EXPECT_FALSE(current.contains("code_language"));
  EXPECT_GT(current["detected_at_ms"].get<std::uint64_t>(), 0u);

  EXPECT_EQ(rig.call("get_recent_apps"), "[]");
  // Names are trimmed and lowercased before they are stored: "  MyEditor.app " becomes
  // "myeditor.app". The next call thus replaces this override, and the list holds one entry, with
  // the later category.
  EXPECT_EQ(rig.call("set_app_context_override", {{"processName", "  MyEditor.app "}, {"category", "chat"}}), "null");
  // A category may also come as an object with one key and a null value, here {"email":null}, and
  // means the same as the plain string.
  EXPECT_EQ(rig.call("set_app_context_override", {{"processName", "myeditor.app"}, {"category", {{"email", nullptr}}}}),
            "null");
  EXPECT_EQ(rig.call("list_app_context_overrides"), R"([{"process_name":"myeditor.app","category":"email"}])");
  const std::string refused = rig.call("set_app_context_override", {{"processName", "x"}, {"category", "Chat"}});
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(refused.rfind("error: ", 0), 0u);
  EXPECT_NE(refused.find("unknown variant `Chat`"), std::string::npos);
  // Removing a name that has no override is not an error; it answers null just as a real removal
  // does.
  EXPECT_EQ(rig.call("remove_app_context_override", {{"processName", "absent"}}), "null");
  EXPECT_EQ(rig.call("remove_app_context_override", {{"processName", "MYEDITOR.APP"}}), "null");
  EXPECT_EQ(rig.call("list_app_context_overrides"), "[]");

  // What a dictation leaves behind shows in the recent apps.
  auto state = rig.app.try_state<context::ActiveAppContextState>();
  state->with([](context::ActiveAppContextSnapshot& snap) {
    context::AppTranscriptionContext context;
    context.process_name = "Terminal";
    context.category = context::AppContextCategory::Code;
    context.detected_at_ms = 12;
    snap.set_last_transcription_context(context);
  });
  EXPECT_EQ(rig.call("get_recent_apps"),
            R"([{"process_name":"Terminal","window_title":null,"category":"code","detected_at_ms":12}])");

  // Read from the store the rig was set up with, which shows that the command changes the shared
  // settings and not a copy.
  EXPECT_TRUE(rig.env.settings.read().app_context_enabled);
  EXPECT_EQ(rig.call("set_app_context_enabled", {{"enabled", false}}), "null");
  EXPECT_FALSE(rig.env.settings.read().app_context_enabled);
  EXPECT_EQ(rig.call("set_app_context_enabled", {{"enabled", "no"}}).rfind("error: ", 0), 0u);
}

TEST(RuntimeDiagnosticsCollection, ReadsTheRegisteredStateAndDerivesTheVerdicts) {
  PersonalRig rig;
  rig.edit_settings([](settings::AppSettings& s) {
    s.adaptive_voice_profile_enabled = true;
    s.selected_language = "fr";
  });
  auto observability = rig.app.try_state<observability::RuntimeObservabilityState>();
  observability::RuntimeErrorEvent error;
  error.code = "PASTE_FAILED";
  error.stage = observability::RuntimeErrorStage::Paste;
  // One error and one profile are pushed, so the sizes of exactly 1 below also show that start-up
  // recorded none of its own.
  observability->push_error(error);
  observability::PipelineProfileEvent profile;
  profile.binding_id = "transcribe";
  observability->push_pipeline_profile(profile);
  observability->set_lifecycle_state(observability::TranscriptionLifecycleState::Pasting);
  diagnostics::RuntimeDiagnostics d = diagnostics::collect_runtime_diagnostics(rig.app);
  EXPECT_EQ(d.lifecycle_state, observability::TranscriptionLifecycleState::Pasting);
  ASSERT_EQ(d.recent_errors.size(), 1u);
  EXPECT_EQ(d.recent_errors[0].code, "PASTE_FAILED");
  ASSERT_EQ(d.recent_pipeline_profiles.size(), 1u);
  // Still the start-up event, although the state is now Pasting: setting the lifecycle state does
  // not record a new event.
  EXPECT_EQ(d.last_lifecycle_event.detail, "startup");
  EXPECT_EQ(d.app_version, PRODUCT_VERSION);
  EXPECT_EQ(d.paste_method, "CtrlV");
  EXPECT_EQ(d.clipboard_handling, "DontModify");
  EXPECT_FALSE(d.loaded_model_id);
  EXPECT_FALSE(d.model_loaded);
  EXPECT_TRUE(d.selected_microphone_available);  // the system default input
  EXPECT_EQ(d.microphone_permission_state, observability::MicrophonePermissionState::Granted);
  EXPECT_EQ(d.input_level_state, observability::AudioInputLevelState::Unknown);
  EXPECT_FALSE(d.adaptive_silence_threshold_ms);
  ASSERT_TRUE(d.current_app_context);
  EXPECT_EQ(d.current_app_context->category, context::AppContextCategory::Unknown);
  EXPECT_FALSE(d.last_transcription_app_context);
  ASSERT_TRUE(d.adaptive_voice_profile);  // on, with the start-up's default profile
  EXPECT_FALSE(d.active_voice_profile_segment);  // no model loaded
  EXPECT_FALSE(d.active_voice_runtime_adjustment);
  EXPECT_FALSE(d.operation_id);
  EXPECT_FALSE(d.partial_result);

  // The coordinator's view; a stage without an operation is not reported.
  rig.coordinator->value.active_stage = observability::TranscriptionLifecycleState::Recording;
  // These two need no operation id: they are reported below, while the active stage set beside
  // them is dropped.
  rig.coordinator->value.partial_result = true;
  rig.coordinator->value.cancelled_at_stage = observability::TranscriptionLifecycleState::Paused;
  rig.app.try_state<context::ActiveAppContextState>()->with([](context::ActiveAppContextSnapshot& snap) {
    snap.set_last_transcription_context(context::AppTranscriptionContext{});
  });
  rig.edit_settings([](settings::AppSettings& s) {
    s.adaptive_voice_profile_enabled = false;
    // A microphone chosen by name but not among the devices is unavailable, and its permission
    // becomes Unknown, where the default input gave Granted.
    s.selected_microphone = "Gone Microphone";
  });
  d = diagnostics::collect_runtime_diagnostics(rig.app);
  EXPECT_FALSE(d.active_stage);
  EXPECT_TRUE(d.partial_result);
  EXPECT_EQ(d.cancelled_at_stage, observability::TranscriptionLifecycleState::Paused);
  // An empty optional never equals a value, so this also proves that a context is present, even
  // one with nothing filled in.
  EXPECT_EQ(d.last_transcription_app_context, context::AppTranscriptionContext{});
  EXPECT_FALSE(d.adaptive_voice_profile);
  EXPECT_FALSE(d.selected_microphone_available);
  EXPECT_EQ(d.microphone_permission_state, observability::MicrophonePermissionState::Unknown);

  // The command answers the same record as compact JSON.
  const CallJson answer = rig.call_json("get_runtime_diagnostics");
  // Counts the keys of the whole record, so adding or removing a field must change this number
  // too.
  EXPECT_EQ(answer.size(), 39u);
  EXPECT_EQ(answer["selected_microphone"], "Gone Microphone");
  EXPECT_TRUE(answer["active_voice_runtime_adjustment"].is_null());
  EXPECT_EQ(rig.call("get_adaptive_runtime_profile"), "null");
}

// A bare handle without `setup_app`, so no state is registered. The collector must still answer,
// with an idle state and a substitute event that carries a real timestamp.
TEST(RuntimeDiagnosticsCollection, WithoutObservabilityTheLifecycleFallsBack) {
  auto fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  const diagnostics::RuntimeDiagnostics d = diagnostics::collect_runtime_diagnostics(app);
  EXPECT_EQ(d.lifecycle_state, observability::TranscriptionLifecycleState::Idle);
  EXPECT_EQ(d.last_lifecycle_event.detail, "observability-uninitialized");
  EXPECT_TRUE(d.last_lifecycle_event.recoverable);
  EXPECT_GT(d.last_lifecycle_event.timestamp_ms, 0u);
  EXPECT_TRUE(d.recent_errors.empty());
  EXPECT_TRUE(d.recent_pipeline_profiles.empty());
  EXPECT_FALSE(d.last_transcription_app_context);
}

TEST(VoiceFeedbackCommands, SubmitListAndSummariseWithTheSnapshotEmbedded) {
  PersonalRig rig;
  // The texts are trimmed, and the tags are normalised and filtered: "Accent" is kept as "accent"
  // and "x" is dropped.
  const CallJson entry = rig.call_json("submit_voice_feedback_command",
                                   {{"input", {{"expected_text", " Hello there "}, {"actual_text", "hello their"},
                                               {"tags", {"Accent", "x"}}}}});
  EXPECT_EQ(entry["expected_text"], "Hello there");
  EXPECT_EQ(entry["tags"], CallJson::array({"accent"}));
  EXPECT_EQ(entry["runtime"]["current_app_context"]["category"], "unknown");
  // A text of blanks counts as empty, so this entry has neither text.
  EXPECT_EQ(rig.call("submit_voice_feedback_command", {{"input", {{"expected_text", ""}, {"actual_text", " "}}}}),
            "error: Voice feedback requires expected_text or actual_text");
  // Refused although `expected_text` is filled in: the `actual_text` key has to be there, even if
  // its text is empty.
  EXPECT_EQ(rig.call("submit_voice_feedback_command", {{"input", {{"expected_text", "a"}}}}).rfind("error: ", 0), 0u);

  const CallJson listed = rig.call_json("list_voice_feedback_command");
  // Just the first submission: the two refused ones left nothing behind.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["id"], entry["id"]);
  // A limit of 0 does not mean an empty list; the one entry still comes back.
  EXPECT_EQ(rig.call_json("list_voice_feedback_command", {{"limit", 0}}).size(), 1u);
  // A null limit is accepted. Each top list holds pairs of name and count, and an entry without a
  // known input level is counted under "unknown".
  EXPECT_EQ(rig.call("summarize_voice_feedback_command", {{"limit", nullptr}}),
            R"({"total_entries":1,"top_languages":[],"top_tags":[["accent",1]],"top_input_levels":[["unknown",1]],"top_issues":[]})");
}

}  // namespace
}  // namespace brindlow::app
