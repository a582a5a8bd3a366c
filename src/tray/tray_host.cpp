#include "tray/tray_host.h"

#include <mutex>
#include <optional>

#include "common/log.h"
#include "startup/launch_state.h"
#include "tray/tray.h"

namespace brindlow::tray {

namespace {

const logging::Logger LOG("brindlow_app_lib::tray");

// The answer last worked out, so a host that says again what it said
// before tells the pages nothing.
struct CloseQuitsTold {
  std::mutex mutex;
  std::optional<bool> close_quits;
};

CloseQuitsTold& told_state(const shell::AppHandle& app) {
  if (auto state = app.try_state<CloseQuitsTold>()) return *state;
  app.manage(std::make_shared<CloseQuitsTold>());
  return *app.try_state<CloseQuitsTold>();
}

}  // namespace

bool main_window_close_quits(const shell::AppHandle& app) {
  const startup::LaunchState& launch = startup::launch_state(app);
  if (!launch.TRAY_ICON_ENABLED.load() || launch.NO_TRAY_OPTION.load()) return true;
  auto handle = app.try_state<TrayIconHandle>();
  if (!handle || !handle->icon) return true;
  auto host = app.try_state<TrayHostState>();
  return host && !host->present.load();
}

void announce_main_window_close_quits(const shell::AppHandle& app) {
  CloseQuitsTold& told = told_state(app);
  // Held across the emit so two changes at once reach the pages in the
  // order they were worked out. Nothing in the core listens to the event.
  std::lock_guard lock(told.mutex);
  const bool now = main_window_close_quits(app);
  if (told.close_quits == now) return;
  told.close_quits = now;
  if (auto sent = app.emit(CLOSE_QUITS_CHANGED_EVENT, now); sent.is_err()) {
    LOG.warn("Failed to tell the pages whether closing the main window quits: {}", sent.error());
  }
}

}  // namespace brindlow::tray
