/*
 * Switches the keyboard implementation between the native backend and the shell's plug-in, and
 * checks that the bindings move with it. A test usually starts the stored backend with
 * initialize_shortcuts, calls change_keyboard_implementation_setting, then compares what the two
 * sides hold: hotkeys->registered() for the plug-in and swallowed() on the fake key source for the
 * native one. Once started, the native backend stays in the app's state after a switch away, so a
 * later switch back uses the same source. Saved settings, log lines and the settings-changed event
 * are checked along the way.
 */
#include "shortcuts/implementation_switch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "common/json/codec.h"
#include "os/fake/fake_key_source.h"
#include "shortcuts/key_recording.h"
#include "shortcuts/native_keyboard.h"
#include "shortcuts/plugin_impl.h"
#include "shortcuts/recording_shortcuts.h"
#include "shortcuts/startup.h"
#include "shortcut_fixture.h"
#include "support/log_capture.h"

namespace brindlow::shortcuts {
namespace {

using settings::KeyboardImplementation;
using testing_support::ShortcutFixture;

// The unbound defaults: every backend refuses an empty combination, but
// their default is that same empty one, so a switch changes nothing there
// and must not list them as reset.
const std::vector<std::string> UNBOUND_IDS{"agent_key",   "copy_latest_history", "meeting_key",
                                           "note_key",    "show_history",        "toggle_language"};

// Adds a key source factory to the shared fixture that counts the sources it makes and keeps the
// newest. Only that one can be fetched, so a test that needs an earlier source must take it before
// another is made.
class SwitchFixture : public ShortcutFixture {
 public:
  SwitchFixture() {
    facilities->key_source = [this]() -> std::shared_ptr<os::KeySource> {
      std::lock_guard lock(sources_mutex_);
      // Counted before the capture check, so a source that refuses to capture is counted too, and
      // it also becomes last_.
      ++sources_made_;
      auto made = std::make_shared<os::FakeKeySource>();
      if (!native_can_capture_) made->set_capture_unavailable("The X display cannot be opened");
      last_ = made;
      return made;
    };
    shell->set_run_main_tasks_immediately(true);
  }

  // Edits the stored choice without running a switch, so it belongs before initialize_shortcuts.
  // Such edits do not show in writes(): the first test stores a value and still expects 0.
  void store(KeyboardImplementation implementation) {
    change_settings([&](settings::AppSettings& s) { s.keyboard_implementation = implementation; });
  }
  // Affects sources made from now on; one that was already handed out keeps capturing.
  void refuse_native() {
    std::lock_guard lock(sources_mutex_);
    native_can_capture_ = false;
  }
  int sources_made() {
    std::lock_guard lock(sources_mutex_);
    return sources_made_;
  }
  // Null until the factory has been called once.
  std::shared_ptr<os::FakeKeySource> last_source() {
    std::lock_guard lock(sources_mutex_);
    return last_;
  }
  // Compares text exactly, so the combination must be spelled as the plug-in registered it:
  // "alt+space", not "option+space".
  bool plugin_holds(const std::string& text) const {
    auto held = hotkeys->registered();
    return std::find(held.begin(), held.end(), text) != held.end();
  }
  std::vector<shell::fake::EmittedEvent> changes() const { return shell->events_named("settings-changed"); }

  // Types option+space on the native source.
  static void press_dictation_keys(os::FakeKeySource& keys) {
    // The mask is the state before the event, so ALT_L goes down with none, and its own release
    // still carries ALT.
    keys.press(os::us_key::ALT_L);
    keys.press(os::us_key::SPACE, os::ALT_MASK);
    keys.release(os::us_key::SPACE, os::ALT_MASK);
    keys.release(os::us_key::ALT_L, os::ALT_MASK);
  }

 private:
  // Guards the three members below, which the factory writes and the test reads.
  std::mutex sources_mutex_;
  int sources_made_ = 0;
  bool native_can_capture_ = true;
  std::shared_ptr<os::FakeKeySource> last_;
};

// Asking for the implementation already stored answers with success and touches nothing. The
// shortcuts are not initialized here, so a single source, plug-in call, write or event would have
// to come from the switch itself.
TEST(KeyboardImplementationSwitch, SameImplementationDoesNothing) {
  for (auto implementation : {KeyboardImplementation::Shell, KeyboardImplementation::NativeKeyboard}) {
    SwitchFixture f;
    f.store(implementation);
    const std::string text(json::text_of(implementation));
    EXPECT_EQ(get_keyboard_implementation(f.app), text);
    auto answer = change_keyboard_implementation_setting(f.app, text);
    ASSERT_TRUE(answer.is_ok());
    EXPECT_EQ(json::to_compact(answer.value()), R"({"success":true,"reset_bindings":[]})");
    EXPECT_EQ(f.writes(), 0);
    EXPECT_TRUE(f.shell->emitted().empty());
    EXPECT_TRUE(f.hotkeys->calls().empty());
    EXPECT_EQ(f.sources_made(), 0);
  }
}

// Text that names no implementation is taken as the plug-in. The native backend is the one running
// beforehand, since nothing else was stored.
TEST(KeyboardImplementationSwitch, UnknownTextMovesTheBindingsToThePlugin) {
  SwitchFixture f;
  ASSERT_TRUE(initialize_shortcuts(f.app).is_ok());
  // Kept from before the switch to check at the end that this very source swallows nothing any
  // more.
  auto native_keys = f.last_source();
  ASSERT_FALSE(native_keys->swallowed().empty());
  // The plug-in cannot serve fn: reset to the default combination.
  f.change_settings([](settings::AppSettings& s) { s.bindings["whisper_mode"].current_binding = "fn+w"; });
  testing::LogCapture logs;

  auto answer = change_keyboard_implementation_setting(f.app, "foo");
  ASSERT_TRUE(answer.is_ok()) << answer.error();
  const std::vector<std::string> expected_reset{"whisper_mode"};
  EXPECT_EQ(answer.value().reset_bindings, expected_reset);
  // Still empty and absent from the reset list, although the plug-in refuses an empty combination.
  for (const auto& id : UNBOUND_IDS) EXPECT_EQ(f.settings().bindings.at(id).current_binding, "") << id;
  EXPECT_TRUE(logs.contains("Switching keyboard implementation from NativeKeyboard to Shell"));
  EXPECT_TRUE(logs.contains("Keyboard implementation switched to Shell"));
  EXPECT_TRUE(logs.contains("Shortcut 'whisper_mode' (fn+w) is invalid for Shell: "));

  EXPECT_EQ(get_keyboard_implementation(f.app), "shell");
  EXPECT_EQ(f.settings().bindings.at("whisper_mode").current_binding, "ctrl+alt+w");
  EXPECT_TRUE(native_keys->swallowed().empty()) << "the native backend let go of every binding";
  EXPECT_TRUE(f.plugin_holds("alt+space"));
  // Command and whisper mode do nothing when pressed: their keys stay free.
  for (const char* free : {"ctrl+alt+c", "ctrl+alt+w"}) EXPECT_FALSE(f.plugin_holds(free)) << free;
  EXPECT_FALSE(f.plugin_holds("alt+shift+space")) << "post-processing is off";
  EXPECT_FALSE(f.plugin_holds("escape"));
  EXPECT_FALSE(f.plugin_holds("f6"));

  auto changes = f.changes();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_FALSE(changes[0].target) << "to every window";
  shell::Json expected = shell::Json::object();
  expected["setting"] = "keyboard_implementation";
  // The event repeats the caller's text as given, while the setting is saved and read back as
  // "shell".
  expected["value"] = "foo";
  expected["reset_bindings"] = expected_reset;
  EXPECT_EQ(changes[0].payload, expected);
}

TEST(KeyboardImplementationSwitch, FirstNativeStartRegistersEverythingItself) {
  SwitchFixture f;
  f.store(KeyboardImplementation::Shell);
  // Enabled before the start so that two bindings are active, alt+space and alt+shift+space; the
  // native source must end up swallowing both.
  f.change_settings([](settings::AppSettings& s) { s.post_process_enabled = true; });
  ASSERT_TRUE(initialize_shortcuts(f.app).is_ok());
  ASSERT_TRUE(f.plugin_holds("alt+shift+space"));

  auto answer = change_keyboard_implementation_setting(f.app, "native_keyboard");
  ASSERT_TRUE(answer.is_ok()) << answer.error();
  EXPECT_TRUE(answer.value().reset_bindings.empty()) << "unbound bindings are the native start's business";
  // Unlike a switch to the plug-in, a first native start sends no settings-changed event.
  EXPECT_TRUE(f.changes().empty());
  EXPECT_TRUE(f.app.try_state<NativeKeyboardState>());
  EXPECT_EQ(get_keyboard_implementation(f.app), "native_keyboard");
  EXPECT_TRUE(f.hotkeys->registered().empty());
  EXPECT_EQ(f.last_source()->swallowed().size(), 2u);  // transcribe, with post-processing
}

TEST(KeyboardImplementationSwitch, FailedNativeStartRevertsToThePlugin) {
  SwitchFixture f;
  f.store(KeyboardImplementation::Shell);
  ASSERT_TRUE(initialize_shortcuts(f.app).is_ok());
  // Refused only after the plug-in has started, so the switch fails on the way to the native
  // backend and has something to go back to.
  f.refuse_native();
  f.add_coordinator();
  testing::LogCapture logs;

  auto answer = change_keyboard_implementation_setting(f.app, "native_keyboard");
  ASSERT_TRUE(answer.is_err());
  const std::string prefix = "Failed to initialize native keyboard backend: ";
  // rfind with position 0 can match only at the start, so this checks that the error begins with
  // the prefix.
  EXPECT_EQ(answer.error().rfind(prefix, 0), 0u) << answer.error();
  EXPECT_NE(answer.error().find("reverted to the shell's global-shortcut plug-in"), std::string::npos);
  EXPECT_TRUE(logs.contains(prefix));
  EXPECT_EQ(get_keyboard_implementation(f.app), "shell");
  EXPECT_FALSE(f.app.try_state<NativeKeyboardState>());

  ASSERT_TRUE(f.plugin_holds("alt+space"));
  // Being registered is not enough: the press must also reach the coordinator, which shows the
  // restored binding works.
  ASSERT_TRUE(f.hotkeys->fire("alt+space", os::HotKeyState::Pressed));
  EXPECT_TRUE(ShortcutFixture::eventually([&] { return f.starts.load() == 1; }));
}

// One dictation spans both switches: a press on the plug-in starts it, and a press on the native
// source stops it after the way back.
TEST(KeyboardImplementationSwitch, NativeToPluginToNativeKeepsTheDictationShortcut) {
  SwitchFixture f;
  f.add_coordinator();
  ASSERT_TRUE(initialize_shortcuts(f.app).is_ok());
  auto native_keys = f.last_source();

  ASSERT_TRUE(change_keyboard_implementation_setting(f.app, "shell").is_ok());
  ASSERT_TRUE(f.hotkeys->fire("alt+space", os::HotKeyState::Pressed));
  ASSERT_TRUE(ShortcutFixture::eventually([&] { return f.starts.load() == 1; }));
  f.hotkeys->fire("alt+space", os::HotKeyState::Released);
  // Moves the fixture's clock past the coordinator's debounce, or the next press could be dropped
  // as a repeat.
  f.clock->advance(std::chrono::seconds(1));

  auto back = change_keyboard_implementation_setting(f.app, "native_keyboard");
  ASSERT_TRUE(back.is_ok()) << back.error();
  EXPECT_EQ(f.sources_made(), 1) << "the native backend kept running and is not started again";
  EXPECT_TRUE(back.value().reset_bindings.empty()) << "no key changed on the way back";
  EXPECT_TRUE(f.hotkeys->registered().empty()) << "the plug-in let go of every binding";
  // Typed on the source from the first start, which works only if the native backend still listens
  // to it.
  SwitchFixture::press_dictation_keys(*native_keys);
  EXPECT_TRUE(ShortcutFixture::eventually([&] { return f.stops.load() == 1; }));
}

TEST(KeyboardImplementationSwitch, LeavingTheNativeBackendEndsKeyRecording) {
  SwitchFixture f;
  ASSERT_TRUE(initialize_shortcuts(f.app).is_ok());
  shell::WindowOptions main;
  main.label = "main";
  ASSERT_TRUE(f.shell->create_window(main).is_ok());
  ASSERT_TRUE(native_keyboard::start_native_keyboard_recording(f.app, "transcribe").is_ok());
  // Fetched after recording has begun, so this is the newest source, the one whose listener the
  // switch has to end.
  auto recording_keys = f.last_source();
  ASSERT_TRUE(recording_keys->running());

  ASSERT_TRUE(change_keyboard_implementation_setting(f.app, "shell").is_ok());
  // The native state is still there after the switch; only its recording has ended.
  EXPECT_FALSE(f.app.try_state<NativeKeyboardState>()->recording_active.load());
  EXPECT_FALSE(recording_keys->running()) << "no listener is left watching the keyboard";
}

// What each backend holds after a switch, with and without a dictation
// running through it: the old one nothing, and after the dictation's stop
// neither holds a per-recording key.
TEST(KeyboardImplementationSwitch, MovesExactlyWhatTheOldBackendHolds) {
  // Native is the default start. Plugin stores the plug-in first, so the switch is the native
  // backend's first start. PluginWithNativeRunning starts natively and switches away once, so the
  // tested switch finds that backend already up.
  enum class From { Native, Plugin, PluginWithNativeRunning };
  struct Case {
    const char* name;
    From from;
    bool recording;
  };
  const Case cases[] = {
      {"native to plug-in, idle", From::Native, false},
      {"native to plug-in, recording", From::Native, true},
      {"plug-in to a first native start, idle", From::Plugin, false},
      {"plug-in to a first native start, recording", From::Plugin, true},
      {"plug-in to the running native backend, idle", From::PluginWithNativeRunning, false},
      {"plug-in to the running native backend, recording", From::PluginWithNativeRunning, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchFixture f;
    f.change_settings([](settings::AppSettings& s) {
      // One action with key 1, which gives the per-recording id "action_1" expected below.
      settings::PostProcessAction action;
      action.key = 1;
      action.name = "Tidy";
      s.post_process_actions = {action};
    });
    if (c.from == From::Plugin) f.store(KeyboardImplementation::Shell);
    ASSERT_TRUE(initialize_shortcuts(f.app).is_ok());
    if (c.from == From::PluginWithNativeRunning) {
      ASSERT_TRUE(change_keyboard_implementation_setting(f.app, "shell").is_ok());
    }
    AppRecordingShortcuts dictation(f.app);
    // Registers the per-recording keys with whichever backend serves now, before the switch, so
    // that the switch has to carry them over.
    if (c.recording) dictation.register_recording_shortcuts(f.settings());

    const bool to_native = c.from != From::Native;
    auto answer = change_keyboard_implementation_setting(f.app, to_native ? "native_keyboard" : "shell");
    ASSERT_TRUE(answer.is_ok()) << answer.error();
    auto native = f.app.try_state<NativeKeyboardState>();
    ASSERT_TRUE(native);
    // Reads the bindings anew at each call, so the same lambda serves before and after the
    // dictation's stop.
    auto native_ids = [&] {
      std::vector<std::string> ids;
      for (const auto& b : native->held().snapshot()) ids.push_back(b.id);
      return ids;
    };
    auto plugin_ids = [&] {
      std::vector<std::string> ids;
      for (const auto& b : plugin_impl::held(f.app).snapshot()) ids.push_back(b.id);
      return ids;
    };
    const std::vector<std::string> at_rest{"transcribe"};
    // The vectors are compared element by element, so the order counts as well. One binding at
    // rest and three more while recording make the 4 and 1 grabs checked below.
    std::vector<std::string> during = {"action_1", "cancel", "pause", "transcribe"};
    if (to_native) {
      EXPECT_TRUE(f.hotkeys->registered().empty()) << "the plug-in keeps a grab";
      EXPECT_TRUE(plugin_ids().empty());
      EXPECT_EQ(native_ids(), c.recording ? during : at_rest);
      EXPECT_EQ(f.last_source()->swallowed().size(), c.recording ? 4u : 1u);
    } else {
      EXPECT_TRUE(native_ids().empty()) << "the native backend keeps a grab";
      EXPECT_TRUE(f.last_source()->swallowed().empty());
      EXPECT_EQ(plugin_ids(), c.recording ? during : at_rest);
      EXPECT_EQ(f.hotkeys->registered().size(), c.recording ? 4u : 1u);
    }

    // The keys were registered with the old backend but must be removed from the new one. From
    // native to plug-in, action_1, cancel and pause have moved to the plug-in, and the stop leaves
    // only transcribe there. In the idle cases nothing was registered, and transcribe must survive
    // the call just the same.
    dictation.unregister_recording_shortcuts();
    EXPECT_EQ(to_native ? native_ids() : plugin_ids(), at_rest) << "the stop left a per-recording key";
    EXPECT_TRUE((to_native ? plugin_ids() : native_ids()).empty());
    EXPECT_TRUE(to_native ? f.hotkeys->registered().empty() : f.last_source()->swallowed().empty());
  }
}

}  // namespace
}  // namespace brindlow::shortcuts
