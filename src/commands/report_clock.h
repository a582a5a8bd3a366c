#pragma once
// Where the history statistics and the weekly report take "now" from. The
// setup step registers the application's clock as shared state; without
// one the real clock is used.

#include <cstdint>
#include <memory>

#include "common/clock.h"
#include "shell/shell.h"

namespace brindlow::commands {

struct HistoryReportClock {
  std::shared_ptr<Clock> clock = Clock::real();
};

// Whole Unix seconds of the clock's UTC time (rounded down).
std::int64_t unix_seconds_now(const Clock& clock);

// The registered report clock, else the real one.
std::shared_ptr<Clock> report_clock(const shell::AppHandle& app);

}  // namespace brindlow::commands
