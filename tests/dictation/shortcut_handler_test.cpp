/*
 * Sends presses and releases of named bindings into handle_shortcut_event and checks where each
 * one ends up: the coordinator, the recorder, the cancel confirmation, the main window or the
 * action map. The fixture supplies settings, counters, a fake shell and a clock moved by hand.
 * Starts, cancels and action selections reach the coordinator asynchronously, so tests poll for
 * them with eventually. The time of a pending cancel press is kept per app in the handler's state,
 * so it carries over from one press to the next.
 */
#include "dictation/shortcut_handler.h"

#include <gtest/gtest.h>

#include "shortcuts/shortcut_fixture.h"
#include "support/log_capture.h"

namespace brindlow::dictation::shortcut_handler {
namespace {

using shortcuts::testing_support::ShortcutFixture;
using State = dictation::TranscriptionLifecycleState;

// A dictation in the recording stage, started through the handler itself.
void start_recording(ShortcutFixture& f) {
  f.add_coordinator();
  // The recorder's state is a plain flag in the fixture and is set by hand; pause and cancel
  // presses are ignored while it is false.
  f.recording = true;
  handle_shortcut_event(f.app, "transcribe", "option+space", true);
  // The press returns before the coordinator has necessarily reached the stage, hence the polling.
  // ASSERT_TRUE can be used here because the helper returns void.
  ASSERT_TRUE(ShortcutFixture::eventually([&] { return f.coordinator->current_stage().stage == State::Recording; }));
}

void open_overlay(ShortcutFixture& f) {
  shell::WindowOptions overlay;
  overlay.label = "recording_overlay";
  overlay.page = "overlay/index.html";
  ASSERT_TRUE(f.shell->create_window(overlay).is_ok());
}

TEST(ShortcutHandler, LaunchHiddenBindingsDoNothingAndReadNoSettings) {
  ShortcutFixture f;
  f.add_coordinator();
  testing::LogCapture logs;
  for (const char* id : shortcuts::LAUNCH_HIDDEN_BINDING_IDS) {
    for (bool pressed : {true, false}) handle_shortcut_event(f.app, id, "ctrl+alt+c", pressed);
    EXPECT_TRUE(logs.contains(std::string("Ignoring launch-hidden shortcut '") + id +
                              "'. The feature is kept in code but hidden for launch."));
  }
  // Zero reads show that a hidden binding is turned away before the handler looks at any setting.
  EXPECT_EQ(f.reads.load(), 0);
  EXPECT_EQ(f.starts.load(), 0);
  EXPECT_TRUE(f.shell->emitted().empty());
}

TEST(ShortcutHandler, DictationPressAndReleaseReachTheCoordinatorWithPushToTalk) {
  ShortcutFixture f;
  f.change_settings([](settings::AppSettings& s) { s.push_to_talk = true; });
  f.add_coordinator();
  handle_shortcut_event(f.app, "transcribe_with_post_process", "option+shift+space", true);
  // The start must have happened before the release is sent, or there would be nothing for the
  // release to stop.
  ASSERT_TRUE(ShortcutFixture::eventually([&] { return f.starts.load() == 1; }));
  // Only a release in push-to-talk mode stops, so the stop shows that the
  // release arrived as such and with the setting read fresh.
  handle_shortcut_event(f.app, "transcribe_with_post_process", "option+shift+space", false);
  EXPECT_TRUE(ShortcutFixture::eventually([&] { return f.stops.load() == 1; }));
}

TEST(ShortcutHandler, DictationWithoutCoordinatorWarns) {
  ShortcutFixture f;
  testing::LogCapture logs;
  handle_shortcut_event(f.app, "transcribe", "option+space", true);
  EXPECT_TRUE(logs.contains("TranscriptionCoordinator is not initialized"));
}

TEST(ShortcutHandler, ReleasesOfPressOnlyBindingsDoNothing) {
  ShortcutFixture f;
  start_recording(f);
  // The overlay is open so that its absence cannot be the reason why no event arrives.
  open_overlay(f);
  // Starting the dictation may have emitted events of its own; clearing them leaves only what the
  // releases cause.
  f.shell->clear_emitted();
  for (const char* id : {"pause", "cancel", "copy_latest_history", "show_history", "action_3"}) {
    handle_shortcut_event(f.app, id, "x", false);
  }
  EXPECT_EQ(f.pause_toggles.load(), 0);
  EXPECT_EQ(f.main_window_shows.load(), 0);
  EXPECT_TRUE(f.shell->emitted().empty());
  // If a release armed the confirmation, the next single press would already count as the second
  // one and cancel the dictation.
  EXPECT_FALSE(handler_state(f.app).CANCEL_PENDING.has_value());
}

TEST(ShortcutHandler, PauseActsOnlyWhileRecording) {
  ShortcutFixture f;
  open_overlay(f);
  // The fixture is not recording yet, so this press must neither flip the recorder nor tell the
  // overlay.
  handle_shortcut_event(f.app, "pause", "f6", true);
  EXPECT_EQ(f.pause_toggles.load(), 0);
  EXPECT_TRUE(f.shell->events_named("recording-paused").empty());

  // Without a coordinator the recorder still flips and the overlay hears it.
  f.recording = true;
  handle_shortcut_event(f.app, "pause", "f6", true);
  EXPECT_EQ(f.pause_toggles.load(), 1);
  ASSERT_EQ(f.shell->events_named("recording-paused").size(), 1u);
  EXPECT_EQ(f.shell->events_named("recording-paused")[0].payload, shell::Json(true));
}

TEST(ShortcutHandler, PauseMovesTheOperationStage) {
  ShortcutFixture f;
  start_recording(f);
  handle_shortcut_event(f.app, "pause", "f6", true);
  // Checked without polling: the stage has to be changed by the time the handler returns.
  EXPECT_EQ(f.coordinator->current_stage().stage, State::Paused);
  handle_shortcut_event(f.app, "pause", "f6", true);
  EXPECT_EQ(f.coordinator->current_stage().stage, State::Recording);
}

// The part after "action_" must be a whole number that fits in eight bits. One leading plus and
// leading zeros are accepted, so "+3" is 3 and "007" is 7. A minus, a second plus, trailing
// letters or no digits reject it, and 300 is rejected instead of wrapping round to 44.
TEST(ShortcutHandler, ActionKeysSelectByNumber) {
  const struct {
    const char* id;
    std::optional<std::uint8_t> selected;
  } cases[] = {
      {"action_3", 3}, {"action_+3", 3}, {"action_007", 7}, {"action_255", 255},
      {"action_", std::nullopt}, {"action_-3", std::nullopt}, {"action_+", std::nullopt},
      {"action_300", std::nullopt}, {"action_3a", std::nullopt}, {"action_++3", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ShortcutFixture f;
    start_recording(f);
    testing::LogCapture logs;
    handle_shortcut_event(f.app, c.id, "ctrl+3", true);
    // A later selection queued behind this one proves this one was handled.
    handle_shortcut_event(f.app, "action_9", "ctrl+9", true);
    ASSERT_TRUE(ShortcutFixture::eventually([&] { return f.coordinator->current_stage().selected_action_key == 9; }));
    // A rejected id is dropped silently: the handler's own log target must stay empty.
    if (!c.selected) {
      for (const auto& record : logs.records()) {
        EXPECT_NE(record.target, "brindlow_app_lib::shortcut::handler") << record.message;
      }
    }
  }
  // The selection itself, observed before anything else is queued.
  ShortcutFixture f;
  start_recording(f);
  handle_shortcut_event(f.app, "action_+3", "ctrl+3", true);
  EXPECT_TRUE(ShortcutFixture::eventually([&] { return f.coordinator->current_stage().selected_action_key == 3; }));
}

// The window is open at its upper end. After 1499 ms the second press confirms and the dictation
// is cancelled; after exactly 1500 ms it counts as a new first press and asks for confirmation
// again.
TEST(ShortcutHandler, CancelNeedsASecondPressWithin1500Ms) {
  for (int gap_ms : {1499, 1500}) {
    SCOPED_TRACE(gap_ms);
    ShortcutFixture f;
    start_recording(f);
    handle_shortcut_event(f.app, "cancel", "escape", true);
    f.clock->advance(std::chrono::milliseconds(gap_ms));
    handle_shortcut_event(f.app, "cancel", "escape", true);
    if (gap_ms < 1500) {
      // Only an arming press emits the event, so the confirming one leaves the count at 1.
      EXPECT_EQ(f.shell->events_named("cancel-pending").size(), 1u);
      EXPECT_TRUE(ShortcutFixture::eventually([&] { return f.coordinator->current_stage().stage == State::Cancelled; }));
      EXPECT_FALSE(handler_state(f.app).CANCEL_PENDING.has_value());
    } else {
      EXPECT_EQ(f.shell->events_named("cancel-pending").size(), 2u);
      EXPECT_EQ(f.shell->events_named("cancel-pending")[1].payload, shell::Json(nullptr));
      // The press is decided where it is handled: it armed the confirmation
      // again instead of starting the cancel.
      EXPECT_TRUE(handler_state(f.app).CANCEL_PENDING.has_value());
      EXPECT_EQ(f.coordinator->current_stage().stage, State::Recording);
    }
  }
}

TEST(ShortcutHandler, CancelPressWhileIdleKeepsThePendingPressAndResetForgetsIt) {
  ShortcutFixture f;
  start_recording(f);
  handle_shortcut_event(f.app, "cancel", "escape", true);
  const auto first = handler_state(f.app).CANCEL_PENDING;
  // Only the recorder goes idle. The 500 ms that follow are well inside the window, so the idle
  // recorder is the only reason why the second press does not confirm.
  f.recording = false;
  f.clock->advance(std::chrono::milliseconds(500));
  handle_shortcut_event(f.app, "cancel", "escape", true);
  EXPECT_EQ(handler_state(f.app).CANCEL_PENDING, first);

  // The clock has not moved since the ignored press, so without the reset the next press would
  // still fall inside the window and cancel.
  reset_cancel_confirmation(f.app);
  f.recording = true;
  handle_shortcut_event(f.app, "cancel", "escape", true);
  // One event comes from the first press and one from the press after the reset; the idle press
  // added none.
  EXPECT_EQ(f.shell->events_named("cancel-pending").size(), 2u);
  EXPECT_EQ(f.coordinator->current_stage().stage, State::Recording);
}

// Neither a coordinator nor a recording is needed: the press shows the main window once and tells
// it which section to open.
TEST(ShortcutHandler, ShowHistoryOpensTheMainWindowOnTheHistory) {
  ShortcutFixture f;
  handle_shortcut_event(f.app, "show_history", "", true);
  EXPECT_EQ(f.main_window_shows.load(), 1);
  ASSERT_EQ(f.shell->events_named("navigate-to-section").size(), 1u);
  EXPECT_EQ(f.shell->events_named("navigate-to-section")[0].payload, shell::Json("history"));
}

// A binding without special handling goes to the action map, where a press starts the action and a
// release stops it. An unknown id is reported for both, with the pressed state in the message.
TEST(ShortcutHandler, OtherBindingsRunTheirActionOrWarn) {
  ShortcutFixture f;
  testing::LogCapture logs;
  handle_shortcut_event(f.app, "test", "ctrl+t", true);
  handle_shortcut_event(f.app, "test", "ctrl+t", false);
  EXPECT_TRUE(logs.contains("Shortcut ID 'test': Started - ctrl+t"));
  EXPECT_TRUE(logs.contains("Shortcut ID 'test': Stopped - ctrl+t"));

  handle_shortcut_event(f.app, "nothing_here", "ctrl+n", true);
  handle_shortcut_event(f.app, "nothing_here", "ctrl+n", false);
  EXPECT_TRUE(logs.contains(
      "No action defined in ACTION_MAP for shortcut ID 'nothing_here'. Shortcut: 'ctrl+n', Pressed: true"));
  EXPECT_TRUE(logs.contains(
      "No action defined in ACTION_MAP for shortcut ID 'nothing_here'. Shortcut: 'ctrl+n', Pressed: false"));
}

}  // namespace
}  // namespace brindlow::dictation::shortcut_handler
