#include "commands/report/commands.h"

#include "commands/report/report_clock.h"
#include "commands/report/weekly_report.h"
#include "command_kit/command_declaration.h"
#include "services/settings_access.h"
#include "stores/history.h"
#include "text/correction_tracker.h"
#include "text/replacement_dictionary.h"

namespace brindlow::commands::report {

std::vector<lib::CommandDeclaration> declarations() {
  using lib::state;
  std::vector<lib::CommandDeclaration> c;
  c.push_back(lib::declare(
      {.name = "get_weekly_report", .after = "clear_adaptive_learning",
       .mode = lib::CommandMode::Async,
       .result = lib::fallible_record<weekly_report_type>},
      [](const shell::AppHandle& app, std::shared_ptr<managers::HistoryManager> history,
         std::shared_ptr<processing::CorrectionTracker> tracker, std::shared_ptr<processing::DictionaryManager> dictionary,
         std::shared_ptr<lib::SettingsAccess> settings) {
        return get_weekly_report(history->db_path(), unix_seconds_now(*report_clock(app)), [&] {
          WeeklyVocabularyFigures figures;
          figures.corrections_total = saturating_correction_total(tracker->all_counts());
          figures.profile_terms = settings->read().effective_custom_words().size();
          figures.dictionary_entries = dictionary->entries().size();
          return figures;
        });
      },
      lib::app_handle(), state<managers::HistoryManager>("history_manager"),
      state<processing::CorrectionTracker>("tracker"), state<processing::DictionaryManager>("dictionary_manager"),
      state<lib::SettingsAccess>("settings")));
  return c;
}

}  // namespace brindlow::commands::report
