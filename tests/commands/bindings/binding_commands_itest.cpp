// The binding commands and the implementation switch on a real X display:
// keys typed through XTEST reach the shortcut handler through whichever
// backend the commands left serving.
//
// Each case runs on an X server of its own, since both backends see every
// key of their display.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <unistd.h>

#include "os/global_shortcuts.h"
#include "os/key_source.h"
#include "commands/bindings/binding_commands.h"
#include "shortcuts/implementation_switch.h"
#include "shortcuts/native_keyboard.h"
#include "shortcuts/startup.h"
#include "shortcuts/shortcut_fixture.h"
#include "support/private_x_server.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/window_manager.h"
#include "shortcuts/window_menu.h"

namespace brindlow::commands::bindings::binding_itest {
namespace {

using shortcuts::testing_support::ShortcutFixture;

bool have_tools() { return access("/usr/bin/Xvfb", X_OK) == 0 && access("/usr/bin/xdotool", X_OK) == 0; }

// What reached the shortcut handler: the presses of every binding but the
// marker's, and the marker's presses. The marker is the history shortcut
// on F9, which the start-up and every backend switch register from the
// settings; it never goes on to the handler.
struct HandlerEvents {
  static constexpr const char* MARKER = "show_history";
  std::mutex mutex;
  std::condition_variable changed;
  int presses = 0;
  int marker_presses = 0;
};

// Presses reach the coordinator as starts and stops alternately; the fake
// clock is moved past the coordinator's debounce after each. Keys that must
// not reach are followed by the marker key: each backend hands its events
// on in the order the display saw the keys, so once the marker's press is
// in, no press of the keys before it is still on its way.
class PressCounter {
 public:
  PressCounter(ShortcutFixture& f, std::shared_ptr<HandlerEvents> events) : f_(f), events_(std::move(events)) {}
  int presses() const { return f_.starts.load() + f_.stops.load(); }
  bool type_and_expect(const std::string& keys, bool reaches) {
    const int before = presses();
    bool reached = false;
    if (reaches) {
      testing::type_keys_on_display(keys);
      reached = ShortcutFixture::eventually([&] { return presses() == before + 1; });
    } else {
      std::unique_lock lock(events_->mutex);
      const int presses_before = events_->presses;
      const int markers_before = events_->marker_presses;
      lock.unlock();
      testing::type_keys_on_display(keys);
      testing::type_keys_on_display("F9");
      lock.lock();
      const bool marked = events_->changed.wait_for(lock, std::chrono::seconds(20),
                                                    [&] { return events_->marker_presses > markers_before; });
      EXPECT_TRUE(marked) << "the marker key never reached the handler";
      reached = !marked || events_->presses != presses_before || presses() != before;
    }
    f_.clock->advance(std::chrono::seconds(1));
    return reached == reaches;
  }

 private:
  ShortcutFixture& f_;
  std::shared_ptr<HandlerEvents> events_;
};

// Before the shortcuts start: the backends read the bindings and the
// handler at their start.
std::shared_ptr<HandlerEvents> use_real_backends(ShortcutFixture& f) {
  f.facilities->key_source = [] { return os::make_system_key_source(); };
  f.facilities->global_shortcuts = os::make_system_global_shortcuts();
  // A loaded test machine can take longer than the product's 2 s to start
  // the native backend; the plug-in fallback is not what these cases test.
  f.facilities->native_start_wait = std::chrono::seconds(15);
  f.add_coordinator();
  auto events = std::make_shared<HandlerEvents>();
  f.change_settings([](settings::AppSettings& s) { s.bindings.at(HandlerEvents::MARKER).current_binding = "f9"; });
  f.facilities->on_event = [events, handler = f.facilities->on_event](const shell::AppHandle& app,
                                                                      const std::string& binding_id,
                                                                      const std::string& shortcut, bool pressed) {
    {
      std::lock_guard lock(events->mutex);
      if (binding_id == HandlerEvents::MARKER) {
        events->marker_presses += pressed ? 1 : 0;
      } else {
        events->presses += pressed ? 1 : 0;
      }
    }
    events->changed.notify_all();
    if (binding_id != HandlerEvents::MARKER) handler(app, binding_id, shortcut, pressed);
  };
  return events;
}

TEST(BindingCommandsOnX11, ChangedCombinationReplacesTheOldOne) {
  if (!have_tools()) GTEST_SKIP() << "needs Xvfb and xdotool";
  for (auto implementation : {settings::KeyboardImplementation::NativeKeyboard, settings::KeyboardImplementation::Shell}) {
    const bool native = implementation == settings::KeyboardImplementation::NativeKeyboard;
    SCOPED_TRACE(native ? "native backend" : "plug-in backend");
    testing::OwnDisplay display;
    ASSERT_TRUE(display.ok());
    ShortcutFixture f;
    f.change_settings([&](settings::AppSettings& s) { s.keyboard_implementation = implementation; });
    auto events = use_real_backends(f);
    auto initialized = shortcuts::initialize_shortcuts(f.app);
    ASSERT_TRUE(initialized.is_ok()) << initialized.error();
    ASSERT_EQ(f.app.try_state<shortcuts::NativeKeyboardState>() != nullptr, native);

    auto answer = change_binding(f.app, "transcribe", "ctrl+shift+k");
    ASSERT_TRUE(answer.is_ok() && answer.value().success) << (answer.is_ok() ? *answer.value().error : answer.error());
    PressCounter counter(f, events);
    EXPECT_TRUE(counter.type_and_expect("ctrl+shift+k", true));
    EXPECT_TRUE(counter.type_and_expect("alt+space", false));
    EXPECT_TRUE(counter.type_and_expect("ctrl+shift+k", true));

    // Suspended while the user records keys: nothing fires; resumed: back.
    ASSERT_TRUE(suspend_binding(f.app, "transcribe").is_ok());
    EXPECT_TRUE(counter.type_and_expect("ctrl+shift+k", false));
    ASSERT_TRUE(resume_binding(f.app, "transcribe").is_ok());
    EXPECT_TRUE(counter.type_and_expect("ctrl+shift+k", true));
  }
}

TEST(BindingCommandsOnX11, SwitchingBackendsKeepsTheDictationShortcut) {
  if (!have_tools()) GTEST_SKIP() << "needs Xvfb and xdotool";
  testing::OwnDisplay display;
  ASSERT_TRUE(display.ok());
  ShortcutFixture f;
  auto events = use_real_backends(f);
  ASSERT_TRUE(shortcuts::initialize_shortcuts(f.app).is_ok());
  ASSERT_TRUE(f.app.try_state<shortcuts::NativeKeyboardState>());
  PressCounter counter(f, events);
  EXPECT_TRUE(counter.type_and_expect("alt+space", true));

  for (const char* implementation : {"shell", "native_keyboard", "shell"}) {
    SCOPED_TRACE(implementation);
    auto switched = shortcuts::change_keyboard_implementation_setting(f.app, implementation);
    ASSERT_TRUE(switched.is_ok()) << switched.error();
    EXPECT_EQ(shortcuts::get_keyboard_implementation(f.app), implementation);
    EXPECT_TRUE(counter.type_and_expect("alt+space", true));
  }
  EXPECT_EQ(counter.presses(), 4);
}

// Under a window manager that holds Alt+Space: a change to keys someone
// else holds keeps the old keys working, and Reset lands where the start-up
// does instead of leaving no shortcut at all.
TEST(BindingCommandsOnX11, UnderAWindowManagerHoldingAltSpaceTheDictationShortcutStays) {
  if (!have_tools()) GTEST_SKIP() << "needs Xvfb and xdotool";
  if (!testing::WindowManager::installed()) GTEST_SKIP() << "needs openbox (scripts/bootstrap installs it)";
  for (auto implementation : {settings::KeyboardImplementation::NativeKeyboard, settings::KeyboardImplementation::Shell}) {
    const bool native = implementation == settings::KeyboardImplementation::NativeKeyboard;
    SCOPED_TRACE(native ? "native backend" : "plug-in backend");
    testing::OwnDisplay display;
    ASSERT_TRUE(display.ok());
    testing::TempDir scratch;
    testing::WindowManager manager(testing::WindowManager::Config::WindowMenuOnAltSpace, scratch.path());
    ASSERT_TRUE(manager.running());
    ASSERT_TRUE(testing::wait_until_window_manager_holds_alt_space(manager)) << "openbox never took Alt+Space";
    ShortcutFixture f;
    f.change_settings([&](settings::AppSettings& s) { s.keyboard_implementation = implementation; });
    auto events = use_real_backends(f);
    ASSERT_TRUE(shortcuts::initialize_shortcuts(f.app).is_ok());
    ASSERT_TRUE(change_binding(f.app, "transcribe", "ctrl+shift+k").value().success);
    PressCounter counter(f, events);

    auto refused = change_binding(f.app, "transcribe", "option+space");
    ASSERT_TRUE(refused.is_ok()) << refused.error();
    EXPECT_FALSE(refused.value().success);
    ASSERT_TRUE(refused.value().binding);
    EXPECT_EQ(refused.value().binding->current_binding, "ctrl+shift+k");
    EXPECT_TRUE(counter.type_and_expect("ctrl+shift+k", true)) << "the old keys still work";

    auto reset = reset_binding(f.app, "transcribe");
    ASSERT_TRUE(reset.is_ok()) << reset.error();
    ASSERT_TRUE(reset.value().success) << reset.value().error.value_or("");
    EXPECT_EQ(reset.value().binding->current_binding, "cmd+shift+space");
    EXPECT_EQ(f.settings().bindings.at("transcribe").current_binding, "cmd+shift+space");
    EXPECT_TRUE(counter.type_and_expect("super+shift+space", true));
    EXPECT_TRUE(counter.type_and_expect("ctrl+shift+k", false));
  }
}

}  // namespace
}  // namespace brindlow::commands::bindings::binding_itest
