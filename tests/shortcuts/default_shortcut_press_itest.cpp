// The main road on a real X display: after the shortcut start-up, typing the
// default dictation shortcut starts a dictation through the coordinator and
// typing it again stops it, with either keyboard backend serving.
//
// Each case runs on an X server of its own, since both backends see every
// key of their display.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <unistd.h>

#include "os/global_shortcuts.h"
#include "os/key_source.h"
#include "shortcuts/native_keyboard.h"
#include "shortcuts/startup.h"
#include "shortcut_fixture.h"
#include "support/log_capture.h"
#include "support/private_x_server.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/window_manager.h"
#include "window_menu.h"

namespace brindlow::shortcuts::press_itest {
namespace {

using testing_support::ShortcutFixture;

TEST(ShortcutPressOnX11, DefaultShortcutStartsAndStopsADictation) {
  if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0)
    GTEST_SKIP() << "needs Xvfb and xdotool";
  for (auto implementation : {settings::KeyboardImplementation::NativeKeyboard, settings::KeyboardImplementation::Shell}) {
    const bool native = implementation == settings::KeyboardImplementation::NativeKeyboard;
    SCOPED_TRACE(native ? "native backend" : "plug-in backend");
    testing::OwnDisplay display;
    ASSERT_TRUE(display.ok());
    ShortcutFixture f;
    f.change_settings([&](settings::AppSettings& s) { s.keyboard_implementation = implementation; });
    f.facilities->key_source = [] { return os::make_system_key_source(); };
    f.facilities->global_shortcuts = os::make_system_global_shortcuts();
    f.add_coordinator();

    ASSERT_TRUE(initialize_shortcuts(f.app).is_ok());
    EXPECT_EQ(f.app.try_state<NativeKeyboardState>() != nullptr, native);

    testing::type_keys_on_display("alt+space");
    ASSERT_TRUE(ShortcutFixture::eventually([&] { return f.starts.load() == 1; }));
    EXPECT_EQ(f.coordinator->current_stage().stage, dictation::TranscriptionLifecycleState::Recording);
    // Past the coordinator's debounce of presses.
    f.clock->advance(std::chrono::seconds(1));
    testing::type_keys_on_display("alt+space");
    ASSERT_TRUE(ShortcutFixture::eventually([&] { return f.stops.load() == 1; }));
    EXPECT_EQ(f.starts.load(), 1);
    EXPECT_EQ(f.coordinator->current_stage().stage, dictation::TranscriptionLifecycleState::Completed);
  }
}

// Alt+Space opens the window menu of most desktops: the window manager
// holds it, so it is no combination of ours. The fallback is chosen, saved
// and logged once, and it is the one that works.
TEST(ShortcutPressOnX11, ACombinationTheWindowManagerHoldsFallsBackOnce) {
  if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0)
    GTEST_SKIP() << "needs Xvfb and xdotool";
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
    f.facilities->key_source = [] { return os::make_system_key_source(); };
    f.facilities->global_shortcuts = os::make_system_global_shortcuts();
    f.add_coordinator();
    testing::LogCapture logs;

    ASSERT_TRUE(initialize_shortcuts(f.app).is_ok());
    EXPECT_EQ(f.settings().bindings.at("transcribe").current_binding, "cmd+shift+space");
    EXPECT_EQ(f.writes(), 1);
    std::size_t fallbacks = 0;
    for (const auto& record : logs.records()) {
      if (record.message.find("failed during init") != std::string::npos) ++fallbacks;
      // No warning per attempt (one stood in the log for every press).
      if (record.level == logging::Level::Error || record.level == logging::Level::Warn) {
        EXPECT_EQ(record.message.find("Another program holds"), std::string::npos) << record.message;
      }
    }
    EXPECT_EQ(fallbacks, 1u);

    testing::type_keys_on_display("super+shift+space");
    ASSERT_TRUE(ShortcutFixture::eventually([&] { return f.starts.load() == 1; }));
  }
}

}  // namespace
}  // namespace brindlow::shortcuts::press_itest
