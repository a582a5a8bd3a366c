/*
 * Follows a text from its dispatch to the clipboard, the reported events and the profile, over the
 * insertion fixture's fakes. A dispatch first asks the coordinator to move the operation to
 * pasting, then runs the follow-up and hands a job to the main thread, which checks the operation
 * again before it pastes and reports the end. Dispatched from another thread, the job waits until
 * the test drains the queue, which leaves room to advance the clock or replace the operation in
 * between. Without a registered coordinator a lifecycle event takes the place of the first
 * request.
 */
#include "insertion/insertion_dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "insertion_fixture.h"
#include "os/platform_texts.h"
#include "support/log_capture.h"

namespace brindlow::insertion {
namespace {

using os::MemoryClipboard;
using observability::PipelineProfiler;
using observability::SharedPipelineProfiler;
using observability::TranscriptionLifecycleState;
using settings::PasteMethod;

// Stands in for the owner of the running operation and writes each request down as one line of
// text, so a test can compare both order and wording. The lock is there because requests come from
// the dispatching thread as well as from the one that pastes.
class FakeCoordinator final : public InsertionCoordinator {
 public:
  std::optional<std::uint64_t> active_operation_id() const override {
    std::lock_guard lock(mutex);
    return active;
  }
  bool transition_active(const shell::AppHandle&, std::uint64_t id, TranscriptionLifecycleState state,
                         std::string_view detail) override {
    std::lock_guard lock(mutex);
    calls.push_back("transition " + std::to_string(id) + " " +
                    std::string(observability::lifecycle_state_json_name(state)) + " " + std::string(detail));
    // Granted only while `id` is the active operation: with 8 active, a request for 7 is refused,
    // which is how a test plays a cancellation. The refused request is still recorded above.
    return active == id;
  }
  // Ending an operation, here or in fail_operation, leaves `active` as it was; a test that needs
  // another value sets it.
  void complete_operation(const shell::AppHandle&, std::uint64_t id, std::string_view detail) override {
    std::lock_guard lock(mutex);
    calls.push_back("complete " + std::to_string(id) + " " + std::string(detail));
  }
  void fail_operation(const shell::AppHandle&, std::uint64_t id, std::string_view detail) override {
    std::lock_guard lock(mutex);
    calls.push_back("fail " + std::to_string(id) + " " + std::string(detail));
  }
  mutable std::mutex mutex;
  std::optional<std::uint64_t> active;
  std::vector<std::string> calls;
};

// Keeps no lock, so `calls` may be read only once the thread that pastes has been joined or has
// returned.
class RecordingFeedback final : public InsertionFeedback {
 public:
  void hide_recording_overlay() override { calls.push_back("hide overlay"); }
  void set_tray_idle() override { calls.push_back("tray idle"); }
  std::vector<std::string> calls;
};

class DispatchTest : public ::testing::Test {
 protected:
  // Declared first because the profiler below is built with its clock, and members are initialised
  // in order of declaration.
  testing::InsertionFixture fx;
  std::shared_ptr<FakeCoordinator> coordinator = std::make_shared<FakeCoordinator>();
  std::shared_ptr<RecordingFeedback> feedback = std::make_shared<RecordingFeedback>();
  std::shared_ptr<SharedPipelineProfiler> profiler =
      std::make_shared<SharedPipelineProfiler>(PipelineProfiler(fx.clock, "transcribe", "single-shot"));
  testing::LogCapture logs;
  // Follow-ups and clipboard writes in the order they happened, to show that the follow-up does
  // not wait for the paste.
  std::vector<std::string> order;
  // The work that waits until the paste attempt ended, whatever its end.
  std::atomic<int> after_attempts{0};

  void SetUp() override {
    fx.settings.paste_method = PasteMethod::CtrlV;
    fx.app.manage<InsertionFeedback>(feedback);
    fx.app.manage(std::make_shared<observability::RuntimeObservabilityState>(fx.clock));
    fx.clipboard->on_operation([this](MemoryClipboard::Op op) {
      if (op == MemoryClipboard::Op::WriteText) order.push_back("clipboard write");
    });
  }
  // Must be called before the dispatch, which looks the coordinator up in the app.
  void with_coordinator(std::uint64_t active) {
    coordinator->active = active;
    fx.app.manage<InsertionCoordinator>(coordinator);
  }
  // Dispatched from a pipeline thread, so the job waits in the main queue.
  void dispatch_from_task(std::uint64_t op, std::string text) {
    // Joined before returning, so the references to the parameters stay valid and the test sees
    // what the dispatch did before the job was queued.
    std::thread([&] {
      dispatch_text_insertion(fx.app, op, text, profiler, [this] { order.push_back("follow-up"); },
                              [this] { ++after_attempts; });
    }).join();
  }
  std::vector<observability::PipelineStepTiming> steps() {
    return profiler->with([](PipelineProfiler& p) { return p.steps; });
  }
  std::vector<shell::fake::EmittedEvent> events(const std::string& name) { return fx.shell->events_named(name); }
};

TEST_F(DispatchTest, PastesOnTheMainThreadAndCompletesTheOperation) {
  with_coordinator(7);
  dispatch_from_task(7, "héllo");
  EXPECT_EQ(order, std::vector<std::string>{"follow-up"});  // before the paste
  // The attempt counts as ended only once the queued job has run.
  EXPECT_EQ(after_attempts.load(), 0);
  fx.clock->advance(std::chrono::milliseconds(30));  // queued on the main thread
  EXPECT_EQ(fx.shell->run_pending_main_tasks(), 1u);
  EXPECT_EQ(fx.clipboard->text(), "héllo");
  EXPECT_EQ(coordinator->calls, (std::vector<std::string>{"transition 7 pasting pasting", "complete 7 pasted"}));
  EXPECT_EQ(after_attempts.load(), 1);
  auto s = steps();
  // Only the names are compared first, so that a missing or misplaced step shows up as a readable
  // list.
  std::vector<std::string> names;
  for (const auto& step : s) names.push_back(step.step);
  // Each part of the paste on its own, then the paste up to the text and
  // the whole paste.
  EXPECT_EQ(names, (std::vector<std::string>{"paste_dispatch_wait", "paste_target", "paste_clipboard_save",
                                             "paste_clipboard_write", "paste_keys", "paste_to_text",
                                             "paste_execute"}));
  ASSERT_EQ(s.size(), 7u);
  EXPECT_EQ(s[0].detail, std::nullopt);
  // Exactly the time the clock was advanced while the job sat in the queue.
  EXPECT_EQ(s[0].duration_ms, 30u);
  // Steps 1 to 5 take no time, because the fake clock stands still until the modifier hold, which
  // comes after paste_to_text has ended.
  for (std::size_t i = 1; i < 6; ++i) EXPECT_EQ(s[i].duration_ms, 0u) << names[i];
  EXPECT_EQ(s[6].detail, "ok");
  EXPECT_EQ(s[6].duration_ms, 20u);  // the modifier hold of Ctrl+V
  // The text was in before the hold: the total ends there.
  EXPECT_EQ(profiler->with([](PipelineProfiler& p) { return p.snapshot().total_duration_ms; }), 30u);
  // Characters are counted, not bytes: "héllo" has five, though its UTF-8 form takes six bytes.
  EXPECT_EQ(profiler->with([](PipelineProfiler& p) { return p.transcription_chars; }), 5u);
  EXPECT_EQ(events("pipeline-profile").size(), 1u);
  EXPECT_TRUE(events("paste-failed").empty());
  EXPECT_EQ(feedback->calls, (std::vector<std::string>{"hide overlay", "tray idle"}));
}

TEST_F(DispatchTest, ACancelledOperationIsNotPasted) {
  // Operation 8 is active while 7 is dispatched, so the request to start pasting is refused.
  with_coordinator(8);
  dispatch_from_task(7, "late");
  EXPECT_TRUE(order.empty());  // the follow-up is dropped too
  // The work waiting for the end of the attempt runs even though no attempt was made; otherwise it
  // would wait forever.
  EXPECT_EQ(after_attempts.load(), 1);
  EXPECT_EQ(fx.shell->pending_main_tasks(), 0u);
  EXPECT_TRUE(fx.clipboard->writes().empty());
  EXPECT_TRUE(steps().empty());
  EXPECT_TRUE(fx.shell->emitted().empty());
  EXPECT_TRUE(logs.contains("[PASTE] mark_pasting returned false \u2014 operation 7 already cancelled or superseded, skipping paste"));
}

TEST_F(DispatchTest, AJobWhoseOperationWasReplacedLeavesEverythingAlone) {
  with_coordinator(7);
  dispatch_from_task(7, "stale");
  // Replaced after the request was granted but before the job runs, so only the second check, on
  // the main thread, can stop the paste. No lock is needed, as the dispatching thread has been
  // joined.
  coordinator->active = 9;
  fx.shell->run_pending_main_tasks();
  EXPECT_TRUE(fx.clipboard->writes().empty());
  EXPECT_TRUE(steps().empty());
  // The overlay and the tray are not touched, since another operation is active by now.
  EXPECT_TRUE(feedback->calls.empty());
  // Neither completed nor failed: the stale job reports nothing about operation 7 after the first
  // transition.
  EXPECT_EQ(coordinator->calls, std::vector<std::string>{"transition 7 pasting pasting"});
  EXPECT_TRUE(logs.contains("[PASTE] operation 7 no longer active on main thread \u2014 paste aborted"));
  EXPECT_EQ(after_attempts.load(), 1);
}

TEST_F(DispatchTest, AFailedPasteFallsBackToTheClipboardAndReportsIt) {
  struct Case {
    const char* name;
    bool fallback_fails;
    bool wayland = false;
  };
  for (const Case c : {Case{"fallback works", false}, Case{"fallback fails too", true},
                       Case{"a Wayland session", false, true}}) {
    SCOPED_TRACE(c.name);
    // A fixture for each case, so that events and clipboard content from one do not count in the
    // next.
    testing::InsertionFixture local;
    auto coord = std::make_shared<FakeCoordinator>();
    coord->active = 3;
    local.app.manage<InsertionCoordinator>(coord);
    local.app.manage(std::make_shared<observability::RuntimeObservabilityState>(local.clock));
    auto prof = std::make_shared<SharedPipelineProfiler>(PipelineProfiler(local.clock, "transcribe", "single-shot"));
    local.settings.paste_method = PasteMethod::CtrlV;
    // Set in all three cases, but it decides the reason only in the first: the other two fail
    // before V is clicked.
    local.keyboard->fail("click position V", "lost");
    local.facilities->wayland_session = c.wayland;
    // Breaks the write of the paste itself as well as the fallback's, so the text reaches the
    // clipboard by neither.
    if (c.fallback_fails) local.clipboard->fail(MemoryClipboard::Op::WriteText, "busy", 0);

    // The fixture also runs the paste lane in place, so everything has been reported when this
    // call returns.
    dispatch_text_insertion(local.app, 3, "text", prof);  // from the main thread: runs at once

    // The session is looked at first, then the clipboard, then the keys, in the order in which a
    // paste can fail.
    const std::string reason = c.wayland          ? "Failed to paste transcription: " +
                                                       std::string(os::platform_texts::paste_unavailable_in_session())
                               : c.fallback_fails ? "Failed to paste transcription: Failed to write to clipboard: busy"
                                                  : "Failed to paste transcription: Failed to click V key: lost";
    auto failed = local.shell->events_named("paste-failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].payload["reason"], reason);
    // False only when the fallback's write fails too; the user interface can then not promise that
    // the text is there to paste by hand.
    EXPECT_EQ(failed[0].payload["copied_to_clipboard"], !c.fallback_fails);
    // Only there is the text left on the clipboard what to expect.
    EXPECT_EQ(failed[0].payload["expected"], c.wayland);
    auto errors = local.shell->events_named("runtime-error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].payload["code"], "PASTE_FAILED");
    EXPECT_EQ(errors[0].payload["stage"], "paste");
    EXPECT_EQ(errors[0].payload["message"], reason);
    auto s = prof->with([](PipelineProfiler& p) { return p.steps; });
    // A failed paste leaves two steps instead of the seven of a good one, and the second tells
    // whether the fallback worked.
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].detail, std::string("fallback_clipboard=") + (c.fallback_fails ? "false" : "true"));
    EXPECT_EQ(prof->with([](PipelineProfiler& p) { return p.error_code; }), "PASTE_FAILED");
    EXPECT_FALSE(prof->with([](PipelineProfiler& p) { return p.completed; }));
    EXPECT_EQ(coord->calls.back(), "fail 3 paste-failed");
    // When the fallback failed there is no text to look for.
    if (!c.fallback_fails) {
      EXPECT_EQ(local.clipboard->text(), "text");
    }
  }
}

TEST_F(DispatchTest, AHandOverThatFailsIsReportedWithTheClipboardFallback) {
  with_coordinator(5);
  // Makes the next hand-over to the main thread fail, so no job is ever queued.
  fx.shell->fail_next_post("loop closed");
  dispatch_from_task(5, "keep this");
  // The quotes around the cause are part of the message.
  const std::string reason = "Failed to run paste on main thread: \"loop closed\"";
  auto failed = events("paste-failed");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].payload["reason"], reason);
  EXPECT_EQ(failed[0].payload["copied_to_clipboard"], true);
  EXPECT_EQ(events("runtime-error").at(0).payload["code"], "PASTE_MAIN_THREAD_DISPATCH_FAILED");
  // Written without draining the main queue: the fallback runs within the dispatch itself.
  EXPECT_EQ(fx.clipboard->text(), "keep this");
  auto s = steps();
  // The paste never began, so the wait for the main thread is the only step, with the failure as
  // its detail.
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].step, "paste_dispatch_wait");
  EXPECT_EQ(s[0].detail, "dispatch-failed");
  EXPECT_EQ(coordinator->calls.back(), "fail 5 paste-dispatch-failed");
  EXPECT_EQ(feedback->calls, (std::vector<std::string>{"hide overlay", "tray idle"}));
}

TEST_F(DispatchTest, WithoutACoordinatorThePasteStillRuns) {
  dispatch_from_task(11, "solo");
  // Read before the queue is drained: the event goes out at dispatch, not when the paste runs.
  auto lifecycle = events("transcription-lifecycle");
  ASSERT_EQ(lifecycle.size(), 1u);
  EXPECT_EQ(lifecycle[0].payload["state"], "pasting");
  EXPECT_EQ(lifecycle[0].payload["detail"], "paste-dispatch");
  // Null although 11 was passed in: with no coordinator, the event names no operation.
  EXPECT_TRUE(lifecycle[0].payload["operation_id"].is_null());
  fx.shell->run_pending_main_tasks();
  EXPECT_EQ(fx.clipboard->text(), "solo");
  // The same seven steps as with a coordinator; its absence does not count as a cancelled
  // operation.
  EXPECT_EQ(steps().size(), 7u);
}

TEST_F(DispatchTest, ThePasteRunsOffTheMainThreadAfterTheJobReturns) {
  // The lane's thread is one the test can join, in place of the detached
  // one of the application.
  std::thread lane;
  // Set before the dispatch, in place of the fixture's version that runs the paste in the calling
  // thread.
  fx.facilities->spawn_paste = [&](std::function<void()> task) { lane = std::thread(std::move(task)); };
  std::thread::id wrote_on;
  fx.clipboard->on_operation([&](MemoryClipboard::Op op) {
    if (op == MemoryClipboard::Op::WriteText) wrote_on = std::this_thread::get_id();
  });
  with_coordinator(4);
  dispatch_from_task(4, "off the main thread");
  // The job is finished once it has started the lane, so this may return while the paste is still
  // running.
  EXPECT_EQ(fx.shell->run_pending_main_tasks(), 1u);
  ASSERT_TRUE(lane.joinable());
  // Taken before the join, after which the thread object no longer has an id to compare with.
  const std::thread::id lane_id = lane.get_id();
  // The writing thread's id and the recorded calls are set on the lane, so they may be read only
  // after this.
  lane.join();
  EXPECT_EQ(wrote_on, lane_id);
  EXPECT_EQ(coordinator->calls.back(), "complete 4 pasted");
  EXPECT_EQ(feedback->calls, (std::vector<std::string>{"hide overlay", "tray idle"}));
}

}  // namespace
}  // namespace brindlow::insertion
