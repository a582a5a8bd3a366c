/*
 * Turns a question with its answer or error into the JSON event for the pages, and puts up the
 * floating window for it. The two paths are separate: emitting does not open the window and
 * showing sends no event, so a caller that wants both makes both calls. Showing moves to the main
 * thread, creates the window if it is missing, then places it, shows it and asks for the focus.
 */
#include "windows/agent_window.h"

#include <cmath>
#include <limits>

#include "common/log.h"
#include "windows/overlay_main_thread.h"

namespace brindlow::windows::agent_overlay {

namespace {

const logging::Logger LOG("brindlow_app_lib::platform::agent_overlay");

// Cuts the fraction off towards zero, so 99.9 gives 99. The limits are tested before the cast
// because casting a double that int32 cannot hold is undefined behaviour; NaN would pass both
// tests, so it is caught first.
std::int32_t saturate_i32(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// The first monitor holding the pointer, else the first one; null when none.
const shell::MonitorInfo* monitor_under(const std::vector<shell::MonitorInfo>& monitors,
                                        std::optional<shell::CursorPosition> pointer) {
  if (monitors.empty()) return nullptr;
  // Right and bottom edges are outside: a monitor 1920 wide at x 0 holds 1919 but not 1920, which
  // belongs to a neighbour starting there. The sums are 64-bit so that they cannot overflow.
  if (pointer) {
    const std::int64_t px = saturate_i32(pointer->x);
    const std::int64_t py = saturate_i32(pointer->y);
    for (const auto& m : monitors) {
      const auto& g = m.geometry;
      if (g.x <= px && px < std::int64_t{g.x} + g.width && g.y <= py && py < std::int64_t{g.y} + g.height) return &m;
    }
  }
  return &monitors.front();
}

shell::Json text_or_null(const std::optional<std::string>& text) {
  return text ? shell::Json(*text) : shell::Json(nullptr);
}

void show_on_main_thread(const shell::AppHandle& app) {
  if (!app.get_window(AGENT_LABEL)) {
    shell::WindowOptions options;
    options.label = AGENT_LABEL;
    options.page = AGENT_PAGE;
    options.title = "AI Assistant";
    options.width = AGENT_WIDTH;
    options.height = AGENT_HEIGHT;
    options.resizable = false;
    options.decorations = false;
    options.always_on_top = true;
    options.transparent = true;
    options.visible = false;
    options.focus = false;
    if (auto made = app->create_window(options); made.is_err()) {
      LOG.error("Failed to create agent overlay: {}", made.error());
    }
  }
  // Looked up again, so a failed creation ends here with just its log entry.
  auto window = app.get_window(AGENT_LABEL);
  if (!window) return;
  if (auto monitors = app->available_monitors(); monitors.is_ok()) {
    std::optional<shell::CursorPosition> pointer;
    if (auto cursor = app->cursor_position(); cursor.is_ok()) pointer = *cursor;
    // A point means the list was not empty, so monitor_under, given the same arguments, cannot
    // return null below.
    if (auto point = agent_window_position(*monitors, pointer)) {
      // The shell places windows in logical points on the chosen monitor's scale.
      const double s = monitor_under(*monitors, pointer)->scale_factor;
      (void)window->set_position(point->x / s, point->y / s);
    }
  }
  (void)window->show();
  (void)window->set_focus();
}

}  // namespace

AgentResponseEvent AgentResponseEvent::pending(std::string question) { return {std::move(question), {}, {}}; }
AgentResponseEvent AgentResponseEvent::answered(std::string question, std::string response) {
  return {std::move(question), std::move(response), {}};
}
AgentResponseEvent AgentResponseEvent::failed(std::string question, std::string error) {
  return {std::move(question), {}, std::move(error)};
}

shell::Json to_json(const AgentResponseEvent& event) {
  shell::Json json = shell::Json::object();
  json["question"] = event.question;
  json["response"] = text_or_null(event.response);
  json["error"] = text_or_null(event.error);
  return json;
}

void emit_agent_response(const shell::AppHandle& app, const AgentResponseEvent& event) {
  (void)app.emit("agent-response", to_json(event));
}

std::optional<PhysicalPoint> agent_window_position(const std::vector<shell::MonitorInfo>& monitors,
                                                   std::optional<shell::CursorPosition> pointer) {
  const shell::MonitorInfo* chosen = monitor_under(monitors, pointer);
  if (!chosen) return std::nullopt;
  const auto& g = chosen->geometry;
  const double s = chosen->scale_factor;
  // The margin is worked out in logical units and scaled back to pixels. At scale 2, a 2880 by
  // 1800 monitor at the origin is 1440 by 900, so x is (1440 - 480) / 2 * 2 = 960 and y is (900 -
  // 300) / 2 * 2 = 600.
  const double x = g.x + ((g.width / s - AGENT_WIDTH) * 0.5) * s;
  const double y = g.y + ((g.height / s - AGENT_HEIGHT) * 0.5) * s;
  return PhysicalPoint{saturate_i32(x), saturate_i32(y)};
}

void show_agent_overlay(const shell::AppHandle& app) {
  if (app->is_main_thread()) {
    show_on_main_thread(app);
    return;
  }
  (void)app.run_on_main_thread([app] { show_on_main_thread(app); });
}

}  // namespace brindlow::windows::agent_overlay
