/*
 * Checks the shortcuts that are held only while a dictation runs: cancel, pause and one per
 * post-processing action. Most tests store settings in a ShortcutFixture, let
 * AppRecordingShortcuts register from them and release again, and compare the fake facility's held
 * keys or call list after each step. Releasing goes through the facilities' spawn_task, which the
 * fixture runs at once; one test queues those tasks instead, to control when a release happens
 * relative to the next registration.
 */
#include "shortcuts/recording_shortcuts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "dictation/shortcut_handler.h"
#include "shortcuts/plugin_impl.h"
#include "shortcut_fixture.h"
#include "support/log_capture.h"

namespace brindlow::shortcuts {
namespace {

using testing_support::ShortcutFixture;

settings::PostProcessAction action_with(std::uint8_t key, std::string name) {
  settings::PostProcessAction action;
  action.key = key;
  action.name = std::move(name);
  return action;
}

// The first action for a key wins, so "Second three" is dropped in favour of "Summary", and keys 0
// and 12 fall outside 1 to 9. The result keeps the order of the list rather than of the keys,
// which puts action_3 before action_1.
TEST(ActionShortcutBindings, FirstActionPerKeyOneToNine) {
  auto bindings = action_shortcut_bindings({action_with(3, "Summary"), action_with(0, "Zero"),
                                            action_with(3, "Second three"), action_with(12, "Twelve"),
                                            action_with(1, "Email")});
  ASSERT_EQ(bindings.size(), 2u);
  EXPECT_EQ(bindings[0], (settings::ShortcutBinding{"action_3", "Summary", "Action 3", "ctrl+3", "ctrl+3"}));
  EXPECT_EQ(bindings[1], (settings::ShortcutBinding{"action_1", "Email", "Action 1", "ctrl+1", "ctrl+1"}));
}

TEST(RecordingShortcuts, RegisteredForTheDictationAndRemovedAsTheyWereTaken) {
  ShortcutFixture f;
  f.change_settings([](settings::AppSettings& s) {
    s.keyboard_implementation = settings::KeyboardImplementation::Shell;
    s.post_process_actions = {action_with(2, "Translate"), action_with(5, "Tidy")};
  });
  AppRecordingShortcuts shortcuts(f.app);
  shortcuts.register_recording_shortcuts(f.settings());
  // Besides the two actions, the default cancel (escape) and pause (f6) bindings are held.
  EXPECT_EQ(f.hotkeys->registered(),
            (std::vector<std::string>{"ctrl+2", "ctrl+5", "escape", "f6"}));

  // Changed during the dictation: what was taken is still what goes.
  f.change_settings([](settings::AppSettings& s) {
    // Cancel moves to another key and action 2 disappears. A release worked out from these new
    // settings would leave escape and ctrl+2 held.
    s.bindings["cancel"].current_binding = "ctrl+q";
    s.post_process_actions = {action_with(5, "Tidy")};
  });
  shortcuts.unregister_recording_shortcuts();
  EXPECT_TRUE(f.hotkeys->registered().empty());
}

// The stop hands the release off and goes on to its text; the next
// dictation's registration waits for it, so its grabs are neither taken
// away by the late release nor refused for the old ones still held.
TEST(RecordingShortcuts, TheReleaseIsHandedOffAndTheNextRegistrationWaitsForIt) {
  ShortcutFixture f;
  f.change_settings([](settings::AppSettings& s) {
    s.keyboard_implementation = settings::KeyboardImplementation::Shell;
    s.post_process_actions = {action_with(2, "Translate")};
  });
  std::mutex mutex;
  std::vector<std::function<void()>> handed_off;
  // Replaces the fixture's run-at-once hook, so a release stays pending until this test runs or
  // drops its task.
  f.facilities->spawn_task = [&](std::function<void()> task) {
    std::lock_guard lock(mutex);
    handed_off.push_back(std::move(task));
  };
  AppRecordingShortcuts shortcuts(f.app);
  shortcuts.register_recording_shortcuts(f.settings());
  const std::vector<std::string> during{"ctrl+2", "escape", "f6"};
  ASSERT_EQ(f.hotkeys->registered(), during);

  shortcuts.unregister_recording_shortcuts();
  EXPECT_EQ(f.hotkeys->registered(), during) << "the caller waited for the release";
  // A zero timeout makes the wait a plain query: false while a release is pending.
  EXPECT_FALSE(shortcuts.wait_for_releases(std::chrono::milliseconds(0)));

  // Taken before the thread starts, so the slice below holds every call made by the release and by
  // the second registration.
  const std::size_t calls_before = f.hotkeys->calls().size();
  // Needs its own thread, because it waits for a release that only the test's main thread will
  // run.
  std::thread next([&] { shortcuts.register_recording_shortcuts(f.settings()); });
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard lock(mutex);
    // Moves the task out of the queue so that it runs without the mutex held.
    tasks.swap(handed_off);
  }
  ASSERT_EQ(tasks.size(), 1u);
  tasks[0]();
  next.join();
  EXPECT_TRUE(shortcuts.wait_for_releases(std::chrono::milliseconds(0)));
  EXPECT_EQ(f.hotkeys->registered(), during);
  // The order the facility saw, whatever the threads' timing: every release
  // of the old grabs before the first registration of the new ones.
  const auto calls = f.hotkeys->calls();
  const std::vector<std::string> after(calls.begin() + static_cast<std::ptrdiff_t>(calls_before), calls.end());
  // Counts the unregister calls at the head of the slice. With three of them followed by three
  // register calls, released is 3 and 6 - 3 leaves the three keys expected below. An unregister
  // after the first register would fail the loop.
  std::size_t released = 0;
  while (released < after.size() && after[released].rfind("unregister", 0) == 0) ++released;
  ASSERT_GE(released, 1u);
  for (std::size_t i = released; i < after.size(); ++i) {
    EXPECT_EQ(after[i].rfind("register ", 0), 0u) << "registered before the release: " << after[i];
  }
  EXPECT_EQ(after.size() - released, during.size());

  // A release task dropped unrun does not hold the next registration.
  shortcuts.unregister_recording_shortcuts();
  {
    std::lock_guard lock(mutex);
    // Clearing the queue destroys the task without calling it. The pending mark therefore has to
    // end with the task's lifetime and not just with its run, or the next registration would wait
    // for nothing.
    handed_off.clear();
  }
  EXPECT_TRUE(shortcuts.wait_for_releases(std::chrono::milliseconds(0)));
}

// Covers three kinds of absence: a binding with empty text, a binding missing from the map, and an
// empty action list. Each is skipped silently, so neither the facility nor the log sees anything,
// on release as well as on registration.
TEST(RecordingShortcuts, EmptyPauseAndNoActionsRegisterNothing) {
  ShortcutFixture f;
  f.change_settings([](settings::AppSettings& s) {
    s.keyboard_implementation = settings::KeyboardImplementation::Shell;
    s.bindings["pause"].current_binding = "";
    s.bindings.erase("cancel");
    s.post_process_actions.clear();
  });
  testing::LogCapture logs;
  AppRecordingShortcuts shortcuts(f.app);
  shortcuts.register_recording_shortcuts(f.settings());
  shortcuts.unregister_recording_shortcuts();
  EXPECT_TRUE(f.hotkeys->calls().empty());
  EXPECT_TRUE(logs.records().empty());
}

TEST(RecordingShortcuts, ActionKeyHeldByAnotherBindingKeepsItsHandler) {
  ShortcutFixture f;
  f.change_settings([](settings::AppSettings& s) {
    s.keyboard_implementation = settings::KeyboardImplementation::Shell;
    s.post_process_actions = {action_with(1, "Email")};
  });
  testing::LogCapture logs;
  // Takes ctrl+1 first under another id, so the action with key 1 finds its hot key already held.
  ASSERT_TRUE(plugin_impl::register_shortcut(f.app, {"test", "Test", "", "ctrl+1", "ctrl+1"}).is_ok());
  register_action_shortcuts(f.app);
  EXPECT_FALSE(logs.contains("Failed to register action shortcut"));
  ASSERT_TRUE(f.hotkeys->fire("ctrl+1", os::HotKeyState::Pressed));
  // The id in the log line tells whose handler ran: the earlier binding keeps the key, and the
  // action's registration did not replace it.
  EXPECT_TRUE(logs.contains("Shortcut ID 'test': Started - ctrl+1"));
}

}  // namespace
}  // namespace brindlow::shortcuts
