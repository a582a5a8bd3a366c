#include "commands/diagnostics/commands.h"

#include "common/json/codec.h"
#include "common/log.h"
#include "command_kit/command_declaration.h"
#include "diagnostics/runtime_diagnostics.h"
#include "commands/settings_file.h"
#include "security/user_json_path.h"
#include "diagnostics/support_package.h"
#include "stores/voice_feedback.h"
#include "settings/adaptive.h"
#include "settings/copies.h"
#include "settings/persistence.h"

namespace brindlow::commands::diagnostics {
namespace {

const logging::Logger LOG("brindlow_app_lib::commands");

// The support page's two exports: the runtime diagnostics snapshot as a
// pretty JSON file and the support package, a zip of the snapshot, the
// support report, the public settings and the newest log files. Both check
// the user's path first (write mode; ".json" and ".zip"), so a refused path
// touches nothing, and collect the snapshot before anything is created. The
// file work runs on the calling thread.
//
// The snapshot asks the sound server whether the chosen microphone is there,
// and the support package reads the settings afresh (waiting for a write in
// progress, which may wait on the keyring): every command that collects it
// runs on the blocking pool, never on the main thread.

// Errors: the path check's message, "Failed to write diagnostics file:
// <why>".
Result<void> export_runtime_diagnostics(const shell::AppHandle& app, const AppPaths& paths, const std::string& path) {
  auto target = security::validate_user_json_path(paths, path, security::JsonPathUse::Write, "diagnostics export");
  if (!target) return err(target.error());
  // The text writer has no failure of its own: non-finite floats are
  // written as null.
  const std::string text = json::to_pretty(brindlow::diagnostics::collect_runtime_diagnostics(app));
  if (auto written = security::replace_user_file(*target, text); written.is_err()) {
    return err("Failed to write diagnostics file: " + written.error());
  }
  LOG.info("Runtime diagnostics exported to {}", target->string());
  return ok();
}

// Errors: the path check's message, SETTINGS_STORE_MISSING_MESSAGE, then
// those of brindlow::diagnostics::write_support_package.
Result<void> export_support_package(const shell::AppHandle& app, const AppPaths& paths, const std::string& path,
                                    const std::string& support_report) {
  auto target =
      security::validate_user_json_path(paths, path, security::JsonPathUse::Write, "support package export", "zip");
  if (!target) return err(target.error());
  auto store = app ? app.try_state<brindlow::settings::SettingsStore>() : nullptr;
  if (!store) return err(SETTINGS_STORE_MISSING_MESSAGE);
  brindlow::diagnostics::SupportPackageParts parts;
  parts.diagnostics_json = json::to_pretty(brindlow::diagnostics::collect_runtime_diagnostics(app));
  parts.support_report = support_report;
  parts.public_settings_json = [&store] { return brindlow::settings::settings_shape_pretty_json(brindlow::settings::get_public_settings(*store)); };
  BRINDLOW_TRY(brindlow::diagnostics::write_support_package(*target, paths, parts));
  LOG.info("Support package exported to {}", target->string());
  return ok();
}

}  // namespace

std::vector<command_kit::CommandDeclaration> declarations() {
  using command_kit::app_handle;
  using command_kit::arg;
  using command_kit::declare;
  using Limit = std::optional<std::uint64_t>;
  std::vector<command_kit::CommandDeclaration> c;
  c.push_back(declare({.name = "get_runtime_diagnostics",
                       .after = "initialize_shortcuts",
                       .result = command_kit::fallible_record<brindlow::diagnostics::runtime_diagnostics_type>,
                       .blocking_pool = true},
                      [](const shell::AppHandle& app) { return brindlow::diagnostics::collect_runtime_diagnostics(app); }, app_handle()));
  c.push_back(declare({.name = "export_runtime_diagnostics", .blocking_pool = true}, &export_runtime_diagnostics,
                      app_handle(),
                      command_kit::app_paths(), arg<std::string>("path")));
  c.push_back(declare({.name = "export_support_package", .blocking_pool = true}, &export_support_package, app_handle(),
                      command_kit::app_paths(),
                      arg<std::string>("path"), arg<std::string>("support_report")));
  c.push_back(declare(
      {.name = "submit_voice_feedback_command",
       .result = command_kit::fallible_record<stores::voice_feedback_entry_type>,
       .blocking_pool = true},
      [](const shell::AppHandle& app, const AppPaths& paths, stores::VoiceFeedbackInput input) {
        auto clock = brindlow::diagnostics::clock_of(app);
        auto learner = app.try_state<text::vocabulary::VoiceFeedbackLearner>();
        stores::FeedbackSubmission how{paths, *clock, [&app] { return brindlow::diagnostics::collect_runtime_diagnostics(app); },
                                        [&app] { return brindlow::diagnostics::current_settings(app); }, learner.get()};
        return stores::submit_voice_feedback(how, input);
      },
      app_handle(), command_kit::app_paths(), arg<stores::VoiceFeedbackInput>("input", stores::voice_feedback_input_type)));
  c.push_back(declare(
      {.name = "list_voice_feedback_command", .result = command_kit::fallible_record_list<stores::voice_feedback_entry_type>},
      [](const AppPaths& paths, Limit limit) {
        return stores::list_voice_feedback(paths, limit.value_or(stores::DEFAULT_FEEDBACK_LIST_LIMIT));
      },
      command_kit::app_paths(), arg<Limit>("limit")));
  c.push_back(declare(
      {.name = "summarize_voice_feedback_command",
       .result = command_kit::fallible_record<stores::voice_feedback_summary_type>},
      [](const AppPaths& paths, Limit limit) { return stores::summarize_voice_feedback(paths, limit); },
      command_kit::app_paths(), arg<Limit>("limit")));
  c.push_back(declare(
      {.name = "get_adaptive_runtime_profile", .after = "get_current_app_context",
       .result = command_kit::fallible_nullable_record<brindlow::settings::adaptive_machine_profile_type>},
      [](const shell::AppHandle& app) { return brindlow::diagnostics::current_settings(app).adaptive_machine_profile; }, app_handle()));
  return c;
}

}  // namespace brindlow::commands::diagnostics
