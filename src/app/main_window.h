#pragma once
// The main window: its construction, the fitting of its size to the screen's
// work area, the one operation that brings it forward, the handler that
// turns every close request into a hide, the page-load handler of the main
// web view, and the delayed model-unload probe after a hide.
//
// Log target "brindlow_app_lib". Window operations run on the main thread;
// `show_main_window` and `schedule_background_model_unload_check` may be
// called from any thread.

#include <optional>
#include <string>

#include "common/result.h"
#include "shell/shell.h"

namespace brindlow::app {

inline constexpr const char* MAIN_WINDOW_LABEL = "main";
inline constexpr double MAIN_WINDOW_BASE_WIDTH = 1348;
inline constexpr double MAIN_WINDOW_BASE_HEIGHT = 875;
inline constexpr double MAIN_WINDOW_MIN_WIDTH = 760;
inline constexpr double MAIN_WINDOW_MIN_HEIGHT = 540;

// A work area in physical pixels and the screen's scale factor.
struct WorkArea {
  double width_px = 0;
  double height_px = 0;
  double scale_factor = 1;
};

// Logical points.
struct MainWindowBounds {
  double min_width = MAIN_WINDOW_MIN_WIDTH;
  double min_height = MAIN_WINDOW_MIN_HEIGHT;
  double width = MAIN_WINDOW_BASE_WIDTH;
  double height = MAIN_WINDOW_BASE_HEIGHT;
  bool operator==(const MainWindowBounds&) const = default;
};

// The base size scaled to the work area (kept whole within the 0.95..1.08
// snap band), never below the minimum nor above 1, then clipped to the
// work area; nothing known gives the base and minimum sizes.
MainWindowBounds compute_main_window_bounds(std::optional<WorkArea> work_area);

// What the main window is built with: hidden, centred, at `bounds`.
shell::WindowOptions main_window_options(const MainWindowBounds& bounds = {});

// The window labelled "main", or nullptr.
std::shared_ptr<shell::Window> find_main_window(const shell::AppHandle& app);

// Main thread. Builds the hidden main window, already fitted to the primary
// screen's work area, so it never opens larger than the screen. Does not log
// or show it.
Result<std::shared_ptr<shell::Window>> create_main_window(const shell::AppHandle& app);
// Main thread. Sets the minimum and the size from the main window's screen
// (else the primary screen) on `window`, then centres it; failures dropped.
void prepare_main_window_bounds(const shell::AppHandle& app, shell::Window& window);
void prepare_main_window_before_show(const shell::AppHandle& app);
// Any thread: recreates a missing window (leaving the show-on-ready flag
// set for its page), fits, shows and focuses it on the main thread.
void show_main_window(const shell::AppHandle& app);
// Any thread: 500 ms later the speech engine's unload policy is applied.
void schedule_background_model_unload_check(const shell::AppHandle& app, const std::string& reason);

// The window-event handler of every window.
shell::CloseDecision handle_window_event(const shell::AppHandle& app, const shell::WindowEvent& event);
// The page-load handler of every web view.
void handle_page_load(const shell::AppHandle& app, const shell::PageLoadEvent& event);

}  // namespace brindlow::app
