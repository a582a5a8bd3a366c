// The main window over the fake shell: the bounds table, creation already
// fitted to the screen, the show that recreates a missing window, close
// requests turned into hides, page loads and theme changes.
#include "app/main_window.h"
#include "tray/tray.h"
#include "tray/tray_host.h"

#include <gtest/gtest.h>

#include "app/cli.h"
#include "startup/launch_state.h"
#include "shell/fake/fake_shell.h"
#include "support/build_paths.h"
#include "support/log_capture.h"
#include "tray/tray.h"

namespace brindlow::app {
namespace {

// The window is wanted at 1348x875 points with a minimum of 760x540. A small screen scales the
// wanted size down by one factor for both sides, so the proportions last until a side reaches its
// minimum or the area's edge.
TEST(MainWindowBounds, FitsTheWorkAreaWithTheSnapBandAndNeverExceedsIt) {
  struct Case {
    const char* name;
    std::optional<WorkArea> area;
    MainWindowBounds expected;  // min w, min h, w, h
  };
  // The fit is the smaller of width/1348 and height/875, taken after dividing by the scale. For
  // 1280x775 it is 775/875 = 0.886, which gives 1194x775. For 1300x900 it is 1300/1348 = 0.964,
  // near enough to 1 to snap to the base size, and the width is then clipped to 1300. For 700x500
  // the fit is 0.519 and the height would be 454, so the minimum, itself cut to 500, raises it. At
  // scale 0.5 a plain division would give 2560x1550 and the full base size; 1194x775 shows that
  // the scale was raised to 1.
  const std::vector<Case> cases{
      {"1440x875 logical at scale 2", WorkArea{2880, 1750, 2}, {760, 540, 1348, 875}},
      {"1280x775: fit 0.886", WorkArea{1280, 775, 1}, {760, 540, 1194, 775}},
      {"1300x900: in the snap band, clipped", WorkArea{1300, 900, 1}, {760, 540, 1300, 875}},
      {"1920x1055: never above the base size", WorkArea{1920, 1055, 1}, {760, 540, 1348, 875}},
      {"700x500: minimum and size shrink to the area", WorkArea{700, 500, 1}, {700, 500, 700, 500}},
      {"1280x800 test screen opens inside it", WorkArea{1280, 800, 1}, {760, 540, 1232, 800}},
      {"scale below 1 counts as 1", WorkArea{1280, 775, 0.5}, {760, 540, 1194, 775}},
      {"1400x875: fit exactly at the band's top end", WorkArea{1455.84, 945, 1}, {760, 540, 1348, 875}},
      {"an empty work area still gets one point", WorkArea{0, 0, 1}, {1, 1, 1, 1}},
      {"nothing known", std::nullopt, {760, 540, 1348, 875}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MainWindowBounds got = compute_main_window_bounds(c.area);
    EXPECT_EQ(got, c.expected) << got.min_width << "x" << got.min_height << " " << got.width << "x" << got.height;
  }
}

struct WindowRig {
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  // Built from fake, so it has to be declared after it.
  shell::AppHandle app{fake};
  std::atomic<int> spawned{0};
  WindowRig() {
    // The unload probe's thread is counted, not run.
    startup::launch_state(app).spawn = [this](std::function<void()>) { ++spawned; };
  }
};

TEST(MainWindow, ShowRecreatesAMissingWindowFittedToTheScreenAndLeavesTheShowFlagSet) {
  testing::LogCapture logs;
  WindowRig rig;
  // A screen of 1280x800 at scale 1 fits at 800/875 = 0.914, hence the 1232x800 expected below.
  rig.fake->set_monitors({shell::MonitorInfo{"S", {0, 0, 1280, 800}, {0, 0, 1280, 800}, 1}});
  show_main_window(rig.app);
  EXPECT_TRUE(logs.contains("Main window not found — recreating"));
  EXPECT_TRUE(startup::launch_state(rig.app).SHOULD_SHOW_MAIN_WINDOW_ON_READY.load());
  auto main = rig.fake->fake_window("main");
  ASSERT_NE(main, nullptr);
  const auto& options = main->options();
  EXPECT_EQ(options.page, "desktop/index.html");
  EXPECT_EQ(options.title, "Brindlow");
  // Built at the fitted size, so it never opens beyond the screen.
  EXPECT_EQ(options.width, 1232);
  EXPECT_EQ(options.height, 800);
  EXPECT_FALSE(options.visible);
  EXPECT_TRUE(options.center);
  // The order matters: the bounds are applied and the window centred while it is still hidden, and
  // only then is it shown and focused, so it does not jump on the screen.
  EXPECT_EQ(main->calls(), (std::vector<std::string>{"current_monitor", "set_min_size 760x540", "set_size 1232x800",
                                                     "center", "show", "set_focus"}));
  EXPECT_TRUE(main->visible());
  EXPECT_TRUE(main->focused());

  // Show and focus failures are logged and the remaining steps still run.
  main->fail_next("show", "not mapped");
  main->fail_next("set_focus", "no focus");
  show_main_window(rig.app);
  EXPECT_TRUE(logs.contains("Failed to show window: not mapped"));
  EXPECT_TRUE(logs.contains("Failed to focus window: no focus"));

  // A failed recreation is logged; the flag stays set for a later page.
  WindowRig broken;
  // A rig of its own has its own launch state, so the flag checked below was set by this failed
  // show and not by the earlier ones.
  broken.fake->fail_next_create_window("no display");
  show_main_window(broken.app);
  EXPECT_TRUE(logs.contains("Failed to recreate main window: no display"));
  EXPECT_TRUE(startup::launch_state(broken.app).SHOULD_SHOW_MAIN_WINDOW_ON_READY.load());
  WindowRig ended;
  // The show is handed to the shell's loop as a task. Once the loop has ended the task cannot be
  // scheduled, and that failure is logged too.
  ended.fake->end_loop("the loop is gone");
  show_main_window(ended.app);
  EXPECT_TRUE(logs.contains("Failed to schedule the main window show: the loop is gone"));
}

TEST(MainWindow, BoundsWithoutAMainWindowAreTheDefaults) {
  WindowRig rig;
  shell::WindowOptions agent_overlay;
  agent_overlay.label = "agent_overlay";
  agent_overlay.page = "x";
  auto other = rig.fake->create_window(agent_overlay).value();
  // The screen is looked up through the main window, not through the window passed in. With no
  // main window there is nothing to ask, so the calls hold no current_monitor and the base size is
  // applied to the window given.
  prepare_main_window_bounds(rig.app, *other);
  EXPECT_EQ(rig.fake->fake_window("agent_overlay")->calls(),
            (std::vector<std::string>{"set_min_size 760x540", "set_size 1348x875", "center"}));
}

// A close is always refused. With a tray icon a host draws, the main window
// only hides (the icon brings it back) and the model's unload is probed;
// without one (the setting off, --no-tray, no icon built, or no host to draw
// it) the close of the shown window quits, as the page is told beforehand.
TEST(MainWindow, EveryCloseIsRefusedAndHiddenAndOnlyTheMainWindowProbesTheModel) {
  struct Case {
    const char* name;
    bool tray_enabled;
    bool no_tray_option;
    bool icon_built;
    // With no host state registered the icon counts as drawn; only a state that says present =
    // false makes the tray invisible.
    std::optional<bool> host;  // nullopt: no host state registered
    bool quits;
    const char* line;
  };
  // The first row checks the whole log line, the others only its tray_visible part. Each row that
  // quits breaks just one of the conditions for a visible tray, so each condition is seen to
  // matter alone.
  const std::vector<Case> cases{
      {"tray shown", true, false, true, std::nullopt, false,
       "[window-close] main CloseRequested tray_visible=true destroy_for_ram_recovery=true "
       "background_lean_launch=false"},
      {"tray shown by a host", true, false, true, true, false, "tray_visible=true"},
      {"no host draws the icon", true, false, true, false, true, "tray_visible=false"},
      {"no icon built", true, false, false, std::nullopt, true, "tray_visible=false"},
      {"tray setting off", false, false, true, std::nullopt, true, "tray_visible=false"},
      {"--no-tray", true, true, true, std::nullopt, true, "tray_visible=false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LogCapture logs;
    WindowRig rig;
    // The launch state and the registered CliArgs both carry the no-tray choice and are kept in
    // agreement here, as the code under test may consult either.
    startup::launch_state(rig.app).TRAY_ICON_ENABLED = c.tray_enabled;
    startup::launch_state(rig.app).NO_TRAY_OPTION = c.no_tray_option;
    app::cli::CliArgs args;
    args.no_tray = c.no_tray_option;
    rig.app.manage(std::make_shared<app::cli::CliArgs>(args));
    if (c.icon_built) {
      auto icon = rig.fake->create_tray_icon(shell::TrayIconOptions{});
      ASSERT_TRUE(icon.is_ok());
      rig.app.manage(std::make_shared<tray::TrayIconHandle>(tray::TrayIconHandle{*icon}));
    }
    if (c.host) {
      auto host = std::make_shared<tray::TrayHostState>();
      host->present = *c.host;
      rig.app.manage(host);
    }
    ASSERT_TRUE(create_main_window(rig.app).is_ok());
    // The window is created hidden, and closing a hidden window never quits, so the rows that
    // expect an exit need it shown first.
    ASSERT_TRUE(rig.fake->fake_window("main")->show().is_ok());
    // Asked before the close, since the answer given to the page has to match what the close then
    // does.
    EXPECT_EQ(tray::main_window_close_quits(rig.app), c.quits) << "what the page is told";
    auto decision = handle_window_event(rig.app, {"main", shell::WindowEventKind::CloseRequested});
    EXPECT_EQ(decision, shell::CloseDecision::Prevent);
    EXPECT_TRUE(logs.contains(c.line));
    if (c.quits) {
      EXPECT_EQ(rig.fake->exit_code(), std::optional<int>(0));
      EXPECT_TRUE(logs.contains("closing the main window quits"));
      // A close that quits does not start the unload probe, while one that hides starts it exactly
      // once.
      EXPECT_EQ(rig.spawned.load(), 0);
    } else {
      EXPECT_FALSE(rig.fake->fake_window("main")->visible());
      EXPECT_EQ(rig.fake->exit_code(), std::nullopt);
      EXPECT_EQ(rig.spawned.load(), 1);
    }
  }
  // A window already hidden (the lean start's clean-up asks) is not a
  // person's close: it stays hidden and nothing quits.
  {
    // No icon is built here, so the tray is not visible and a shown window would quit on this
    // close. The window was never shown, and that alone keeps the exit code empty.
    WindowRig rig;
    ASSERT_TRUE(create_main_window(rig.app).is_ok());
    (void)handle_window_event(rig.app, {"main", shell::WindowEventKind::CloseRequested});
    EXPECT_EQ(rig.fake->exit_code(), std::nullopt);
  }
  WindowRig rig;
  shell::WindowOptions overlay;
  overlay.label = "recording_overlay";
  overlay.page = "o";
  ASSERT_TRUE(rig.fake->create_window(overlay).is_ok());
  EXPECT_EQ(handle_window_event(rig.app, {"recording_overlay", shell::WindowEventKind::CloseRequested}),
            shell::CloseDecision::Prevent);
  EXPECT_FALSE(rig.fake->fake_window("recording_overlay")->visible());
  // The overlay is still registered with the shell after its close: it was hidden, not destroyed,
  // and can be shown again.
  EXPECT_NE(rig.fake->fake_window("recording_overlay"), nullptr);
  EXPECT_EQ(rig.spawned.load(), 0);
  // Prevent is kept for close requests; another event of the main window passes through as Allow.
  EXPECT_EQ(handle_window_event(rig.app, {"main", shell::WindowEventKind::Focused}), shell::CloseDecision::Allow);
}

TEST(MainWindow, PageLoadsOfTheMainViewTrackTheFinishedFlagAndFitBeforeAPendingShow) {
  testing::LogCapture logs;
  WindowRig rig;
  startup::LaunchState& launch = startup::launch_state(rig.app);
  ASSERT_TRUE(create_main_window(rig.app).is_ok());
  auto main = rig.fake->fake_window("main");

  // A finished page in another window must not mark the main page as ready.
  handle_page_load(rig.app, {"agent_overlay", "brindlow-app://localhost/src/agent/index.html", shell::PageLoadStage::Finished});
  EXPECT_FALSE(launch.MAIN_WEBVIEW_PAGE_FINISHED.load());
  handle_page_load(rig.app, {"main", "brindlow-app://localhost/desktop/index.html", shell::PageLoadStage::Finished});
  EXPECT_TRUE(launch.MAIN_WEBVIEW_PAGE_FINISHED.load());
  EXPECT_TRUE(logs.contains("Main webview page load Finished: brindlow-app://localhost/desktop/index.html"));
  EXPECT_TRUE(main->calls().empty()) << "no pending show: nothing is fitted";

  // A page that starts loading again clears the flag, so a reload counts as unfinished until its
  // own Finished arrives.
  handle_page_load(rig.app, {"main", "brindlow-app://localhost/desktop/index.html", shell::PageLoadStage::Started});
  EXPECT_FALSE(launch.MAIN_WEBVIEW_PAGE_FINISHED.load());
  launch.SHOULD_SHOW_MAIN_WINDOW_ON_READY = true;
  handle_page_load(rig.app, {"main", "brindlow-app://localhost/desktop/index.html", shell::PageLoadStage::Finished});
  EXPECT_TRUE(logs.contains("Main webview finished loading before frontend-ready; preparing main window bounds"));
  // The finished load only fits and centres the window. There is no show among the calls, and the
  // window stays hidden although a show is pending.
  EXPECT_EQ(main->calls(), (std::vector<std::string>{"current_monitor", "set_min_size 760x540", "set_size 1348x875",
                                                     "center"}));
  EXPECT_FALSE(main->visible());
}

TEST(MainWindow, AThemeChangeSetsTheIdlePictureOfTheNewTheme) {
  testing::LogCapture logs;
  WindowRig rig;
  // Tasks meant for the main thread run at once, so the picture can be checked straight after the
  // event.
  rig.fake->set_run_main_tasks_immediately(true);
  auto facilities = std::make_shared<tray::TrayFacilities>();
  facilities->resource_dir = BRINDLOW_RESOURCE_DIR;
  rig.app.manage(facilities);
  auto icon = rig.fake->create_tray_icon({}).value();
  rig.app.manage(std::make_shared<tray::TrayIconHandle>(tray::TrayIconHandle{icon}));
  ASSERT_TRUE(create_main_window(rig.app).is_ok());
  rig.fake->fake_window("main")->set_theme(shell::AppTheme::Light);
  shell::WindowEvent event{"main", shell::WindowEventKind::ThemeChanged};
  event.theme = shell::AppTheme::Light;
  handle_window_event(rig.app, event);
  EXPECT_TRUE(logs.contains("Theme changed to: Light"));
  // The file name tells the colour of the picture, not of the theme: a light theme takes the dark
  // picture so that it stands out.
  EXPECT_EQ(rig.fake->fake_tray()->icon(), std::filesystem::path(BRINDLOW_RESOURCE_DIR) / "tray_idle_dark.png");
}

}  // namespace
}  // namespace brindlow::app
