/*
 * Supplies the reports' current time, preferring a registered clock over the real one.
 */
#include "commands/report_clock.h"

#include <chrono>

namespace brindlow::commands {

std::int64_t unix_seconds_now(const Clock& clock) {
  // Floor also rounds down before 1970: -0.5 s gives -1, not 0.
  return std::chrono::floor<std::chrono::seconds>(clock.system_now().time_since_epoch()).count();
}

std::shared_ptr<Clock> report_clock(const shell::AppHandle& app) {
  auto registered = app.try_state<HistoryReportClock>();
  // The registered state may hold a null clock.
  if (registered && registered->clock) return registered->clock;
  return Clock::real();
}

}  // namespace brindlow::commands
