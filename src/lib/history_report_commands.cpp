/*
 * Supplies the figures and exports drawn from the history to the front end. The export works
 * through the manager, while the statistics and the weekly report get the database path and the
 * current time in seconds, so both share the clock chosen here. The clock is looked up on each
 * call and not when the table is built.
 */
#include "lib/history_report_commands.h"

#include "commands/history/export.h"
#include "commands/history/stats.h"
#include "commands/report/weekly_report.h"
#include "lib/settings_access.h"
#include "managers/history.h"
#include "processing/correction_tracker.h"
#include "processing/replacement_dictionary.h"

namespace brindlow::lib {
namespace {

// A registration whose clock is null counts as none, so a null clock is not handed on.
std::shared_ptr<Clock> report_clock(const shell::AppHandle& app) {
  auto registered = app.try_state<HistoryReportClock>();
  if (registered && registered->clock) return registered->clock;
  return Clock::real();
}

}  // namespace

std::int64_t unix_seconds_now(const Clock& clock) {
  // Flooring differs from a plain cast before 1970: -0.5 s becomes -1 rather than 0, while 1.9 s
  // becomes 1.
  return std::chrono::floor<std::chrono::seconds>(clock.system_now().time_since_epoch()).count();
}

std::vector<CommandEntry> history_report_commands() {
  using managers::HistoryManager;
  std::vector<CommandEntry> c;
  c.push_back(command(
      "export_history_entries", CommandMode::Async,
      [](std::shared_ptr<HistoryManager> history, const std::string& format) {
        return commands::export_history_entries(*history, format);
      },
      state<HistoryManager>("history_manager"), arg<std::string>("format")));
  c.push_back(command(
      "get_history_stats", CommandMode::Async,
      [](const shell::AppHandle& app, std::shared_ptr<HistoryManager> history) {
        return commands::get_history_stats(history->db_path(), unix_seconds_now(*report_clock(app)));
      },
      app_handle(), state<HistoryManager>("history_manager")));
  c.push_back(command(
      "get_weekly_report", CommandMode::Async,
      [](const shell::AppHandle& app, std::shared_ptr<HistoryManager> history,
         std::shared_ptr<processing::CorrectionTracker> tracker, std::shared_ptr<processing::DictionaryManager> dictionary,
         std::shared_ptr<SettingsAccess> settings) {
        // The vocabulary figures are passed as a callback that refers to this body's parameters,
        // so it must be called before get_weekly_report returns.
        return commands::get_weekly_report(
            history->db_path(), unix_seconds_now(*report_clock(app)), [&] {
              commands::WeeklyVocabularyFigures figures;
              figures.corrections_total = commands::saturating_correction_total(tracker->all_counts());
              figures.profile_terms = settings->read().effective_custom_words().size();
              figures.dictionary_entries = dictionary->entries().size();
              return figures;
            });
      },
      app_handle(), state<HistoryManager>("history_manager"), state<processing::CorrectionTracker>("tracker"),
      state<processing::DictionaryManager>("dictionary"), state<SettingsAccess>("settings")));
  return c;
}

}  // namespace brindlow::lib
