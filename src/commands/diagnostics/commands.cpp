#include "commands/diagnostics/commands.h"

#include "lib/command_declaration.h"
#include "lib/diagnostics_export_commands.h"
#include "lib/runtime_diagnostics.h"
#include "runtime/voice_feedback.h"
#include "settings/adaptive.h"

namespace brindlow::commands::diagnostics {

std::vector<lib::CommandDeclaration> declarations() {
  using lib::app_handle;
  using lib::arg;
  using lib::declare;
  using lib::declare_with_paths;
  using Limit = std::optional<std::uint64_t>;
  std::vector<lib::CommandDeclaration> c;
  c.push_back(declare({.name = "get_runtime_diagnostics", .result = lib::fallible_record<runtime::runtime_diagnostics_type>},
                      [](const shell::AppHandle& app) { return lib::collect_runtime_diagnostics(app); }, app_handle()));
  c.push_back(declare_with_paths(
      {.name = "export_runtime_diagnostics"},
      [](const AppPaths& paths) {
        return [paths](const shell::AppHandle& app, std::string path) {
          return lib::export_runtime_diagnostics(app, paths, path);
        };
      },
      app_handle(), arg<std::string>("path")));
  c.push_back(declare_with_paths(
      {.name = "export_support_package"},
      [](const AppPaths& paths) {
        return [paths](const shell::AppHandle& app, std::string path, std::string support_report) {
          return lib::export_support_package(app, paths, path, support_report);
        };
      },
      app_handle(), arg<std::string>("path"), arg<std::string>("support_report")));
  c.push_back(declare_with_paths(
      {.name = "submit_voice_feedback_command", .result = lib::fallible_record<runtime::voice_feedback_entry_type>},
      [](const AppPaths& paths) {
        return [paths](const shell::AppHandle& app, runtime::VoiceFeedbackInput input) {
          auto clock = lib::clock_of(app);
          auto learner = app.try_state<runtime::VoiceFeedbackLearner>();
          runtime::FeedbackSubmission how{paths, *clock, [&app] { return lib::collect_runtime_diagnostics(app); },
                                          [&app] { return lib::current_settings(app); }, learner.get()};
          return runtime::submit_voice_feedback(how, input);
        };
      },
      app_handle(), arg<runtime::VoiceFeedbackInput>("input", runtime::voice_feedback_input_type)));
  c.push_back(declare_with_paths(
      {.name = "list_voice_feedback_command", .result = lib::fallible_record_list<runtime::voice_feedback_entry_type>},
      [](const AppPaths& paths) {
        return [paths](Limit limit) {
          return runtime::list_voice_feedback(paths, limit.value_or(runtime::DEFAULT_FEEDBACK_LIST_LIMIT));
        };
      },
      arg<Limit>("limit")));
  c.push_back(declare_with_paths(
      {.name = "summarize_voice_feedback_command",
       .result = lib::fallible_record<runtime::voice_feedback_summary_type>},
      [](const AppPaths& paths) {
        return [paths](Limit limit) { return runtime::summarize_voice_feedback(paths, limit); };
      },
      arg<Limit>("limit")));
  c.push_back(declare(
      {.name = "get_adaptive_runtime_profile",
       .result = lib::fallible_nullable_record<settings::adaptive_machine_profile_type>},
      [](const shell::AppHandle& app) { return lib::current_settings(app).adaptive_machine_profile; }, app_handle()));
  return c;
}

}  // namespace brindlow::commands::diagnostics
