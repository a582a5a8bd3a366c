/*
 * Lets the front end list recent programs, manage the category overrides and switch the feature on
 * or off. The list and override commands share one registered ActiveAppContextState, whose `with`
 * hands each body the snapshot to read or change. The switch does not touch that state: it is a
 * field of the settings, changed through SettingsAccess.
 */
#include "commands/app_context/commands.h"

#include "command_kit/command_declaration.h"
#include "diagnostics/runtime_diagnostics.h"
#include "settings/settings_access.h"
#include "context/app_context.h"
#include "context/app_context_category.h"

namespace brindlow::commands::app_context {
namespace {

using context::ActiveAppContextSnapshot;
using context::ActiveAppContextState;
using context::AppContextCategory;
using State = std::shared_ptr<ActiveAppContextState>;

}  // namespace

std::vector<command_kit::CommandDeclaration> declarations() {
  using command_kit::arg;
  using command_kit::declare;
  // Reused by the four commands that work on the snapshot; each of their lambdas takes it as its
  // first parameter.
  const auto STATE = command_kit::state<ActiveAppContextState>("state");
  std::vector<command_kit::CommandDeclaration> c;
  c.push_back(declare(
      {.name = "get_current_app_context",
       .after = "summarize_voice_feedback_command",
       .result = command_kit::fallible_record<context::app_transcription_context_type>},
      [](const shell::AppHandle& app) {
        // Built anew on each call from the application's clock, without consulting the shared
        // snapshot; the optional holds a value each time.
        return std::optional<context::AppTranscriptionContext>(context::empty_app_context(*diagnostics::clock_of(app)));
      },
      command_kit::app_handle()));
  c.push_back(declare(
      {.name = "get_recent_apps", .after = "sync_workspace_voice_snippets",
       .result = command_kit::plain_record_list<context::recent_app_entry_type>,
       .documentation = " Return the list of apps detected during the last N dictation sessions."},
      [](State state) {
        // The lambda returns by value, so the list is copied inside `with` and the conversion
        // below works on that copy, not on the live snapshot.
        auto recent = state->with([](const ActiveAppContextSnapshot& snap) { return snap.recent_apps; });
        return std::vector<context::RecentAppEntry>(recent.begin(), recent.end());
      },
      STATE));
  c.push_back(declare(
      {.name = "list_app_context_overrides",
       .result = command_kit::plain_record_list<context::app_context_override_type>,
       .documentation = " Return all user-defined app-category overrides."},
      [](State state) { return state->with([](const ActiveAppContextSnapshot& snap) { return snap.list_overrides(); }); },
      STATE));
  c.push_back(declare(
      {.name = "set_app_context_override",
       .documentation = " Force a specific category for a given process name.\n"
                        " `process_name` is the `.exe` filename (e.g. `\"notion.exe\"`)."},
      [](State state, std::string process_name, AppContextCategory category) -> Result<void> {
        // The process name is handed on as it came, with no trimming or change of case here.
        state->with([&](ActiveAppContextSnapshot& snap) { snap.set_override(process_name, category); });
        return ok();
      },
      STATE, arg<std::string>("process_name"), arg<AppContextCategory>("category", context::app_context_category_type)));
  c.push_back(declare(
      {.name = "remove_app_context_override",
       .documentation = " Remove a previously set category override for a process."},
      [](State state, std::string process_name) -> Result<void> {
        // The outcome of the removal is not looked at, so the command answers ok whether or not
        // the name had an override.
        state->with([&](ActiveAppContextSnapshot& snap) { snap.remove_override(process_name); });
        return ok();
      },
      STATE, arg<std::string>("process_name")));
  c.push_back(declare(
      {.name = "set_app_context_enabled",
       .documentation = " Enable or disable the automatic app-context feature globally.",
       .in_call_order = true},
      [](const shell::AppHandle& app, bool enabled) -> Result<void> {
        auto access = app.try_state<brindlow::settings::SettingsAccess>();
        // With no SettingsAccess registered the command still answers ok, and no setting is
        // changed.
        if (!access) return ok();
        auto change = [enabled](brindlow::settings::AppSettings& s) { s.app_context_enabled = enabled; };
        // Preferred because it hands over just the change to one field; the branch below writes
        // back a whole record, its other fields as they were when read.
        if (access->update) {
          access->update(change);
        } else if (access->read && access->write) {
          brindlow::settings::AppSettings s = access->read();
          change(s);
          access->write(s);
        }
        return ok();
      },
      command_kit::app_handle(), arg<bool>("enabled")));
  return c;
}

}  // namespace brindlow::commands::app_context
