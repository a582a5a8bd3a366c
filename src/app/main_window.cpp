/*
 * Sizes, creates and shows the main window, and decides what its close and page-load events do.
 * Sizing is a pure calculation from a monitor's work area, used once when the window is created
 * hidden and again just before it is shown or when its page finishes loading. Closing a window
 * here hides it or starts a quit; the close itself is refused, so a hidden main window can be
 * shown again without being rebuilt. The handlers share the registered `LaunchState`, whose flags
 * link window creation to the later page-load events.
 */
#include "app/main_window.h"

#include <algorithm>
#include <cmath>

#include "dictation/agent_question.h"
#include "common/log.h"
#include "app/cli.h"
#include "app/quit.h"
#include "startup/launch_state.h"
#include "speech/transcription.h"
#include "tray/tray.h"
#include "tray/tray_host.h"

namespace brindlow::app {

namespace {

const logging::Logger LOG("brindlow_app_lib");

// Fits from 0.95 to 1.08 count as 1.0, so a work area slightly too small clips one side instead of
// shrinking both.
constexpr double SNAP_LOW = 0.95;
constexpr double SNAP_HIGH = 1.08;

// Width and height stay in pixels here; `compute_main_window_bounds` divides them by the scale
// factor. An empty monitor gives an empty area, which leads to the default bounds.
std::optional<WorkArea> work_area_of(const std::optional<shell::MonitorInfo>& monitor) {
  if (!monitor) return std::nullopt;
  return WorkArea{static_cast<double>(monitor->work_area.width), static_cast<double>(monitor->work_area.height),
                  monitor->scale_factor};
}

// Prefers the monitor the main window is on. The primary monitor is used when there is no window,
// the lookup fails, or it succeeds with no monitor.
std::optional<WorkArea> main_window_work_area(const shell::AppHandle& app) {
  if (auto main = find_main_window(app)) {
    if (auto monitor = main->current_monitor(); monitor.is_ok() && monitor.value()) return work_area_of(*monitor);
  }
  if (auto primary = app->primary_monitor(); primary.is_ok()) return work_area_of(*primary);
  return std::nullopt;
}

const char* bool_text(bool value) { return value ? "true" : "false"; }

}  // namespace

// Without a work area the defaults of `MainWindowBounds` are returned untouched. Otherwise both
// sides are scaled by one common factor, then clipped to the area.
MainWindowBounds compute_main_window_bounds(std::optional<WorkArea> work_area) {
  MainWindowBounds bounds;
  if (!work_area) return bounds;
  // A scale below 1, including 0, counts as 1, so the division is defined and never enlarges the
  // area. For example, 2880 px at scale 2 become 1440 points.
  const double scale = std::max(work_area->scale_factor, 1.0);
  const double W = work_area->width_px / scale;
  const double H = work_area->height_px / scale;
  // The minimum shrinks with a small work area, so the window is not forced to be larger than the
  // screen, but never drops below one point.
  bounds.min_width = std::max(std::min(W, MAIN_WINDOW_MIN_WIDTH), 1.0);
  bounds.min_height = std::max(std::min(H, MAIN_WINDOW_MIN_HEIGHT), 1.0);
  // The tighter side decides. With W at 0.97 and H at 1.2 of the base, fit is 0.97 and snaps to
  // 1.0: the width is later clipped to W while the height keeps its base. With a fit of 0.90 there
  // is no snap, and both sides shrink to 90 percent unless a minimum is larger.
  const double fit = std::min(W / MAIN_WINDOW_BASE_WIDTH, H / MAIN_WINDOW_BASE_HEIGHT);
  const double target = (fit >= SNAP_LOW && fit <= SNAP_HIGH) ? 1.0 : fit;
  const double floor = std::min(bounds.min_width / MAIN_WINDOW_BASE_WIDTH, bounds.min_height / MAIN_WINDOW_BASE_HEIGHT);
  // The floor keeps the factor from falling below the smaller of the two minimum ratios, and the
  // cap of 1.0 means a large monitor never gets more than the base size.
  const double s = std::min(std::max(target, floor), 1.0);
  // std::round rounds halves away from zero.
  double w = std::max(std::round(s * MAIN_WINDOW_BASE_WIDTH), bounds.min_width);
  double h = std::max(std::round(s * MAIN_WINDOW_BASE_HEIGHT), bounds.min_height);
  // Within the snap band the base size is kept and only clipped.
  bounds.width = std::min(w, W);
  bounds.height = std::min(h, H);
  // A work area smaller than a whole point still gets a window of one.
  bounds.width = std::max(bounds.width, 1.0);
  bounds.height = std::max(bounds.height, 1.0);
  return bounds;
}

shell::WindowOptions main_window_options(const MainWindowBounds& bounds) {
  shell::WindowOptions options;
  options.label = MAIN_WINDOW_LABEL;
  options.page = "desktop/index.html";
  options.title = "Brindlow";
  options.width = bounds.width;
  options.height = bounds.height;
  options.min_width = bounds.min_width;
  options.min_height = bounds.min_height;
  options.resizable = true;
  options.maximizable = true;
  options.decorations = true;
  // Created hidden; `show_main_window` makes it visible after its bounds are prepared.
  options.visible = false;
  options.center = true;
  return options;
}

std::shared_ptr<shell::Window> find_main_window(const shell::AppHandle& app) {
  return app.get_window(MAIN_WINDOW_LABEL);
}

// Measures the primary monitor, since the new window is not on any monitor yet. The caller gets
// the error if creation fails, and must show the window itself.
Result<std::shared_ptr<shell::Window>> create_main_window(const shell::AppHandle& app) {
  std::optional<WorkArea> area;
  if (auto primary = app->primary_monitor(); primary.is_ok()) area = work_area_of(*primary);
  return app->create_window(main_window_options(compute_main_window_bounds(area)));
}

// Recomputes the bounds for the monitor the window is on now, which may differ from the one
// measured at creation. Failures of the three calls are ignored, so a show still goes ahead with
// whatever size the window has.
void prepare_main_window_bounds(const shell::AppHandle& app, shell::Window& window) {
  const MainWindowBounds bounds =
      compute_main_window_bounds(find_main_window(app) ? main_window_work_area(app) : std::nullopt);
  (void)window.set_min_size(bounds.min_width, bounds.min_height);
  (void)window.set_size(bounds.width, bounds.height);
  (void)window.center();
}

void prepare_main_window_before_show(const shell::AppHandle& app) {
  if (auto main = find_main_window(app)) prepare_main_window_bounds(app, *main);
}

// Only posts the work to the main thread, so the window may not be visible yet when this returns.
// The closure holds its own copy of the handle.
void show_main_window(const shell::AppHandle& app) {
  auto posted = app.run_on_main_thread([app] {
    auto window = find_main_window(app);
    if (!window) {
      LOG.info("Main window not found — recreating");
      // Set before the window is created, so that the new page's Finished event already finds it
      // in `handle_page_load`.
      startup::launch_state(app).SHOULD_SHOW_MAIN_WINDOW_ON_READY.store(true, std::memory_order_release);
      auto created = create_main_window(app);
      if (created.is_err()) {
        LOG.error("Failed to recreate main window: {}", created.error());
        return;
      }
      window = std::move(created).value();
    }
    prepare_main_window_bounds(app, *window);
    // A failed show is logged and the focus is still attempted.
    if (auto shown = window->show(); shown.is_err()) LOG.error("Failed to show window: {}", shown.error());
    if (auto focused = window->set_focus(); focused.is_err()) LOG.error("Failed to focus window: {}", focused.error());
  });
  if (posted.is_err()) LOG.error("Failed to schedule the main window show: {}", posted.error());
}

// Returns at once; the probe runs on a start-up thread after 500 ms. The thread holds `launch` by
// reference, so the state must outlive it.
void schedule_background_model_unload_check(const shell::AppHandle& app, const std::string& reason) {
  startup::LaunchState& launch = startup::launch_state(app);
  launch.start_thread([app, reason, &launch] {
    // A sleep that reports false ends the thread before it touches the transcription manager.
    if (!launch.sleep(std::chrono::milliseconds(500))) return;
    auto transcription = app.try_state<speech::TranscriptionManager>();
    if (!transcription) return;
    LOG.info("[startup] probing background model unload after {}", reason);
    transcription->maybe_unload_immediately(reason);
  });
}

// Close requests are always answered with Prevent, whichever window they are for; other events are
// allowed.
shell::CloseDecision handle_window_event(const shell::AppHandle& app, const shell::WindowEvent& event) {
  if (event.kind == shell::WindowEventKind::ThemeChanged) {
    LOG.info("Theme changed to: {}", event.theme == shell::AppTheme::Light ? "Light" : "Dark");
    tray::change_tray_icon(app, tray::TrayIconState::Idle);
    return shell::CloseDecision::Allow;
  }
  if (event.kind != shell::WindowEventKind::CloseRequested) return shell::CloseDecision::Allow;
  auto window = app.get_window(event.label);
  // Windows other than the main one are just hidden, with no quit and no model unload check.
  if (event.label != MAIN_WINDOW_LABEL) {
    if (window) (void)window->hide();
    return shell::CloseDecision::Prevent;
  }
  startup::LaunchState& launch = startup::launch_state(app);
  auto cli = app.try_state<app::cli::CliArgs>();
  // False when the command line asked for no tray or when the tray code says that closing the main
  // window quits. Missing arguments count as no such request.
  const bool tray_visible = !(cli && cli->no_tray) && !tray::main_window_close_quits(app);
  LOG.info("[window-close] main CloseRequested tray_visible={} destroy_for_ram_recovery={} background_lean_launch={}",
           bool_text(tray_visible), bool_text(true), bool_text(launch.BACKGROUND_LEAN_LAUNCH.load()));
  // Without an icon a hidden window could only come back through a second
  // launch, which a person does not know of: their close means quit. A
  // window already hidden (the lean start's clean-up asks too) stays so.
  const bool shown = window && window->is_visible().value_or(false);
  // Both conditions are needed: with an icon, or with a window that is missing, hidden or of
  // unknown visibility, the request falls through to the hide below.
  if (!tray_visible && shown) {
    LOG.info("[window-close] no status-bar icon is shown; closing the main window quits");
    quit_once_the_dictation_is_kept(app);
    // The close is still refused here, because the quit just requested is what ends the program.
    return shell::CloseDecision::Prevent;
  }
  if (window) (void)window->hide();
  schedule_background_model_unload_check(
      app, tray_visible ? "main window hidden to tray" : "main window hidden without tray");
  return shell::CloseDecision::Prevent;
}

// The agent's handler sees the page loads of every window, so it must stay ahead of the label
// check.
void handle_page_load(const shell::AppHandle& app, const shell::PageLoadEvent& event) {
  dictation::agent::handle_agent_page_load(app, event);
  if (event.label != MAIN_WINDOW_LABEL) return;
  startup::LaunchState& launch = startup::launch_state(app);
  const bool finished = event.stage == shell::PageLoadStage::Finished;
  // A reload starts a new cycle: the flag drops back to false until the matching Finished event,
  // so it does not vouch for the previous page.
  if (!finished) launch.MAIN_WEBVIEW_PAGE_FINISHED.store(false);
  LOG.info("Main webview page load {}: {}", finished ? "Finished" : "Started", event.url);
  if (!finished) return;
  launch.MAIN_WEBVIEW_PAGE_FINISHED.store(true);
  // Only the bounds are prepared here; the window is not shown by this handler.
  if (launch.SHOULD_SHOW_MAIN_WINDOW_ON_READY.load()) {
    LOG.info("Main webview finished loading before frontend-ready; preparing main window bounds");
    prepare_main_window_before_show(app);
  }
}

}  // namespace brindlow::app
