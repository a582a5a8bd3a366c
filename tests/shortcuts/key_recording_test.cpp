/*
 * Runs key recording against the native keyboard backend, with fake key sources and a fake window
 * shell in place of the system's own. A key pressed on the recording listener's source is checked
 * against the main window's focus and, if forwarded, comes out as an emitted event whose JSON
 * payload the tests compare. The native backend has to be started first, and the number of sources
 * counted just before a recording starts is the index of that recording's own source. Forwarding
 * happens on another thread, so results are polled for, and the absence of events is checked only
 * after some other sign that the keys were handled.
 */
#include "shortcuts/key_recording.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "shortcuts/backend/key_event.h"
#include "os/fake/fake_key_source.h"
#include "shortcuts/native_keyboard.h"
#include "shortcuts/startup.h"
#include "shortcut_fixture.h"

namespace brindlow::shortcuts::native_keyboard {
namespace {

using settings::KeyboardImplementation;
using shortcuts::backend::Key;
using shortcuts::backend::KeyEvent;
using shortcuts::backend::Modifiers;
using testing_support::ShortcutFixture;

// The two descriptions of one combination differ on purpose. The modifiers list holds a kind only
// when both its sides are set, while hotkey_string also spells out a single side: CTRL_LEFT gives
// an empty list and "ctrl_left", CTRL gives ["ctrl"] and "ctrl". FN has no sides and appears in
// both.
TEST(KeyEventPayload, WritesTheCombinationAsChangeBindingStoresIt) {
  struct Case {
    const char* name;
    std::uint32_t mask;
    // An empty key stands for a combination of modifiers alone and is written as JSON null, not
    // left out.
    std::optional<Key> key;
    bool down;
    const char* payload;
  };
  const Case cases[] = {
      {"one side only", Modifiers::CTRL_LEFT, std::nullopt, true,
       R"({"modifiers":[],"key":null,"is_key_down":true,"hotkey_string":"ctrl_left"})"},
      {"both sides", Modifiers::CTRL, Key::Space, true,
       R"({"modifiers":["ctrl"],"key":"space","is_key_down":true,"hotkey_string":"ctrl+space"})"},
      {"mixed sides", Modifiers::OPT_LEFT | Modifiers::SHIFT_RIGHT, Key::Space, false,
       R"({"modifiers":[],"key":"space","is_key_down":false,"hotkey_string":"option_left+shift_right+space"})"},
      {"every kind", Modifiers::CTRL | Modifiers::OPT | Modifiers::SHIFT | Modifiers::CMD | Modifiers::FN, Key::F6, true,
       R"({"modifiers":["ctrl","option","shift","command","fn"],"key":"f6","is_key_down":true,)"
       R"("hotkey_string":"ctrl+option+shift+command+fn+f6"})"},
      {"fn", Modifiers::FN, std::nullopt, true,
       R"({"modifiers":["fn"],"key":null,"is_key_down":true,"hotkey_string":"fn"})"},
      {"nothing", 0, std::nullopt, false, R"({"modifiers":[],"key":null,"is_key_down":false,"hotkey_string":""})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyEvent event;
    event.modifiers = Modifiers(c.mask);
    event.key = c.key;
    event.is_key_down = c.down;
    // Comparing the dumped text instead of parsed JSON pins the order of the fields as well as
    // their values.
    EXPECT_EQ(key_event_payload(event).dump(), c.payload);
  }
}

// The native backend running over fake key sources; each listener gets a
// source of its own, so the recording listener's is the last one made.
class RecordingFixture : public ShortcutFixture {
 public:
  RecordingFixture() {
    // Runs once for each listener made. The fixture keeps a share of every source, so a test can
    // still press keys on one, or ask whether it runs, after its listener has let it go.
    facilities->key_source = [this] {
      std::lock_guard lock(sources_mutex_);
      sources_.push_back(std::make_shared<os::FakeKeySource>());
      return std::shared_ptr<os::KeySource>(sources_.back());
    };
    // No test here turns a main loop, so work meant for the main thread, such as the focus check,
    // has to run as soon as it is posted.
    shell->set_run_main_tasks_immediately(true);
  }

  // A successful initialization is not enough: recording also asks for the native state, and
  // answers "NativeKeyboardState not initialized" without it.
  bool start_native() { return initialize_shortcuts(app).is_ok() && app.try_state<NativeKeyboardState>(); }

  std::shared_ptr<shell::fake::FakeWindow> open_main(bool focused = true) {
    shell::WindowOptions options;
    options.label = "main";
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns one.
    EXPECT_TRUE(shell->create_window(options).is_ok());
    auto window = shell->fake_window("main");
    window->set_focused(focused);
    return window;
  }

  // Null when no source with that index has been made yet.
  std::shared_ptr<os::FakeKeySource> source(std::size_t index) {
    std::lock_guard lock(sources_mutex_);
    return index < sources_.size() ? sources_[index] : nullptr;
  }
  std::size_t source_count() {
    std::lock_guard lock(sources_mutex_);
    return sources_.size();
  }

  std::vector<shell::fake::EmittedEvent> key_events() const { return shell->events_named(KEY_EVENT_NAME); }

  // The recording thread sees this key and the ones before it.
  void press_space(os::FakeKeySource& keys) {
    // Two key events, so two emitted events when both are forwarded.
    keys.press(os::us_key::SPACE);
    keys.release(os::us_key::SPACE);
  }

 private:
  // Guards sources_, so the factory may run on another thread while a test reads the list.
  std::mutex sources_mutex_;
  std::vector<std::shared_ptr<os::FakeKeySource>> sources_;
};

// Covers two separate refusals: first no native state exists at all, then it exists but the
// settings name another implementation.
TEST(KeyRecording, RefusedUnlessTheNativeBackendServes) {
  RecordingFixture f;
  EXPECT_EQ(start_native_keyboard_recording(f.app, "transcribe").error(), "NativeKeyboardState not initialized");
  EXPECT_EQ(stop_native_keyboard_recording(f.app).error(), "NativeKeyboardState not initialized");

  ASSERT_TRUE(f.start_native());
  f.change_settings([](settings::AppSettings& s) { s.keyboard_implementation = KeyboardImplementation::Shell; });
  // Counted after the settings change, so that only a listener made by the refused start could
  // raise the number.
  const auto sources = f.source_count();
  for (auto answer : {start_native_keyboard_recording(f.app, "transcribe"), stop_native_keyboard_recording(f.app)}) {
    ASSERT_TRUE(answer.is_err());
    EXPECT_EQ(answer.error(), "Native keyboard backend is not the active keyboard implementation");
  }
  EXPECT_EQ(f.source_count(), sources) << "no listener was made";
  EXPECT_FALSE(f.app.try_state<NativeKeyboardState>()->recording_active.load());
}

TEST(KeyRecording, ListenerFailureChangesNothing) {
  RecordingFixture f;
  ASSERT_TRUE(f.start_native());
  auto unavailable = std::make_shared<os::FakeKeySource>();
  unavailable->set_capture_unavailable("The X display cannot be opened");
  // Swapped in only after the backend has started, so the failure hits the recording listener and
  // not the backend's own.
  f.facilities->key_source = [unavailable] { return unavailable; };
  auto answer = start_native_keyboard_recording(f.app, "transcribe");
  ASSERT_TRUE(answer.is_err());
  // rfind with position 0 matches at the start only, which makes this a prefix check; the source's
  // own reason may follow it.
  EXPECT_EQ(answer.error().rfind("Failed to create keyboard listener: ", 0), 0u) << answer.error();
  auto state = f.app.try_state<NativeKeyboardState>();
  EXPECT_FALSE(state->recording_active.load());
  std::lock_guard lock(state->recording_mutex);
  EXPECT_FALSE(state->recording_listener);
}

TEST(KeyRecording, StartStopStartForwardsEveryKeyToTheFocusedMainWindow) {
  RecordingFixture f;
  ASSERT_TRUE(f.start_native());
  f.open_main();
  // With one source made so far, for example, this is 1, and source(1) is the one the recording
  // makes next.
  const auto native_sources = f.source_count();

  ASSERT_TRUE(start_native_keyboard_recording(f.app, "transcribe").is_ok());
  // The refused start must make no source either, or the second run's source would not be at
  // native_sources + 1 below.
  EXPECT_EQ(start_native_keyboard_recording(f.app, "transcribe").error(), "Already recording");
  auto keys = f.source(native_sources);
  ASSERT_TRUE(keys);
  EXPECT_TRUE(keys->running());
  EXPECT_TRUE(keys->swallowed().empty()) << "recording never keeps a key from the focused application";

  // The mask describes the modifiers held before the key, so Control's own press carries none.
  // CONTROL_MASK names no side; the "ctrl_left" in the second payload has to be remembered from
  // this press.
  keys->press(os::us_key::CONTROL_L);
  keys->press(os::us_key::SPACE, os::CONTROL_MASK);
  ASSERT_TRUE(ShortcutFixture::eventually([&] { return f.key_events().size() == 2; }));
  auto events = f.key_events();
  EXPECT_EQ(events[0].target, std::optional<std::string>("main"));
  EXPECT_EQ(events[0].payload.dump(),
            R"({"modifiers":[],"key":null,"is_key_down":true,"hotkey_string":"ctrl_left"})");
  EXPECT_EQ(events[1].payload.dump(),
            R"({"modifiers":[],"key":"space","is_key_down":true,"hotkey_string":"ctrl_left+space"})");

  ASSERT_TRUE(stop_native_keyboard_recording(f.app).is_ok());
  EXPECT_FALSE(keys->running()) << "the listener is dropped";
  EXPECT_TRUE(stop_native_keyboard_recording(f.app).is_ok()) << "a stop while off changes nothing";

  ASSERT_TRUE(start_native_keyboard_recording(f.app, "transcribe").is_ok());
  auto again = f.source(native_sources + 1);
  ASSERT_TRUE(again && again->running());
  // Drops the first run's events, so the counts below cover the second run alone.
  f.shell->clear_emitted();
  f.press_space(*again);
  again->press(os::us_key::ESCAPE);
  // Forwarded in order, each once: a second thread forwarding too would put
  // a space again where the escape belongs, or more events than keys.
  ASSERT_TRUE(ShortcutFixture::eventually([&] { return f.key_events().size() >= 3; }));
  // Copied once, so the count and the entries checked belong to the same moment.
  const auto forwarded = f.key_events();
  ASSERT_EQ(forwarded.size(), 3u) << "one recording thread forwards each key once";
  EXPECT_EQ(forwarded[0].payload["key"], "space");
  EXPECT_EQ(forwarded[1].payload["key"], "space");
  EXPECT_EQ(forwarded[1].payload["is_key_down"], false);
  EXPECT_EQ(forwarded[2].payload["key"], "escape");
  ASSERT_TRUE(stop_native_keyboard_recording(f.app).is_ok());
}

TEST(KeyRecording, KeysTypedWhileMainLacksTheFocusAreNotForwarded) {
  RecordingFixture f;
  ASSERT_TRUE(f.start_native());
  // Visible but not focused: recording may start in this state, and only the forwarding is held
  // back.
  auto main = f.open_main(/*focused=*/false);
  const auto native_sources = f.source_count();
  ASSERT_TRUE(start_native_keyboard_recording(f.app, "transcribe").is_ok());
  auto keys = f.source(native_sources);
  f.press_space(*keys);
  // Both keys judged on the main thread before the focus comes back: a key
  // still on its way there would be judged focused and sent.
  ASSERT_TRUE(ShortcutFixture::eventually([&] { return main->focus_asks() >= 2; }));
  EXPECT_TRUE(f.key_events().empty());
  EXPECT_TRUE(f.app.try_state<NativeKeyboardState>()->recording_active.load()) << "a visible main keeps recording";

  main->set_focused(true);
  f.press_space(*keys);
  // Only the second Space counts. Its press and release make two events; keys kept back from
  // before the focus change would make it four.
  EXPECT_TRUE(ShortcutFixture::eventually([&] { return f.key_events().size() == 2; }));
  ASSERT_TRUE(stop_native_keyboard_recording(f.app).is_ok());
}

// Both ways of losing the window must end a recording that nobody stopped. Each turn builds its
// own fixture, so no state carries over from the hidden case to the destroyed one.
TEST(KeyRecording, EndsWhenMainIsHiddenOrGone) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "hidden");
    RecordingFixture f;
    ASSERT_TRUE(f.start_native());
    auto main = f.open_main();
    const auto native_sources = f.source_count();
    ASSERT_TRUE(start_native_keyboard_recording(f.app, "transcribe").is_ok());
    auto keys = f.source(native_sources);
    ASSERT_TRUE(destroy ? main->close().is_ok() : main->hide().is_ok());
    // Without a key typed: the window is looked at while the thread idles.
    auto state = f.app.try_state<NativeKeyboardState>();
    ASSERT_TRUE(ShortcutFixture::eventually([&] { return !state->recording_active.load(); }));
    // The run is marked ended before its listener is let go (that waits for
    // the source's thread, outside the lock), so the source stops just after.
    EXPECT_TRUE(ShortcutFixture::eventually([&] { return !keys->running(); })) << "the listener is dropped";
    // The fixture still owns this source, so pressing on it is valid, but no listener is left to
    // pass the keys on.
    f.press_space(*keys);
    EXPECT_TRUE(f.key_events().empty());
    // A new start records again.
    if (!destroy) {
      // Only the hidden window can come back. It is given the focus explicitly, as keys are not
      // forwarded without it.
      ASSERT_TRUE(main->show().is_ok());
      main->set_focused(true);
      ASSERT_TRUE(start_native_keyboard_recording(f.app, "transcribe").is_ok());
      f.press_space(*f.source(native_sources + 1));
      EXPECT_TRUE(ShortcutFixture::eventually([&] { return f.key_events().size() == 2; }));
      ASSERT_TRUE(stop_native_keyboard_recording(f.app).is_ok());
    }
  }
}

}  // namespace
}  // namespace brindlow::shortcuts::native_keyboard
