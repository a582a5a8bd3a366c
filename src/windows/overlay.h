#pragma once
// The recording overlay: a small non-activating web window near the top or
// bottom edge of the monitor under the pointer that shows the state of the
// running dictation. Shows and hides race only through the visibility epoch:
// whichever call counted last owns the overlay, and the delayed work of every
// earlier call (re-emits, retried shows, the delayed hide) does nothing.
//
// Threads: every function may be called from any thread. Window work is
// handed to the shell's main thread; monitor and pointer queries from other
// threads wait for the main thread up to a second.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "insertion/insertion_dispatch.h"
#include "settings/ui.h"
#include "shell/shell.h"

namespace brindlow::windows::overlay {

inline constexpr const char* OVERLAY_LABEL = "recording_overlay";
inline constexpr const char* OVERLAY_PAGE = "src/overlay/index.html";
inline constexpr double OVERLAY_WIDTH = 176;
inline constexpr double OVERLAY_HEIGHT = 34;
// Emitted to every window and the core's listeners when a dictation's
// overlay goes away.
inline constexpr const char* HIDE_OVERLAY_EVENT = "hide-overlay";

// Registered at start-up; without it one process-wide instance with the real
// clock and the bottom edge serves.
struct OverlayFacilities {
  std::shared_ptr<Clock> clock = Clock::real();
  // Read fresh at every placement and show.
  std::function<settings::OverlayPosition()> overlay_position;

  // True from the hand-over of a creation to the main thread until that
  // creation starts: keeps concurrent callers from queueing several.
  std::atomic<bool> creation_scheduled{false};
  // Counted by every show and hide; a delayed action runs only while the
  // count is still the one its call left.
  std::atomic<std::uint64_t> visibility_epoch{0};
};

struct OverlayPoint {
  double x = 0;
  double y = 0;
  bool operator==(const OverlayPoint&) const = default;
};

// What the monitor choice looks at; each part is optional.
// Each member has its "{}" so a query names only what it knows.
struct MonitorQuery {
  std::vector<shell::MonitorInfo> monitors{};
  std::optional<shell::CursorPosition> cursor{};
  std::optional<shell::MonitorInfo> main_window_monitor{};
  std::optional<shell::MonitorInfo> overlay_window_monitor{};
  std::optional<shell::MonitorInfo> primary_monitor{};
};

std::optional<shell::MonitorInfo> choose_overlay_monitor(const MonitorQuery& query);
// Top-left corner in logical points on `monitor`; None places like Bottom.
OverlayPoint overlay_position_on(const shell::MonitorInfo& monitor, settings::OverlayPosition position);

// Nothing when no monitor is known at all.
std::optional<OverlayPoint> calculate_overlay_position(const shell::AppHandle& app);
// Moves an existing overlay to the computed point; failures are ignored.
// From another thread the placement is posted to the main thread, ahead of
// what is posted after it, and not waited for.
void update_overlay_position(const shell::AppHandle& app);

// Whether the "recording_overlay" window exists.
bool overlay_exists(const shell::AppHandle& app);
// Creates the overlay hidden on the main thread; at most one creation is
// queued at a time, and none once the overlay exists.
void create_recording_overlay(const shell::AppHandle& app);

void show_overlay_state(const shell::AppHandle& app, const std::string& state);
void hide_recording_overlay(const shell::AppHandle& app);
// "mic-level" once, to `window` alone, when that window exists.
void emit_levels(const shell::AppHandle& app, const std::vector<float>& levels,
                 const std::string& window = OVERLAY_LABEL);
void emit_recording_paused(const shell::AppHandle& app, bool paused);
void emit_action_deselected(const shell::AppHandle& app);
// "press-refused" with `text`: the overlay shows it for a moment, then what
// it showed before (a refused press changes nothing).
void show_press_refused(const shell::AppHandle& app, const std::string& text);

// The overlay half of the feedback after a paste attempt.
class OverlayInsertionFeedback : public insertion::InsertionFeedback {
 public:
  explicit OverlayInsertionFeedback(shell::AppHandle app) : app_(std::move(app)) {}
  void hide_recording_overlay() override { overlay::hide_recording_overlay(app_); }
  void set_tray_idle() override {}

 private:
  shell::AppHandle app_;
};

}  // namespace brindlow::windows::overlay
