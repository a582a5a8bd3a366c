#pragma once
// The front-end commands that summarise the history: export_history_entries,
// get_history_stats and get_weekly_report. All three run as tasks on the
// runtime and read the shared HistoryManager ("history_manager"); the weekly
// report also reads the correction tracker, the replacement dictionary and
// the settings. None of them writes anything.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/clock.h"
#include "lib/invoke_handler.h"

namespace brindlow::lib {

// Where the statistics and the report take "now" from. The setup step
// registers the application's clock; without one the real clock is used.
struct HistoryReportClock {
  std::shared_ptr<Clock> clock = Clock::real();
};

// Whole Unix seconds of the clock's UTC time (rounded down).
std::int64_t unix_seconds_now(const Clock& clock);

std::vector<CommandEntry> history_report_commands();

}  // namespace brindlow::lib
