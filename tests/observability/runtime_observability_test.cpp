/*
 * Checks what the emit functions send to the shell and what they leave behind in
 * RuntimeObservabilityState. They are given an app handle and reach the state and the
 * active-operation source through what is managed on it, so each test registers what it needs
 * before emitting. An error tied to an operation produces two events, a lifecycle change to Error
 * and then the error itself; one without an operation produces only the second. Further tests
 * cover the bounded histories, time conversion, enumeration names, payload key order and reading a
 * stage from JSON.
 */
#include "observability/runtime_observability.h"

#include <gtest/gtest.h>

#include <atomic>

#include "observability/json_key_order.h"
#include "observability/pipeline_profiler.h"
#include "shell/fake/fake_shell.h"
#include "support/fake_clock.h"

namespace brindlow::observability {
namespace {

using shell::fake::FakeShell;

// Plays the source that runtime errors ask for an operation id when their caller gives none. An
// empty "active" means that no operation is running.
class StubCoordinator : public ActiveOperationSource {
 public:
  std::optional<std::uint64_t> active_operation_id() const override { return active; }
  std::optional<std::uint64_t> active;
};

// Gives each test a fresh shell, clock and state, with the state already managed on the app
// handle. Emissions can then be checked twice: as events in shell_ and as records in state_. No
// ActiveOperationSource is registered, so tests that need one add it themselves.
class Observability : public ::testing::Test {
 protected:
  Observability() : shell_(std::make_shared<FakeShell>()), app_(shell_) {
    clock_ = std::make_shared<brindlow::testing::FakeClock>();
    state_ = std::make_shared<RuntimeObservabilityState>(clock_);
    app_.manage(state_);
  }

  // Dumps the payloads to text so that comparisons also cover key order and compact spacing, which
  // a field-by-field check would miss.
  std::vector<std::string> emitted_texts() const {
    std::vector<std::string> out;
    for (const auto& e : shell_->emitted()) out.push_back(e.name + " " + e.payload.dump());
    return out;
  }
  std::uint64_t now_ms() const { return unix_millis(clock_->system_now()); }

  // Members are initialised in declaration order, so shell_ has to stay above app_, which is built
  // from it.
  std::shared_ptr<FakeShell> shell_;
  shell::AppHandle app_;
  std::shared_ptr<brindlow::testing::FakeClock> clock_;
  std::shared_ptr<RuntimeObservabilityState> state_;
};

TEST_F(Observability, LifecycleChangeIsRecordedAndEmittedAsCompactJson) {
  EXPECT_EQ(state_->lifecycle_state(), TranscriptionLifecycleState::Idle);
  // A new state already holds a "startup" event stamped with its construction time, so a reader
  // finds a valid event before anything was emitted.
  LifecycleStateEvent initial = state_->last_lifecycle_event();
  EXPECT_EQ(initial, (LifecycleStateEvent{TranscriptionLifecycleState::Idle, std::nullopt, std::nullopt, "startup",
                                          true, now_ms()}));

  clock_->advance(std::chrono::milliseconds(1500));
  emit_lifecycle_state_with_context(app_, TranscriptionLifecycleState::Recording, 7, "transcribe",
                                    "recording-started", true);

  // Read after the emission, yet equal to its timestamp because the test does not advance the
  // clock in between.
  const auto ts = std::to_string(now_ms());
  EXPECT_EQ(emitted_texts(), std::vector<std::string>{
                                 "transcription-lifecycle {\"state\":\"recording\",\"operation_id\":7,\"binding_id\":"
                                 "\"transcribe\",\"detail\":\"recording-started\",\"recoverable\":true,"
                                 "\"timestamp_ms\":" + ts + "}"});
  EXPECT_EQ(state_->lifecycle_state(), TranscriptionLifecycleState::Recording);
  EXPECT_EQ(state_->last_lifecycle_event().detail, "recording-started");
  EXPECT_EQ(shell_->emitted()[0].target, std::nullopt);  // every window
}

// The call passes no operation id, so 42 comes from the coordinator. The lifecycle event takes the
// error code as its detail and has a null binding, since the error call carries none; both events
// share one id and one timestamp.
TEST_F(Observability, ErrorDuringADictationMovesItsLifecycleToErrorFirst) {
  auto coordinator = std::make_shared<StubCoordinator>();
  coordinator->active = 42;
  // The explicit template argument registers the stub as the interface; deduction would use
  // StubCoordinator instead.
  app_.manage<ActiveOperationSource>(coordinator);

  emit_runtime_error_with_context(app_, "PASTE_FAILED", RuntimeErrorStage::Paste,
                                  "Failed to paste transcription: no focus", std::nullopt, "USB Mic", "parakeet-v3");

  const auto ts = std::to_string(now_ms());
  EXPECT_EQ(emitted_texts(),
            (std::vector<std::string>{
                "transcription-lifecycle {\"state\":\"error\",\"operation_id\":42,\"binding_id\":null,\"detail\":"
                "\"PASTE_FAILED\",\"recoverable\":true,\"timestamp_ms\":" + ts + "}",
                "runtime-error {\"code\":\"PASTE_FAILED\",\"stage\":\"paste\",\"message\":\"Failed to paste "
                "transcription: no focus\",\"recoverable\":true,\"operation_id\":42,\"device_name\":\"USB Mic\","
                "\"model_id\":\"parakeet-v3\",\"timestamp_ms\":" + ts + "}"}));
  EXPECT_EQ(state_->lifecycle_state(), TranscriptionLifecycleState::Error);
  ASSERT_EQ(state_->recent_errors().size(), 1u);
  EXPECT_EQ(state_->recent_errors()[0].operation_id, 42u);

  // The caller's id wins over the coordinator's.
  shell_->clear_emitted();
  // The coordinator still reports 42, so the 9 checked below can only come from this call.
  emit_runtime_error_with_context(app_, "CAPTURE_NO_SAMPLES", RuntimeErrorStage::Capture, "none", 9);
  EXPECT_EQ(shell_->events_named("transcription-lifecycle").at(0).payload["operation_id"], 9);
}

TEST_F(Observability, ErrorWithNoKnownOperationCarriesNullAndNoLifecycleChange) {
  auto coordinator = std::make_shared<StubCoordinator>();  // registered but idle
  app_.manage<ActiveOperationSource>(coordinator);
  // With neither a caller's id nor an active operation there is nothing to move to Error, so the
  // lifecycle stays at its startup event.
  emit_runtime_error_with_context(app_, "SHORTCUT_INVALID", RuntimeErrorStage::Shortcut, "Invalid shortcut 'x': y");
  ASSERT_EQ(shell_->emitted().size(), 1u);
  EXPECT_EQ(shell_->emitted()[0].name, "runtime-error");
  EXPECT_TRUE(shell_->emitted()[0].payload["operation_id"].is_null());
  EXPECT_EQ(state_->lifecycle_state(), TranscriptionLifecycleState::Idle);
  EXPECT_EQ(state_->last_lifecycle_event().detail, "startup");
}

TEST_F(Observability, RingsKeepTheNewestInOrder) {
  // The history holds 100 errors, so the 101st pushes out the oldest: E1 goes, and E2 to E101
  // remain with the oldest in front.
  for (int i = 1; i <= 101; ++i) {
    emit_runtime_error_with_context(app_, "E" + std::to_string(i), RuntimeErrorStage::Capture, "m");
  }
  auto errors = state_->recent_errors();
  ASSERT_EQ(errors.size(), 100u);
  EXPECT_EQ(errors.front().code, "E2");
  EXPECT_EQ(errors.back().code, "E101");

  // Profiles have a smaller limit of 50; the 51st pushes out b1 and leaves b2 to b51.
  for (int i = 1; i <= 51; ++i) {
    PipelineProfiler profiler(clock_, "b" + std::to_string(i), "single-shot");
    profiler.emit(app_);
  }
  auto profiles = state_->recent_pipeline_profiles();
  ASSERT_EQ(profiles.size(), 50u);
  EXPECT_EQ(profiles.front().binding_id, "b2");
  EXPECT_EQ(profiles.back().binding_id, "b51");
}

TEST(ObservabilityWithoutState, EventsStillGoOutAndFailuresStaySilent) {
  auto shell = std::make_shared<FakeShell>();
  shell::AppHandle app(shell);
  // Only the next emission fails, so the Pasting event is lost without the caller noticing. The
  // error with id 3 then sends its two events even though neither a state nor a coordinator is
  // managed.
  shell->fail_next_emit("window gone");
  emit_lifecycle_state_with_context(app, TranscriptionLifecycleState::Pasting, std::nullopt, std::nullopt,
                                    "paste-dispatch", true);
  emit_runtime_error_with_context(app, "PASTE_FAILED", RuntimeErrorStage::Paste, "x", 3);
  // The first emission failed; the error's lifecycle change and the error itself went out.
  ASSERT_EQ(shell->emitted().size(), 2u);
  EXPECT_EQ(shell->emitted()[0].payload["state"], "error");
  EXPECT_EQ(shell->emitted()[1].name, "runtime-error");
  // An empty handle is tolerated too.
  emit_lifecycle_state_with_context(shell::AppHandle(), TranscriptionLifecycleState::Idle, {}, {}, {}, true);
}

TEST(ObservabilityClock, BeforeTheEpochReadsZero) {
  auto clock = std::make_shared<brindlow::testing::FakeClock>();
  // Set before the state is built, because the constructor stamps the startup event. Five seconds
  // before the epoch is -5000 ms, which must be held at 0; converted to unsigned it would become a
  // huge number.
  clock->set_system_time(Clock::SystemTime{} - std::chrono::seconds(5));
  RuntimeObservabilityState state(clock);
  EXPECT_EQ(state.last_lifecycle_event().timestamp_ms, 0u);
  // 1'999'999'999 ns is 1999.999999 ms; the fraction is dropped, not rounded up to 2000.
  EXPECT_EQ(unix_millis(Clock::SystemTime{} + std::chrono::nanoseconds(1'999'999'999)), 1999u);
}

// Adding an enumerator ahead of Error or Unknown shifts the numbers checked here. Lifecycle states
// have two spellings that must not be mixed: snake case for JSON and the enumerator's own name for
// text.
TEST(ObservabilityNames, EnumerationsKeepTheirIndexAndNames) {
  EXPECT_EQ(static_cast<int>(TranscriptionLifecycleState::Error), 10);
  EXPECT_EQ(lifecycle_state_json_name(TranscriptionLifecycleState::PreparingMicrophone), "preparing_microphone");
  EXPECT_EQ(lifecycle_state_text(TranscriptionLifecycleState::PreparingMicrophone), "PreparingMicrophone");
  EXPECT_EQ(static_cast<int>(RuntimeErrorStage::Unknown), 8);
  EXPECT_EQ(runtime_error_stage_json_name(RuntimeErrorStage::PostProcess), "post_process");
}

// Every event payload of these modules, read back by Python: the key order
// is the documented one, nested step objects included.
TEST_F(Observability, PayloadKeyOrderHoldsForAnIndependentReader) {
  // An active operation makes the error below send a lifecycle event too, so one call covers two
  // payload kinds.
  auto coordinator = std::make_shared<StubCoordinator>();
  coordinator->active = 5;
  app_.manage<ActiveOperationSource>(coordinator);
  emit_runtime_error_with_context(app_, "TRANSCRIPTION_FAILED", RuntimeErrorStage::Transcription, "e");
  PipelineProfiler profiler(clock_, "transcribe", "chunked", "m", std::nullopt);
  // At least one step is needed, or the profile would hold no nested object whose keys could be
  // checked.
  profiler.push_step("stop_recording", "chunked-path");
  profiler.emit(app_);
  emit_paste_failed_event(app_, "Failed to paste transcription: e", false);

  std::string jsonl;
  // dump escapes line breaks inside strings, so each payload stays on one line. The final newline
  // matters as well: the reading script drops whatever follows the last one.
  for (const auto& e : shell_->emitted()) jsonl += e.payload.dump() + "\n";
  const std::string lifecycle = "state,operation_id,binding_id,detail,recoverable,timestamp_ms";
  const std::string error = "code,stage,message,recoverable,operation_id,device_name,model_id,timestamp_ms";
  const std::string step = "step,duration_ms,started_at_ms,finished_at_ms,detail";
  const std::string profile =
      "binding_id,created_at_ms,path,model_id,model_name,audio_duration_ms,transcription_chars,total_duration_ms,"
      "completed,error_code,steps";
  // Four events were sent, so four entries come back in order of emission. The step's keys stand
  // before the profile's because the parser finishes the inner object first.
  EXPECT_EQ(testing::python_key_orders(jsonl),
            (std::vector<std::string>{lifecycle, error, step + "|" + profile, "reason,copied_to_clipboard,expected"}));
}

// The one reader the product uses: the audio manager reports its stage by
// name.
TEST(ObservabilityReaders, AStageReadsFromItsNameAndNothingElse) {
  // A case expects either a stage or an error text; "error" is null where a stage is set and is
  // read only when there is none.
  struct Case {
    const char* text;
    std::optional<RuntimeErrorStage> stage;
    const char* error;
  };
  // A stage may be a bare string or an object with the name as its key and null as its value, so
  // {"vad":null} reads while {"vad":1} is refused. Names are case-sensitive, and a number is not
  // taken as an index even though 5 lies within the enumeration's range.
  const Case cases[] = {
      {R"("capture")", RuntimeErrorStage::Capture, nullptr},
      {R"({"vad":null})", RuntimeErrorStage::Vad, nullptr},
      {R"("unknown")", RuntimeErrorStage::Unknown, nullptr},
      {R"("Capture")", std::nullopt,
       "unknown variant `Capture`, expected one of `capture`, `vad`, `transcription`, `post_process`, `paste`, "
       "`shortcut`, `model`, `system`, `unknown`"},
      {"5", std::nullopt, "invalid type: integer `5`, expected enum RuntimeErrorStage"},
      {R"({"vad":1})", std::nullopt, "invalid type: map, expected enum RuntimeErrorStage"},
  };
  for (const Case& c : cases) {
    auto read = runtime_error_stage_from_json(Json::parse(c.text));
    if (c.stage) {
      ASSERT_TRUE(read.is_ok()) << c.text << ": " << read.error();
      EXPECT_EQ(*read, *c.stage) << c.text;
    } else {
      ASSERT_TRUE(read.is_err()) << c.text;
      EXPECT_EQ(read.error(), c.error) << c.text;
    }
  }
}

}  // namespace
}  // namespace brindlow::observability
