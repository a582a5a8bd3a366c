/*
 * Declares the weekly report command and connects it to the application's shared state. The body
 * takes the database path and the current time up front, but hands the vocabulary over as a
 * callback, so the tracker, settings and dictionary are queried only when get_weekly_report asks
 * for them, after its history queries have succeeded.
 */
#include "commands/report/commands.h"

#include "commands/report_clock.h"
#include "commands/report/weekly_report.h"
#include "command_kit/command_declaration.h"
#include "settings/settings_access.h"
#include "stores/history.h"
#include "text/correction_tracker.h"
#include "text/replacement_dictionary.h"

namespace brindlow::commands::report {

std::vector<command_kit::CommandDeclaration> declarations() {
  using command_kit::state;
  std::vector<command_kit::CommandDeclaration> c;
  c.push_back(command_kit::declare(
      {.name = "get_weekly_report", .after = "clear_adaptive_learning",
       .mode = command_kit::CommandMode::Async,
       .result = command_kit::fallible_record<weekly_report_type>},
      [](const shell::AppHandle& app, std::shared_ptr<stores::HistoryManager> history,
         std::shared_ptr<text::CorrectionTracker> tracker, std::shared_ptr<text::DictionaryManager> dictionary,
         std::shared_ptr<brindlow::settings::SettingsAccess> settings) {
        // The callback captures by reference, which holds because get_weekly_report calls it
        // before returning and does not keep it. A failed history read returns earlier, and the
        // callback then never runs.
        return get_weekly_report(history->db_path(), unix_seconds_now(*report_clock(app)), [&] {
          WeeklyVocabularyFigures figures;
          figures.corrections_total = saturating_correction_total(tracker->all_counts());
          figures.profile_terms = settings->read().effective_custom_words().size();
          figures.dictionary_entries = dictionary->entries().size();
          return figures;
        });
      },
      command_kit::app_handle(), state<stores::HistoryManager>("history_manager"),
      state<text::CorrectionTracker>("tracker"), state<text::DictionaryManager>("dictionary_manager"),
      state<brindlow::settings::SettingsAccess>("settings")));
  return c;
}

}  // namespace brindlow::commands::report
