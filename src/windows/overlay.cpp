/*
 * Creates, places, shows and hides the floating recording window and sends the pages the events
 * that go with it. Each show or hide request takes a new number from a shared visibility epoch,
 * and the detached threads it starts carry that number; after sleeping they act only if it is
 * still the newest. A show that finds no window schedules its creation on the main thread and
 * leaves the showing to a retry thread. Placement gathers the monitors and the cursor on the main
 * thread, picks one monitor, then computes a point in logical units.
 */
#include "windows/overlay.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <limits>
#include <thread>

#include "common/log.h"
#include "os/platform_texts.h"
#include "windows/overlay_main_thread.h"

namespace brindlow::windows::overlay {

namespace {

const logging::Logger LOG("brindlow_app_lib::platform::overlay");

using namespace std::chrono_literals;
using settings::OverlayPosition;
using shell::MonitorInfo;

constexpr double TOP_MARGIN = 46;
constexpr double BOTTOM_MARGIN = 15;
constexpr double SAFE_OFFSET = 25;
constexpr double WORK_AREA_TOLERANCE = 1.0;
// These are pauses between tries, not times from the start: the follow-ups come about 75, 275 and
// 775 ms after the thread begins.
constexpr std::chrono::milliseconds FOLLOW_UP_DELAYS[] = {75ms, 200ms, 500ms};
constexpr std::chrono::milliseconds DELAYED_HIDE = 300ms;

// Without registered facilities, callers share one default object, so the epoch and the creation
// flag still work across calls and threads.
std::shared_ptr<OverlayFacilities> facilities_of(const shell::AppHandle& app) {
  if (auto f = app.try_state<OverlayFacilities>()) return f;
  // Never destroyed: a delayed overlay thread may still read it while the
  // process runs its exit handlers.
  static const auto* const shared = new std::shared_ptr<OverlayFacilities>(std::make_shared<OverlayFacilities>());
  return *shared;
}

std::shared_ptr<Clock> clock_of(const shell::AppHandle& app) {
  auto f = facilities_of(app);
  return f->clock ? f->clock : Clock::real();
}

OverlayPosition position_setting(const shell::AppHandle& app) {
  auto f = facilities_of(app);
  return f->overlay_position ? f->overlay_position() : OverlayPosition::Bottom;
}

// A clock that steps backwards gives 0, so the logs show no negative duration.
std::int64_t whole_ms_since(const Clock& clock, Clock::SteadyTime start) {
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
  return elapsed < 0 ? 0 : elapsed;
}

// Delayed work sleeps in full: nothing ever asks it to stop early.
void sleep_in_full(Clock& clock, std::chrono::milliseconds delay) {
  StopSignal never;
  (void)clock.sleep_unless_stopped(delay, never);
}

// False once any later show or hide has taken a number, which is how delayed work learns that it
// has been overtaken.
bool is_current(const shell::AppHandle& app, std::uint64_t epoch) {
  return facilities_of(app)->visibility_epoch.load() == epoch;
}

// fetch_add returns the old value, so adding 1 gives the number this call has just set. Two calls
// at once get different numbers, and only the higher one stays current.
std::uint64_t next_epoch(const shell::AppHandle& app) { return facilities_of(app)->visibility_epoch.fetch_add(1) + 1; }

// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3. The
// range is checked after rounding and before the cast, which would be undefined for a value int32
// cannot hold.
std::int32_t nearest_i32(double v) {
  if (std::isnan(v)) return 0;
  double r = std::round(v);
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

// The same for lengths, with negatives raised to 0. The result is held in 64 bits so that adding
// it to a start coordinate cannot wrap.
std::int64_t nearest_u32(double v) {
  if (std::isnan(v)) return 0;
  double r = std::round(v);
  if (r <= 0) return 0;
  if (r >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::int64_t>(r);
}

// The end is excluded, so two monitors that share an edge do not both claim the cursor on it.
bool within(std::int64_t v, std::int64_t start, std::int64_t length) { return start <= v && v < start + length; }

bool contains_physical(const MonitorInfo& m, std::int64_t x, std::int64_t y) {
  return within(x, m.geometry.x, m.geometry.width) && within(y, m.geometry.y, m.geometry.height);
}

void post_show(const shell::AppHandle& app, bool& show_ok) {
  show_ok = on_main_thread(app, [](shell::Window& w) { return w.show(); }, OVERLAY_LABEL).is_ok();
}

// The delayed threads hold the shell weakly: they sleep up to three quarters
// of a second, and a strong handle would make the last of them the one that
// destroys the shell and everything registered on it, on a detached thread,
// possibly while the process is already running its exit handlers.
std::optional<shell::AppHandle> still_running(const std::weak_ptr<shell::Shell>& weak) {
  if (auto shell = weak.lock()) return shell::AppHandle(std::move(shell));
  return std::nullopt;
}

// Repeats the event with the same state up to three times after a show. The epoch is tested after
// each sleep, so a hide or a newer show during the pause ends the thread before it can send an
// outdated state.
void reemit_thread(std::weak_ptr<shell::Shell> weak, std::shared_ptr<Clock> clock, std::string state,
                   std::uint64_t epoch) {
  for (auto delay : FOLLOW_UP_DELAYS) {
    sleep_in_full(*clock, delay);
    auto app = still_running(weak);
    if (!app || !is_current(*app, epoch)) return;
    (void)app->emit("show-overlay", state);
  }
}

// Finishes a show whose window did not exist yet. Each try looks for the window again; the first
// one that finds it places it, shows it, sends the state and ends the thread, whatever the show
// reported. After three tries without a window it gives up until the next show request.
void retry_thread(std::weak_ptr<shell::Shell> weak, std::shared_ptr<Clock> clock, std::string state,
                  std::uint64_t epoch) {
  for (auto delay : FOLLOW_UP_DELAYS) {
    sleep_in_full(*clock, delay);
    auto held = still_running(weak);
    if (!held || !is_current(*held, epoch)) return;
    const shell::AppHandle& app = *held;
    update_overlay_position(app);
    if (overlay_exists(app)) {
      bool show_ok = false;
      post_show(app, show_ok);
      bool emit_ok = app.emit("show-overlay", state).is_ok();
      LOG.info("[overlay] retry show state={} delay_ms={} show_ok={} emit_ok={}", state, delay.count(), show_ok, emit_ok);
      return;
    }
  }
}

void create_on_main_thread(const shell::AppHandle& app) {
  // Cleared before anything can return early, so that a run that finds no monitor or fails to
  // create the window does not block later attempts.
  facilities_of(app)->creation_scheduled.store(false);
  // Checked again because the window may have appeared between the scheduling and this run.
  if (overlay_exists(app)) return;
  auto clock = clock_of(app);
  const auto start = clock->now();
  auto point = calculate_overlay_position(app);
  if (!point) return;

  shell::WindowOptions options;
  options.label = OVERLAY_LABEL;
  options.page = OVERLAY_PAGE;
  options.title = "Recording";
  options.width = OVERLAY_WIDTH;
  options.height = OVERLAY_HEIGHT;
  options.x = point->x;
  options.y = point->y;
  options.transparent = true;
  options.decorations = false;
  // A floating panel that never takes the focus, above other windows, on
  // every workspace, out of the task bar; it exists hidden until shown.
  options.non_activating = true;
  options.focus = false;
  options.always_on_top = true;
  options.visible_on_all_workspaces = true;
  options.skip_taskbar = true;
  options.visible = false;
  auto made = app->create_window(options);
  if (made.is_err()) {
    LOG.warn("Failed to create recording overlay panel: {}", made.error());
    return;
  }
  if (LOG.enabled(logging::Level::Info)) {
    LOG.info("[overlay] recording overlay panel created hidden in {}ms", whole_ms_since(*clock, start));
  }
}

}  // namespace

// Tries the cursor first, then the main window's monitor, then the overlay's own, and after that
// the monitor list by itself. The primary monitor is used only when the list is empty, and may
// itself be absent, which gives no result.
std::optional<MonitorInfo> choose_overlay_monitor(const MonitorQuery& q) {
  if (q.cursor) {
    const std::int64_t cx = nearest_i32(q.cursor->x);
    const std::int64_t cy = nearest_i32(q.cursor->y);
    for (const auto& m : q.monitors) {
      if (contains_physical(m, cx, cy)) return m;
    }
    // A second pass, for a cursor reported in logical units. With a single monitor at pixel x
    // 1920, 3840 wide at scale 2, a cursor x of 1000 misses in the first pass, but the logical
    // span is 960 to 2880 and holds it. The other test scales the cursor up instead, to 2000,
    // which lies within the pixel span. Physical matches on all monitors come first, so a logical
    // match cannot displace one.
    for (const auto& m : q.monitors) {
      const double s = m.scale_factor;
      const std::int64_t lx = nearest_i32(m.geometry.x / s);
      const std::int64_t ly = nearest_i32(m.geometry.y / s);
      const std::int64_t lw = nearest_u32(m.geometry.width / s);
      const std::int64_t lh = nearest_u32(m.geometry.height / s);
      if (within(cx, lx, lw) && within(cy, ly, lh)) return m;
      if (contains_physical(m, nearest_i32(static_cast<double>(cx) * s), nearest_i32(static_cast<double>(cy) * s))) {
        return m;
      }
    }
  }
  if (q.main_window_monitor) return q.main_window_monitor;
  if (q.overlay_window_monitor) return q.overlay_window_monitor;
  if (q.monitors.empty()) return q.primary_monitor;
  if (q.monitors.size() == 1) return q.monitors.front();
  const MonitorInfo* best = nullptr;
  std::int64_t best_area = -1;
  // The largest work area wins, and on a tie the later monitor does, because of the >=. Starting
  // from -1 lets even a monitor with zero area set the pointer, so it is not null after the loop.
  for (const auto& m : q.monitors) {
    const std::int64_t area = static_cast<std::int64_t>(m.work_area.width) * m.work_area.height;
    if (area >= best_area) {
      best = &m;
      best_area = area;
    }
  }
  return *best;
}

// Works in logical units throughout. For a 1920 by 1080 monitor at scale 1 with a work area of
// 1920 by 1040 at the origin, Top gives y = 46 and Bottom gives 1040 - OVERLAY_HEIGHT - 15; x
// centres the window across the area.
OverlayPoint overlay_position_on(const MonitorInfo& m, OverlayPosition position) {
  const double s = m.scale_factor;
  const double mx = m.geometry.x / s;
  const double my = m.geometry.y / s;
  const double mw = m.geometry.width / s;
  const double mh = m.geometry.height / s;
  const double mb = my + mh;
  const double wx = m.work_area.x / s;
  const double wy = m.work_area.y / s;
  const double ww = m.work_area.width / s;
  const double wh = m.work_area.height / s;
  const double wb = wy + wh;
  // Written so that a comparison with a not-a-number leaves it invalid.
  const bool valid = wy >= my && wb <= mb + WORK_AREA_TOLERANCE && ww <= mw + WORK_AREA_TOLERANCE;
  double ax = wx, ay = wy, aw = ww, ah = wh;
  // With an implausible work area the monitor's own bounds stand in, less a strip at the top. The
  // height shrinks by as much as the top moves down, so the bottom edge stays at the monitor's:
  // Top lands at 25 + 46 = 71 below the monitor's top, while Bottom is measured from the full
  // height.
  if (!valid) {
    LOG.debug("work_area invalid for monitor (wa_bottom={:.0f} > monitor_bottom={:.0f}), using monitor bounds with safe offset",
              wb, mb);
    ax = mx;
    ay = my + SAFE_OFFSET;
    aw = mw;
    ah = mh - SAFE_OFFSET;
  }
  OverlayPoint point;
  point.x = ax + (aw - OVERLAY_WIDTH) * 0.5;
  point.y = position == OverlayPosition::Top ? ay + TOP_MARGIN : (ay + ah) - OVERLAY_HEIGHT - BOTTOM_MARGIN;
  LOG.debug("Overlay position: ({:.0f}, {:.0f}) on monitor (scale={}, area=({:.0f},{:.0f},{:.0f},{:.0f}), wa_valid={})",
            point.x, point.y, s, ax, ay, aw, ah, valid);
  return point;
}

std::optional<OverlayPoint> calculate_overlay_position(const shell::AppHandle& app) {
  // All the shell queries run in one main-thread call, so they describe the same moment as nearly
  // as possible. A query that fails just leaves its field unset, and the choice falls through to
  // the next source.
  auto gather = [app] {
    MonitorQuery q;
    if (auto monitors = app->available_monitors(); monitors.is_ok()) q.monitors = *monitors;
    if (auto cursor = app->cursor_position(); cursor.is_ok()) q.cursor = *cursor;
    for (const char* label : {"main", OVERLAY_LABEL}) {
      auto window = app.get_window(label);
      if (!window) continue;
      auto monitor = window->current_monitor();
      if (monitor.is_err() || !*monitor) continue;
      (std::string(label) == "main" ? q.main_window_monitor : q.overlay_window_monitor) = **monitor;
    }
    // The chooser reads the primary monitor only when the list is empty, so it is asked for only
    // then.
    if (q.monitors.empty()) {
      if (auto primary = app->primary_monitor(); primary.is_ok()) q.primary_monitor = *primary;
    }
    return q;
  };
  auto query = call_on_main_thread<MonitorQuery>(app, gather, MonitorQuery{});
  auto monitor = choose_overlay_monitor(query);
  if (!monitor) return std::nullopt;
  return overlay_position_on(*monitor, position_setting(app));
}

void update_overlay_position(const shell::AppHandle& app) {
  if (!overlay_exists(app)) return;
  auto place = [app] {
    auto point = calculate_overlay_position(app);
    if (!point) return;
    (void)on_main_thread(app, [p = *point](shell::Window& w) { return w.set_position(p.x, p.y); }, OVERLAY_LABEL);
  };
  // Already on the main thread, the placement runs at once, before this call returns.
  if (app->is_main_thread()) return place();
  // The stop shows the overlay from its own thread: the monitors are asked
  // on the main thread, where the query may queue behind a tray menu
  // rebuild, so the whole placement goes there rather than the stop waiting
  // for it. A show posted after this runs after it, at the new place.
  if (auto posted = app.run_on_main_thread(place); posted.is_err()) {
    LOG.debug("[overlay] position update not posted: {}", posted.error());
  }
}

bool overlay_exists(const shell::AppHandle& app) { return app.get_window(OVERLAY_LABEL) != nullptr; }

void create_recording_overlay(const shell::AppHandle& app) {
  if (overlay_exists(app)) return;
  bool expected = false;
  auto facilities = facilities_of(app);
  // Lets one caller through while a creation is pending; the others return without queuing a
  // second. The flag is cleared when the scheduled work runs, or below if it could not be posted,
  // since otherwise no later call could create the window.
  if (!facilities->creation_scheduled.compare_exchange_strong(expected, true)) return;
  auto posted = app.run_on_main_thread([app] { create_on_main_thread(app); });
  if (posted.is_err()) {
    facilities->creation_scheduled.store(false);
    LOG.warn("Failed to schedule recording overlay creation on the {}: {}", os::platform_texts::main_thread_name(),
             posted.error());
  }
}

void show_overlay_state(const shell::AppHandle& app, const std::string& state) {
  auto clock = clock_of(app);
  const auto start = clock->now();
  // Taken before the position setting is read, so even a skipped show cancels the follow-ups and
  // delayed hides of earlier requests.
  const std::uint64_t epoch = next_epoch(app);
  if (position_setting(app) == OverlayPosition::None) {
    LOG.info("[overlay] show skipped state={} reason=overlay_position_none", state);
    return;
  }
  if (!overlay_exists(app)) {
    LOG.info("[overlay] lazy create before show state={}", state);
    create_recording_overlay(app);
  }
  update_overlay_position(app);
  // Creation is scheduled work, so the window may still be missing here; the retry thread then
  // takes over with this call's epoch.
  if (overlay_exists(app)) {
    bool show_ok = false;
    post_show(app, show_ok);
    bool emit_ok = app.emit("show-overlay", state).is_ok();
    std::thread(reemit_thread, app.downgrade(), clock, state, epoch).detach();
    LOG.info("[overlay] show state={} elapsed_ms={} show_ok={} emit_ok={}", state, whole_ms_since(*clock, start), show_ok,
             emit_ok);
  } else {
    LOG.warn("[overlay] show failed state={} reason=window_missing elapsed_ms={}", state, whole_ms_since(*clock, start));
    std::thread(retry_thread, app.downgrade(), clock, state, epoch).detach();
  }
}

void hide_recording_overlay(const shell::AppHandle& app) {
  // Raised even when there is no window, so that a retry thread still waiting for one stops
  // instead of showing it after the hide.
  const std::uint64_t epoch = next_epoch(app);
  if (!overlay_exists(app)) return;
  (void)app.emit(HIDE_OVERLAY_EVENT, nullptr);
  std::thread([weak = app.downgrade(), clock = clock_of(app), epoch] {
    sleep_in_full(*clock, DELAYED_HIDE);
    auto app = still_running(weak);
    if (!app) return;
    // If this hide took number 5 and a show within the 300 ms took 6, the test fails and the
    // window stays up for the newer request.
    if (is_current(*app, epoch)) {
      (void)on_main_thread(*app, [](shell::Window& w) { return w.hide(); }, OVERLAY_LABEL);
    } else {
      LOG.info("[overlay] skipped stale delayed hide");
    }
  }).detach();
}

void emit_levels(const shell::AppHandle& app, const std::vector<float>& levels, const std::string& window) {
  // Fifty vectors a second: each goes once, and only to the window that
  // draws it; a window that does not exist costs nothing.
  if (!app.get_window(window)) return;
  shell::Json payload = shell::Json::array();
  for (float level : levels) {
    // JSON has no NaN or infinity, so such a level goes as null, which keeps the other levels at
    // their own index.
    if (std::isfinite(level)) {
      payload.push_back(level);
    } else {
      payload.push_back(nullptr);
    }
  }
  (void)app.emit_to(window, "mic-level", payload);
}

// This and the two senders below do nothing without an overlay window, and ignore a failed send.
void emit_recording_paused(const shell::AppHandle& app, bool paused) {
  if (overlay_exists(app)) (void)app.emit("recording-paused", paused);
}

void emit_action_deselected(const shell::AppHandle& app) {
  if (overlay_exists(app)) (void)app.emit("action-deselected", nullptr);
}

void show_press_refused(const shell::AppHandle& app, const std::string& text) {
  if (overlay_exists(app)) (void)app.emit("press-refused", shell::Json(text));
}

}  // namespace brindlow::windows::overlay
