// Key recording in the desktop shell on the X display of scripts/test-env:
// keys typed through XTEST while "main" holds the focus reach its page with
// their sides, no other window's page hears them, and keys typed into
// another application reach no page at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <span>
#include <thread>
#include <unistd.h>
#include <vector>

#include "os/global_shortcuts.h"
#include "os/key_source.h"
#include "settings/defaults.h"
#include "shell/gtk/gtk_shell.h"
#include "shortcuts/facilities.h"
#include "shortcuts/key_recording.h"
#include "shortcuts/native_keyboard.h"
#include "shortcuts/startup.h"
#include "support/focused_x_window.h"
#include "support/subprocess.h"

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>

namespace brindlow::app::assets {
std::span<const shell::EmbeddedAsset> shortcut_test_assets();
}

namespace brindlow::shortcuts::recording_itest {
namespace {

using shell::AppHandle;

struct SeenKey {
  std::string window;
  shell::Json payload;
};

class SeenKeys {
 public:
  static bool is_marker(const SeenKey& key) { return key.payload.contains("marker"); }
  void add(const shell::FrontendEvent& event) {
    std::lock_guard lock(mutex_);
    seen_.push_back({event.window_label, event.payload});
  }
  std::vector<SeenKey> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(seen_, {});
  }
  std::size_t size() {
    std::lock_guard lock(mutex_);
    return seen_.size();
  }
  std::size_t count_markers() {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(seen_.begin(), seen_.end(), is_marker));
  }
  std::vector<SeenKey> take_without_markers() {
    std::vector<SeenKey> taken = take();
    std::erase_if(taken, is_marker);
    return taken;
  }

 private:
  std::mutex mutex_;
  std::vector<SeenKey> seen_;
};

template <class F>
auto on_main(const AppHandle& app, F task) {
  std::promise<decltype(task())> answer;
  auto posted = app.run_on_main_thread([&] { answer.set_value(task()); });
  if (posted.is_err()) throw std::runtime_error(posted.error());
  return answer.get_future().get();
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

void xdotool_key(const std::string& keys) {
  testing::ProcessOptions options;
  options.env["DISPLAY"] = std::getenv("DISPLAY");
  auto result = testing::run_process({"/usr/bin/xdotool", "key", keys}, options);
  if (result.exit_code != 0) throw std::runtime_error("xdotool failed: " + result.err);
}

// A plain top-level window of another client that takes the keyboard focus,
// standing in for the user's other application.
class OtherApplication : public testing::FocusedXWindow {
 public:
  OtherApplication() : FocusedXWindow(700, 500, NoEventMask) {}
};

shell::WindowOptions page_window(const std::string& label, double x) {
  shell::WindowOptions options;
  options.label = label;
  options.page = "shortcut/pages/keys.html";
  options.title = "key recording " + label;
  options.width = 400;
  options.height = 300;
  options.x = x;
  options.y = 40;
  options.focus = label == "main";
  return options;
}

TEST(KeyRecordingOnX11, KeysReachTheFocusedMainWindowOnly) {
  if (!std::getenv("BRINDLOW_TEST_DISPLAY")) GTEST_SKIP() << "needs the X display of scripts/test-env";
  if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "needs xdotool";

  // Before the shell: the shell's state keeps the facilities that read it.
  std::mutex settings_mutex;
  settings::AppSettings stored = settings::get_default_settings();

  shell::ShellConfig config;
  config.assets.add(app::assets::shortcut_test_assets());
  config.open_external = [](const std::string&) {};
  config.setup = [](const AppHandle& app) -> Result<void> {
    // A second command window with the same page: it must never hear a key.
    for (auto options : {page_window("main", 40), page_window("agent_overlay", 480)}) {
      auto window = app->create_window(options);
      if (window.is_err()) return std::move(window).take_error();
    }
    return ok();
  };
  auto built = shell::gtk::build_gtk_shell(std::move(config));
  ASSERT_TRUE(built.is_ok()) << built.error();
  auto gtk = built.value();
  AppHandle app(gtk);

  auto facilities = std::make_shared<ShortcutFacilities>();
  facilities->read_settings = [&] {
    std::lock_guard lock(settings_mutex);
    return stored;
  };
  facilities->write_settings = [&](const settings::AppSettings& s) {
    std::lock_guard lock(settings_mutex);
    stored = s;
  };
  facilities->key_source = [] { return os::make_system_key_source(); };
  facilities->global_shortcuts = os::make_system_global_shortcuts();
  facilities->spawn_task = [](std::function<void()> task) { task(); };
  // A loaded test machine can take longer than the product's 2 s.
  facilities->native_start_wait = std::chrono::seconds(15);
  app.manage(facilities);

  SeenKeys seen;
  app.listen("seen-key", [&seen](const shell::FrontendEvent& event) { seen.add(event); });

  std::vector<std::string> failures;
  std::vector<SeenKey> while_focused;
  std::size_t while_elsewhere = 0;
  std::thread steps([&] {
    auto fail = [&](std::string what) { failures.push_back(std::move(what)); };
    try {
      auto pages_ready = [&] {
        return on_main(app, [&] {
          return gtk->page_title("main") == std::optional<std::string>("keys ready") &&
                 gtk->page_title("agent_overlay") == std::optional<std::string>("keys ready");
        });
      };
      if (!wait_until(pages_ready, std::chrono::seconds(30))) return fail("the pages did not load");
      auto main_focused = [&] {
        return on_main(app, [&] {
          auto focused = app.get_window("main")->has_focus();
          return focused.is_ok() && focused.value();
        });
      };
      on_main(app, [&] { return app.get_window("main")->set_focus().is_ok(); });
      if (!wait_until(main_focused)) return fail("main did not take the focus");
      if (auto started = initialize_shortcuts(app); started.is_err()) return fail(started.error());
      if (!app.try_state<NativeKeyboardState>()) return fail("the native backend did not start");
      auto recording = on_main(app, [&] { return native_keyboard::start_native_keyboard_recording(app, "transcribe"); });
      if (recording.is_err()) return fail(recording.error());

      xdotool_key("ctrl+shift+space");
      // ctrl down, shift down, space down, and the three ups.
      wait_until([&] { return seen.size() >= 6; });
      // A marker event sent to each page behind the keys: a page hands its
      // events back in order, so once both markers are back, no key sent to
      // either page before them is still on its way.
      auto marked = on_main(app, [&] {
        for (const char* label : {"main", "agent_overlay"}) {
          if (auto sent = app.emit_to(label, "native-keyboard-event", shell::Json{{"marker", label}}); sent.is_err())
            return sent;
        }
        return Result<void>(ok());
      });
      if (marked.is_err()) return fail(marked.error());
      if (!wait_until([&] { return seen.count_markers() == 2; })) return fail("a page did not hand its marker back");
      while_focused = seen.take_without_markers();

      OtherApplication other;
      if (!other.ok()) return fail("no second X client");
      if (!wait_until([&] { return !main_focused(); })) return fail("main kept the focus");
      xdotool_key("ctrl+shift+space");
      // No event tells that the key source has read and dropped a key typed
      // into another window: a marker key would need "main" focused again,
      // and a source running late would then deliver the keys above to it.
      // The source is given time to read them instead.
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      while_elsewhere = seen.take().size();

      auto stopped = on_main(app, [&] { return native_keyboard::stop_native_keyboard_recording(app); });
      if (stopped.is_err()) return fail(stopped.error());
    } catch (const std::exception& e) {
      fail(e.what());
    }
    gtk->exit(0);
  });
  EXPECT_EQ(gtk->run(), 0);
  steps.join();

  ASSERT_TRUE(failures.empty()) << failures.front();
  const SeenKey* space_down = nullptr;
  for (const auto& key : while_focused) {
    EXPECT_EQ(key.window, "main") << key.payload.dump();
    if (key.payload["key"] == "space" && key.payload["is_key_down"] == true) space_down = &key;
  }
  ASSERT_NE(space_down, nullptr) << "no space-down among " << while_focused.size() << " events";
  EXPECT_EQ(space_down->payload.dump(),
            R"({"modifiers":[],"key":"space","is_key_down":true,"hotkey_string":"ctrl_left+shift_left+space"})");
  EXPECT_EQ(while_elsewhere, 0u) << "keys typed into another application reached a page";
}

}  // namespace
}  // namespace brindlow::shortcuts::recording_itest
