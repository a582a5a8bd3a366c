// The recording overlay as a real GTK window on an X server of its own: it
// appears where the placement puts it, never takes the keyboard focus from
// the focused window, and carries the hints of a floating panel.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/embedded_pages.h"
#include "windows/overlay.h"
#include "shell/gtk/gtk_shell.h"
#include "support/artifact.h"
#include "support/private_x_server.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/window_manager.h"
#include "main_loop_ticker.h"

namespace brindlow::app::assets {
std::span<const shell::EmbeddedAsset> shell_test_assets();
}

namespace brindlow::shell {
namespace {

using namespace std::chrono_literals;

using testing_loop::Ticker;

std::string run(const std::vector<std::string>& argv) {
  auto result = testing::run_process(argv);
  EXPECT_EQ(result.exit_code, 0) << argv[0] << " " << (argv.size() > 1 ? argv[1] : "") << ": " << result.err;
  std::string out = result.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The id of a visible window of that exact name, or empty while there is none
// (xdotool then exits 1, which is not a failure here).
std::string visible_window(const std::string& name) {
  auto result = testing::run_process({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"});
  std::string out = result.exit_code == 0 ? result.out : "";
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

bool have_tools() {
  for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/xprop", "/usr/bin/import"}) {
    if (::access(tool, X_OK) != 0) return false;
  }
  return true;
}

enum class Desktop { Bare, Openbox };

// Without a window manager, and under openbox, which places, stacks and
// focuses windows by their type as a desktop does (a normal window would be
// placed and activated by it).
void check_overlay_window(Desktop desktop) {
  // Focus is per X server: a private one keeps other tests' windows out.
  testing::PrivateXServer server;
  ASSERT_TRUE(server.display()) << "Xvfb did not start";
  ::setenv("DISPLAY", server.display()->c_str(), 1);
  testing::TempDir scratch;
  std::optional<testing::WindowManager> manager;
  if (desktop == Desktop::Openbox) {
    manager.emplace(testing::WindowManager::Config::Empty, scratch.path());
    ASSERT_TRUE(manager->running()) << "openbox did not take over the screen";
  }

  ShellConfig config;
  config.assets = app::embedded_pages();
  config.assets.add(app::assets::shell_test_assets());
  config.open_external = [](const std::string&) {};
  config.setup = [](const AppHandle& app) -> Result<void> {
    WindowOptions focused;
    focused.label = "main";
    focused.page = "shell/pages/bridge.html";
    focused.title = "overlay test focused window";
    focused.width = 400;
    focused.height = 200;
    focused.x = 40;
    focused.y = 40;
    BRINDLOW_TRY(app->create_window(focused));
    windows::overlay::create_recording_overlay(app);
    return ok();
  };
  auto built = gtk::build_gtk_shell(std::move(config));
  ASSERT_TRUE(built.is_ok()) << built.error();
  auto gtk = built.value();
  AppHandle app(gtk);
  std::optional<windows::overlay::OverlayPoint> point;
  bool existed = false;

  testing::Artifact shot(desktop == Desktop::Openbox ? "overlay-recording-openbox.png" : "overlay-recording.png");

  std::string focus_before, focus_after, active_before, active_after, overlay_id, geometry, hints;
  int step = 0;
  auto next_at = std::chrono::steady_clock::now() + 1500ms;
  // Only bounds a failing run: a loaded machine has taken half a minute to
  // show the overlay.
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  Ticker ticker(app, [&] {
        const auto now = std::chrono::steady_clock::now();
        if (now > deadline) {
          app->exit(3);
          return;
        }
        if (now < next_at || step > 2) return;
        if (step == 0) {
          // A loaded machine may take longer than the first wait to map the
          // window: the steps begin once it is on the screen.
          const std::string main_id = visible_window("overlay test focused window");
          if (main_id.empty()) return;
          existed = windows::overlay::overlay_exists(app);
          point = windows::overlay::calculate_overlay_position(app);
          run({"/usr/bin/xdotool", "windowfocus", "--sync", main_id});
          if (desktop == Desktop::Openbox) run({"/usr/bin/xdotool", "windowactivate", "--sync", main_id});
          focus_before = run({"/usr/bin/xdotool", "getwindowfocus"});
          EXPECT_EQ(focus_before, main_id);
          if (desktop == Desktop::Openbox) active_before = run({"/usr/bin/xdotool", "getactivewindow"});
          windows::overlay::show_overlay_state(app, "recording");
          next_at = now + 1200ms;  // past the last re-emit, and painted
        } else if (step == 1) {
          // Not before the overlay is on the screen, however long that takes.
          if (visible_window("Recording").empty()) return;
          windows::overlay::emit_levels(app, {0.2f, 0.6f, 0.9f, 0.4f, 0.7f, 0.3f, 0.8f, 0.5f});
          next_at = now + 400ms;
        } else {
          focus_after = run({"/usr/bin/xdotool", "getwindowfocus"});
          if (desktop == Desktop::Openbox) active_after = run({"/usr/bin/xdotool", "getactivewindow"});
          overlay_id = run({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^Recording$"});
          geometry = run({"/usr/bin/xdotool", "getwindowgeometry", overlay_id});
          hints = run({"/usr/bin/xprop", "-id", overlay_id});
          run({"/usr/bin/import", "-window", "root", "-crop", "176x34+552+751", "+repage", shot.string()});
          app->exit(0);
        }
        ++step;
  });
  EXPECT_EQ(gtk->run(), 0) << "the overlay steps did not finish in time";

  EXPECT_TRUE(existed) << "built at setup";
  // The whole 1280 x 800 screen is the work area with no panels: centred,
  // 15 points above the bottom edge.
  EXPECT_EQ(point, (windows::overlay::OverlayPoint{552, 751}));
  EXPECT_EQ(focus_after, focus_before) << "the overlay took the focus";
  EXPECT_NE(focus_after, overlay_id);
  EXPECT_EQ(active_after, active_before) << "the window manager activated the overlay";
  EXPECT_NE(geometry.find("Position: 552,751"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Geometry: 176x34"), std::string::npos) << geometry;
  // A window manager keeps "on every desktop" in _NET_WM_DESKTOP alone.
  if (desktop == Desktop::Bare) {
    EXPECT_NE(hints.find("_NET_WM_STATE_STICKY"), std::string::npos) << hints;
  }
  for (const char* hint : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                           "Client accepts input or input focus: False", "_NET_WM_DESKTOP(CARDINAL) = 4294967295",
                           "WM_NAME(UTF8_STRING) = \"Recording\"",
                           "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NOTIFICATION"}) {
    EXPECT_NE(hints.find(hint), std::string::npos) << hint << " missing in\n" << hints;
  }
  // No decorations: the Motif hints ask for none.
  EXPECT_NE(hints.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0"), std::string::npos) << hints;
  EXPECT_TRUE(shot.publish()) << "screenshot artefact";
}

// One shell per process (GTK keeps the display it opened first), so one
// test: under openbox when it is installed, as on a desktop, else bare.
TEST(OverlayWindow, AppearsAtItsPlaceWithoutTakingTheFocus) {
  if (!std::getenv("BRINDLOW_TEST_DISPLAY")) GTEST_SKIP() << "needs scripts/test-env";
  if (!have_tools()) GTEST_SKIP() << "needs Xvfb, xdotool, xprop and import";
  check_overlay_window(testing::WindowManager::installed() ? Desktop::Openbox : Desktop::Bare);
}

}  // namespace
}  // namespace brindlow::shell
