// The coordinator thread's routing (debounce, toggle, push-to-talk, action
// selection) and the operation's stage changes with their stale-id checks.
#include "dictation/transcription_coordinator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <thread>

#include "dictation/dictation_seams.h"
#include "settings/defaults.h"
#include "shell/fake/fake_shell.h"
#include "support/log_capture.h"
#include "support/wait.h"

namespace brindlow::dictation {
namespace {

using namespace std::chrono_literals;
using State = observability::TranscriptionLifecycleState;

// Hands each press the next scripted time: the coordinator reads the clock
// once per press, so a whole script can be queued before the thread runs.
class ScriptedPressClock final : public Clock {
 public:
  void push(std::chrono::milliseconds offset) {
    std::lock_guard lock(mutex_);
    times_.push_back(SteadyTime{} + 1h + offset);
  }
  SteadyTime now() const override {
    std::lock_guard lock(mutex_);
    if (times_.empty()) return last_;
    last_ = times_.front();
    times_.pop_front();
    return last_;
  }
  SystemTime system_now() const override { return SystemTime{} + 1h; }
  void sleep_for(std::chrono::nanoseconds) override {}
  // Scripted times no press has read yet.
  std::size_t pending() const {
    std::lock_guard lock(mutex_);
    return times_.size();
  }

 private:
  mutable std::mutex mutex_;
  mutable std::deque<SteadyTime> times_;
  mutable SteadyTime last_{};
};

struct CoordinatorRig {
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  std::shared_ptr<ScriptedPressClock> clock = std::make_shared<ScriptedPressClock>();
  std::shared_ptr<TranscriptionCoordinator> coordinator;
  std::mutex calls_mutex;
  std::vector<std::string> calls;
  testing::LogCapture logs;

  CoordinatorRig() {
    // A start opens the operation and records at once; a stop ends it.
    CoordinatorRouting routing;
    routing.start = [this](const shell::AppHandle& a, const std::string& binding, const std::string& shortcut) {
      record("start " + binding + " " + shortcut);
      auto op = coordinator->begin_preparing(a, binding);
      if (op.is_ok()) coordinator->transition_active(a, *op, State::Recording, "recording-started");
    };
    routing.stop = [this](const shell::AppHandle& a, const std::string& binding, const std::string& shortcut) {
      record("stop " + binding + " " + shortcut);
      if (auto op = coordinator->active_operation_id()) coordinator->complete_operation(a, *op, "pasted");
    };
    coordinator = TranscriptionCoordinator::create(app, clock, routing);
  }
  // The thread must be gone before the process tears down what it logs to.
  ~CoordinatorRig() {
    coordinator->close();
    EXPECT_TRUE(testing::wait_for([&] { return fake.use_count() <= 2; }));
  }

  void record(std::string call) {
    std::lock_guard lock(calls_mutex);
    calls.push_back(std::move(call));
  }
  void press(const std::string& binding, std::chrono::milliseconds at, bool push_to_talk = false,
             const std::string& shortcut = "ctrl+space") {
    clock->push(at);
    coordinator->send_input(binding, shortcut, true, push_to_talk);
  }
  void release(const std::string& binding, bool push_to_talk = true) {
    coordinator->send_input(binding, "ctrl+space", false, push_to_talk);
  }
  // Lets the thread handle everything queued, then ends it.
  void drain() {
    coordinator->close();
    ASSERT_TRUE(testing::wait_for([&] { return logs.contains("Transcription coordinator exited"); }));
  }
  std::size_t count(const std::string& message) const {
    std::size_t n = 0;
    for (const auto& line : logs.messages()) n += line == message;
    return n;
  }
  std::vector<std::string> lifecycle() const {
    std::vector<std::string> out;
    for (const auto& event : fake->events_named("transcription-lifecycle")) {
      out.push_back(event.payload["state"].get<std::string>() + ":" +
                    std::to_string(event.payload["operation_id"].get<std::uint64_t>()) + ":" +
                    event.payload["detail"].get<std::string>());
    }
    return out;
  }
};

TEST(CoordinatorThread, DebounceCountsFromTheLastAcceptedPress) {
  CoordinatorRig rig;
  // Each press carries its time as its shortcut text, so the calls tell
  // which press did what, not only how many did something: a window that
  // dropped the press at 30 and stopped on the one at 45 has the same count.
  auto press_at = [&](std::chrono::milliseconds at) {
    rig.press("transcribe", at, false, "at " + std::to_string(at.count()));
  };
  press_at(0ms);   // starts
  press_at(10ms);  // dropped
  press_at(25ms);  // dropped: still inside the window of the press at 0
  press_at(30ms);  // stops
  press_at(45ms);  // dropped: 15 ms after the stop
  press_at(40ms);  // the clock went back: counts as no time, dropped
  rig.drain();
  EXPECT_EQ(rig.calls, (std::vector<std::string>{"start transcribe at 0", "stop transcribe at 30"}));
  EXPECT_EQ(rig.count("Debounced press for 'transcribe'"), 4u);
}

TEST(CoordinatorThread, TogglePressesStartStopOrAreIgnoredWhileBusy) {
  CoordinatorRig rig;
  rig.press("transcribe", 0ms);
  rig.press("transcribe_with_post_process", 100ms);  // another binding while recording
  rig.press("transcribe", 200ms);                    // stops
  rig.press("transcribe_with_post_process", 300ms);  // a new operation
  rig.drain();
  EXPECT_EQ(rig.calls, (std::vector<std::string>{"start transcribe ctrl+space", "stop transcribe ctrl+space",
                                                 "start transcribe_with_post_process ctrl+space"}));
  EXPECT_EQ(rig.count("Ignoring press for 'transcribe_with_post_process': pipeline busy"), 1u);
  EXPECT_EQ(rig.lifecycle(), (std::vector<std::string>{
                                 "preparing_microphone:1:preparing-microphone", "recording:1:recording-started",
                                 "completed:1:pasted", "preparing_microphone:2:preparing-microphone",
                                 "recording:2:recording-started"}));
}

// Once the stop has its samples the microphone is free: a press (toggle or
// push-to-talk) starts the next dictation while the stopped one goes on
// finishing under its own id, which every stage change still reaches.
TEST(CoordinatorThread, APressWhileTheStopRunsStartsTheNextDictationOnceTheStopHasItsSamples) {
  for (bool push_to_talk : {false, true}) {
    for (State busy : {State::Stopping, State::Transcribing, State::Processing, State::Pasting}) {
      SCOPED_TRACE(std::string(observability::lifecycle_state_text(busy)) + (push_to_talk ? " push-to-talk" : " toggle"));
      CoordinatorRig rig;
      auto op = rig.coordinator->begin_preparing(rig.app, "transcribe");
      ASSERT_TRUE(op.is_ok());
      rig.coordinator->transition_active(rig.app, *op, busy, "x");
      rig.coordinator->mark_microphone_released(*op);
      rig.coordinator->set_live_preview(*op, "heard so far");
      rig.press("transcribe", 0ms, push_to_talk);
      // The next one is active from its preparing stage on; it is waited
      // for until it records.
      ASSERT_TRUE(testing::wait_for([&] {
        return rig.coordinator->active_operation_id() == *op + 1 &&
               rig.coordinator->stage_of(*op + 1) == State::Recording;
      }, 60s));
      EXPECT_EQ(rig.coordinator->stage_of(*op), busy);
      EXPECT_TRUE(rig.coordinator->is_operation_live(*op));
      EXPECT_EQ(rig.coordinator->latest_live_preview(*op), "heard so far");
      EXPECT_EQ(rig.coordinator->stage_of(*op + 1), State::Recording);
      // The first one's end leaves the recording one alone.
      EXPECT_TRUE(rig.coordinator->transition_active(rig.app, *op, State::Pasting, "pasting"));
      rig.coordinator->complete_operation(rig.app, *op, "pasted");
      EXPECT_FALSE(rig.coordinator->is_operation_live(*op));
      EXPECT_EQ(rig.coordinator->current_stage().stage, State::Recording);
      EXPECT_EQ(rig.coordinator->active_operation_id(), *op + 1);
      EXPECT_TRUE(rig.coordinator->work_in_flight());
      rig.drain();
      EXPECT_EQ(rig.calls, (std::vector<std::string>{"start transcribe ctrl+space"}));
      const auto events = rig.lifecycle();
      ASSERT_GE(events.size(), 3u);
      EXPECT_EQ(events[events.size() - 3], "recording:2:recording-started");
      EXPECT_EQ(events[events.size() - 2], "pasting:1:pasting");
      EXPECT_EQ(events.back(), "completed:1:pasted");
    }
  }
}

// A press in the moment before the stop takes the samples waits for them;
// one whose stop never frees the microphone is refused, and says so.
TEST(CoordinatorThread, APressWaitsForTheStopsSamplesAndIsRefusedWhenTheyNeverCome) {
  {
    CoordinatorRig rig;
    auto op = rig.coordinator->begin_preparing(rig.app, "transcribe");
    ASSERT_TRUE(op.is_ok());
    rig.coordinator->transition_active(rig.app, *op, State::Stopping, "recording-stopping");
    rig.press("transcribe", 0ms);
    // The thread has read the press's time: it is at the wait, or past it.
    ASSERT_TRUE(testing::wait_for([&] { return rig.clock->pending() == 0; }, 5s));
    {
      std::lock_guard lock(rig.calls_mutex);
      EXPECT_TRUE(rig.calls.empty()) << "started before the stop had its samples";
    }
    rig.coordinator->mark_microphone_released(*op);
    ASSERT_TRUE(testing::wait_for([&] { return rig.coordinator->active_operation_id() == *op + 1; }, 5s));
    rig.drain();
  }
  CoordinatorRig rig;
  auto op = rig.coordinator->begin_preparing(rig.app, "transcribe");
  ASSERT_TRUE(op.is_ok());
  rig.coordinator->transition_active(rig.app, *op, State::Stopping, "recording-stopping");
  rig.press("transcribe", 0ms);
  rig.drain();
  EXPECT_TRUE(rig.calls.empty());
  EXPECT_EQ(rig.coordinator->active_operation_id(), *op);
  EXPECT_EQ(rig.coordinator->current_stage().stage, State::Stopping);
  EXPECT_TRUE(rig.logs.contains("Press for 'transcribe' refused: the last dictation's stop still holds the microphone"));
}

// A later operation's step waits for every earlier one to end and let go,
// without a thread of the caller's waiting meanwhile; one whose limit passes
// goes on out of order, and a close lets every waiting step go on.
TEST(CoordinatorOperation, AfterEarlierRunsAStepOnceTheEndsAndTheHoldsBeforeItAreDone) {
  CoordinatorRig rig;
  auto first = rig.coordinator->begin_preparing(rig.app, "transcribe");
  ASSERT_TRUE(first.is_ok());
  auto hold = rig.coordinator->hold_order(*first);
  rig.coordinator->transition_active(rig.app, *first, State::Transcribing, "transcribing");
  rig.coordinator->mark_microphone_released(*first);
  rig.press("transcribe", 0ms);
  ASSERT_TRUE(testing::wait_for([&] { return rig.coordinator->active_operation_id() == *first + 1; }, 5s));
  const std::uint64_t second = *first + 1;
  auto second_hold = rig.coordinator->hold_order(second);

  std::mutex mutex;
  std::vector<std::string> steps;
  auto step = [&](std::string name) {
    return [&, name](bool in_order) {
      std::lock_guard lock(mutex);
      steps.push_back(name + (in_order ? " in order" : " out of order"));
    };
  };
  auto taken = [&] {
    std::lock_guard lock(mutex);
    return steps;
  };
  // Handed over before the first's own: the order is the operations', not
  // the hand-overs'.
  rig.coordinator->after_earlier(second + 1, 60s, step("third"));
  rig.coordinator->after_earlier(second, 60s, step("second"));
  rig.coordinator->after_earlier(*first, 60s, step("first"));
  ASSERT_TRUE(testing::wait_for([&] { return taken().size() == 1; }, 5s));
  rig.coordinator->complete_operation(rig.app, *first, "pasted");
  // A step of the first operation's own is due at once; the order thread
  // looks at the steps in the order they were handed over, so once it has
  // run, the second's was looked at after the first's end.
  rig.coordinator->after_earlier(*first, 60s, step("marker"));
  ASSERT_TRUE(testing::wait_for([&] { return taken().size() >= 2; }, 5s));
  // The first's history save still holds the second back.
  EXPECT_EQ(taken(), (std::vector<std::string>{"first in order", "marker in order"}));
  hold.reset();
  ASSERT_TRUE(testing::wait_for([&] { return taken().size() == 3; }, 5s));
  rig.coordinator->complete_operation(rig.app, second, "pasted");
  second_hold.reset();
  ASSERT_TRUE(testing::wait_for([&] { return taken().size() == 4; }, 5s));
  EXPECT_EQ(taken(),
            (std::vector<std::string>{"first in order", "marker in order", "second in order", "third in order"}));

  // An operation that never ends holds the next back only up to the limit,
  // and a close lets the rest go on at once.
  auto stuck = rig.coordinator->hold_order(1000);
  rig.coordinator->after_earlier(1001, 100ms, step("late"));
  rig.coordinator->after_earlier(1002, 600s, step("at close"));
  ASSERT_TRUE(testing::wait_for([&] { return taken().size() == 5; }, 5s));
  EXPECT_EQ(taken().back(), "late out of order");
  rig.coordinator->close();
  ASSERT_TRUE(testing::wait_for([&] { return taken().size() == 6; }, 5s));
  EXPECT_EQ(taken().back(), "at close out of order");
  rig.drain();
}

// A quit stops the recording through its own binding and refuses presses.
TEST(CoordinatorThread, AQuitStopsTheRecordingAndTakesNoMorePresses) {
  CoordinatorRig rig;
  rig.press("transcribe", 0ms);
  ASSERT_TRUE(testing::wait_for([&] { return rig.coordinator->current_stage().stage == State::Recording; }, 5s));
  rig.coordinator->begin_quit();
  rig.press("transcribe", 100ms);
  rig.drain();
  EXPECT_EQ(rig.calls, (std::vector<std::string>{"start transcribe ctrl+space", "stop transcribe QUIT"}));
  EXPECT_TRUE(rig.coordinator->quitting());
  EXPECT_TRUE(rig.logs.contains("Press for 'transcribe' ignored: the application is quitting"));
}

TEST(CoordinatorThread, PushToTalkStopsOnTheReleaseOfItsOwnBinding) {
  CoordinatorRig rig;
  rig.press("transcribe", 0ms, true);
  rig.release("transcribe_with_post_process");  // another binding: ignored
  rig.release("transcribe", /*push_to_talk=*/false);  // a toggle release does nothing
  rig.press("transcribe", 5ms, true);           // busy: ignored silently (and debounced)
  rig.release("transcribe");                    // releases are never debounced
  rig.drain();
  EXPECT_EQ(rig.calls, (std::vector<std::string>{"start transcribe ctrl+space", "stop transcribe ctrl+space"}));
}

TEST(CoordinatorThread, SelectingAnActionTwiceDeselectsIt) {
  CoordinatorRig rig;
  auto facilities = std::make_shared<DictationFacilities>();
  settings::AppSettings stored = settings::get_default_settings();
  stored.post_process_actions = {settings::PostProcessAction{2, "Translate", std::nullopt, "p", std::nullopt, std::nullopt}};
  facilities->read_settings = [stored] { return stored; };
  rig.app.manage(facilities);
  shell::WindowOptions overlay;
  overlay.label = "recording_overlay";
  ASSERT_TRUE(rig.fake->create_window(overlay).is_ok());

  rig.coordinator->select_action(2);  // idle: ignored
  rig.press("transcribe", 0ms);
  rig.coordinator->select_action(2);
  rig.coordinator->select_action(2);
  rig.coordinator->select_action(7);  // no such action: stored, nothing shown
  rig.drain();
  EXPECT_EQ(rig.count("Action selection ignored: not in recording state"), 1u);
  EXPECT_EQ(rig.count("Action 2 selected during recording"), 1u);
  EXPECT_EQ(rig.count("Action 2 deselected during recording"), 1u);
  auto selected = rig.fake->events_named("action-selected");
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].payload.dump(), R"({"key":2,"name":"Translate"})");
  EXPECT_EQ(rig.coordinator->current_stage().selected_action_key, std::optional<std::uint8_t>(7));
}

TEST(CoordinatorThread, AChannelClosedRefusesInputsWithAWarning) {
  CoordinatorRig rig;
  rig.drain();
  rig.coordinator->send_input("transcribe", "UI", true, false);
  rig.coordinator->select_action(1);
  EXPECT_EQ(rig.count("Transcription coordinator channel closed"), 2u);
}

// The shell owns its coordinator, as setup registers it: once the last
// handle to the shell goes, both go and the thread ends, instead of the
// thread keeping the shell alive and waiting on through the program's exit.
TEST(CoordinatorThread, EndsWithTheShellThatOwnsIt) {
  testing::LogCapture logs;
  auto fake = std::make_shared<shell::fake::FakeShell>();
  std::weak_ptr<shell::fake::FakeShell> watched = fake;
  std::atomic<int> starts{0};
  CoordinatorRouting routing;
  routing.start = [&](const shell::AppHandle&, const std::string&, const std::string&) { ++starts; };
  routing.stop = [](const shell::AppHandle&, const std::string&, const std::string&) {};
  {
    shell::AppHandle app(fake);
    auto clock = std::make_shared<ScriptedPressClock>();
    clock->push(0ms);
    auto coordinator = TranscriptionCoordinator::create(app, clock, routing);
    ASSERT_TRUE(app.manage(coordinator));
    coordinator->send_input("transcribe", "ctrl+space", true, false);
    ASSERT_TRUE(testing::wait_for([&] { return starts.load() == 1; })) << "an input is still handled";
  }
  fake.reset();
  EXPECT_TRUE(testing::wait_for([&] { return watched.expired(); })) << "the thread keeps the shell alive";
  EXPECT_TRUE(testing::wait_for([&] { return logs.contains("Transcription coordinator exited"); }));
}

TEST(CoordinatorOperation, StaleIdsChangeNothing) {
  CoordinatorRig rig;
  auto first = rig.coordinator->begin_preparing(rig.app, "transcribe");
  ASSERT_TRUE(first.is_ok());
  EXPECT_EQ(*first, 1u);
  auto busy = rig.coordinator->begin_preparing(rig.app, "transcribe");
  ASSERT_TRUE(busy.is_err());
  EXPECT_EQ(busy.error(), "pipeline busy in state PreparingMicrophone");

  rig.coordinator->transition_active(rig.app, *first, State::Recording, "recording-started");
  rig.coordinator->set_live_preview(*first, "  hello  ");
  EXPECT_EQ(rig.coordinator->latest_live_preview(*first), std::optional<std::string>("hello"));
  rig.coordinator->notify_cancel(rig.app, "cancel-operation");
  CoordinatorState after_cancel = rig.coordinator->current_stage();
  EXPECT_EQ(after_cancel.stage, State::Cancelled);
  EXPECT_EQ(after_cancel.cancelled_at_stage, std::optional<State>(State::Recording));
  EXPECT_EQ(after_cancel.active_operation_id, std::nullopt);

  rig.fake->clear_emitted();
  // The stop of the cancelled dictation goes on with its old id.
  EXPECT_FALSE(rig.coordinator->transition_active(rig.app, *first, State::Transcribing, "transcribing"));
  rig.coordinator->complete_operation(rig.app, *first, "pasted");
  rig.coordinator->fail_operation(rig.app, *first, "transcription-failed");
  rig.coordinator->set_live_preview(*first, "late");
  rig.coordinator->notify_cancel(rig.app, "cancel-operation");  // nothing active: silent
  EXPECT_TRUE(rig.fake->emitted().empty());
  EXPECT_EQ(rig.coordinator->current_stage().stage, State::Cancelled);
  EXPECT_TRUE(rig.logs.contains("[coordinator] complete_operation ignored op=1 detail=pasted active_op=None state=Cancelled"));
  EXPECT_TRUE(rig.logs.contains("[coordinator] fail_operation ignored op=1 detail=transcription-failed active_op=None state=Cancelled"));

  auto second = rig.coordinator->begin_preparing(rig.app, "transcribe_with_post_process");
  ASSERT_TRUE(second.is_ok());
  EXPECT_EQ(*second, 2u);
  rig.coordinator->set_live_preview(*second, "new words");
  EXPECT_EQ(rig.coordinator->latest_live_preview(*first), std::nullopt);
  rig.coordinator->set_live_preview(*second, "   ");
  EXPECT_EQ(rig.coordinator->latest_live_preview(*second), std::nullopt);
  rig.coordinator->complete_operation(rig.app, *first, "pasted");
  EXPECT_EQ(rig.coordinator->active_operation_id(), std::optional<std::uint64_t>(2));
}

TEST(CoordinatorOperation, EndingsPublishTheirStageAndKeepThePartialMark) {
  CoordinatorRig rig;
  shell::WindowOptions overlay;
  overlay.label = "recording_overlay";
  ASSERT_TRUE(rig.fake->create_window(overlay).is_ok());
  auto op = rig.coordinator->begin_preparing(rig.app, "transcribe");
  ASSERT_TRUE(op.is_ok());
  rig.coordinator->mark_partial_result();
  rig.coordinator->fail_operation(rig.app, *op, "microphone-start-failed");
  EXPECT_TRUE(rig.coordinator->current_stage().partial_result);
  auto events = rig.fake->events_named("transcription-lifecycle");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].payload["state"], "error");
  EXPECT_EQ(events[1].payload["binding_id"], "transcribe");
  EXPECT_EQ(events[1].payload["recoverable"], false);
  EXPECT_TRUE(rig.logs.contains("[coordinator] fail_operation op=1 binding=Some(\"transcribe\") detail=microphone-start-failed"));
  EXPECT_EQ(rig.fake->events_named("action-deselected").size(), 1u);
  // Only a new operation clears the mark.
  ASSERT_TRUE(rig.coordinator->begin_preparing(rig.app, "transcribe").is_ok());
  EXPECT_FALSE(rig.coordinator->current_stage().partial_result);
}

}  // namespace
}  // namespace brindlow::dictation
