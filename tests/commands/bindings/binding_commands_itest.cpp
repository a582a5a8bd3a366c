// The binding commands and the implementation switch on a real X display:
// keys typed through XTEST reach the shortcut handler through whichever
// backend the commands left serving.
//
// Each case runs on an X server of its own, since both backends see every
// key of their display.

#include <gtest/gtest.h>

#include <cstdlib>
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

// Presses reach the coordinator as starts and stops alternately; the fake
// clock is moved past the coordinator's debounce after each.
class PressCounter {
 public:
  explicit PressCounter(ShortcutFixture& f) : f_(f) {}
  int presses() const { return f_.starts.load() + f_.stops.load(); }
  bool type_and_expect(const std::string& keys, bool reaches) {
    const int before = presses();
    testing::type_keys_on_display(keys);
    bool reached = reaches ? ShortcutFixture::eventually([&] { return presses() == before + 1; })
                           : (std::this_thread::sleep_for(std::chrono::milliseconds(300)), presses() != before);
    f_.clock->advance(std::chrono::seconds(1));
    return reached == reaches;
  }

 private:
  ShortcutFixture& f_;
};

void use_real_backends(ShortcutFixture& f) {
  f.facilities->key_source = [] { return os::make_system_key_source(); };
  f.facilities->global_shortcuts = os::make_system_global_shortcuts();
  // A loaded test machine can take longer than the product's 2 s to start
  // the native backend; the plug-in fallback is not what these cases test.
  f.facilities->native_start_wait = std::chrono::seconds(15);
  f.add_coordinator();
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
    use_real_backends(f);
    auto initialized = shortcuts::initialize_shortcuts(f.app);
    ASSERT_TRUE(initialized.is_ok()) << initialized.error();
    ASSERT_EQ(f.app.try_state<shortcuts::NativeKeyboardState>() != nullptr, native);

    auto answer = change_binding(f.app, "transcribe", "ctrl+shift+k");
    ASSERT_TRUE(answer.is_ok() && answer.value().success) << (answer.is_ok() ? *answer.value().error : answer.error());
    PressCounter counter(f);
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
  use_real_backends(f);
  ASSERT_TRUE(shortcuts::initialize_shortcuts(f.app).is_ok());
  ASSERT_TRUE(f.app.try_state<shortcuts::NativeKeyboardState>());
  PressCounter counter(f);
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
    use_real_backends(f);
    ASSERT_TRUE(shortcuts::initialize_shortcuts(f.app).is_ok());
    ASSERT_TRUE(change_binding(f.app, "transcribe", "ctrl+shift+k").value().success);
    PressCounter counter(f);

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
