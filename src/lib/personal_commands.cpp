/*
 * Builds the command entries for the application context and the voice-feedback log. Each entry
 * pairs a front-end name with a body and with the sources its arguments are taken from, in the
 * order of the body's parameters. The context commands work on the registered
 * ActiveAppContextState through its `with` call, while the feedback commands hand over to the
 * runtime functions with a captured copy of the paths. Two helpers look up the clock and the
 * settings in the shell's registered state and fall back to defaults, so a body can run before
 * those are registered.
 */
#include "lib/personal_commands.h"

#include "lib/runtime_diagnostics.h"
#include "lib/settings_access.h"
#include "runtime/app_context.h"
#include "runtime/voice_feedback.h"
#include "settings/defaults.h"

namespace brindlow::lib {

namespace {

using runtime::ActiveAppContextSnapshot;
using runtime::ActiveAppContextState;
using runtime::AppContextCategory;

// Uses the clock of the registered observability state, so times agree with the diagnostics;
// without that state the real clock serves.
std::shared_ptr<Clock> clock_of(const shell::AppHandle& app) {
  if (auto observability = app.try_state<runtime::RuntimeObservabilityState>()) return observability->clock();
  return Clock::real();
}

// The access object may be registered with an empty `read`, so both are tested before the call;
// otherwise the default settings are returned.
settings::AppSettings current_settings(const shell::AppHandle& app) {
  if (auto access = app.try_state<SettingsAccess>(); access && access->read) return access->read();
  return settings::get_default_settings();
}

}  // namespace

std::vector<CommandEntry> app_context_commands() {
  std::vector<CommandEntry> commands;
  commands.push_back(command("get_current_app_context", CommandMode::Sync, [](const shell::AppHandle& app) {
    // This answers with an empty context stamped by the clock, not with anything from
    // ActiveAppContextState. The temporary pointer from `clock_of` lives until the end of the full
    // expression, so the reference stays valid during the call.
    return std::optional<runtime::AppTranscriptionContext>(runtime::empty_app_context(*clock_of(app)));
  }, app_handle()));
  commands.push_back(command("get_recent_apps", CommandMode::Sync, [](std::shared_ptr<ActiveAppContextState> state) {
    // The list is copied inside `with` and turned into a vector afterwards, so no reference into
    // the snapshot leaves the callback.
    auto recent = state->with([](const ActiveAppContextSnapshot& snap) { return snap.recent_apps; });
    return std::vector<runtime::RecentAppEntry>(recent.begin(), recent.end());
  }, state<ActiveAppContextState>("state")));
  commands.push_back(command(
      "list_app_context_overrides", CommandMode::Sync,
      [](std::shared_ptr<ActiveAppContextState> state) {
        return state->with([](const ActiveAppContextSnapshot& snap) { return snap.list_overrides(); });
      },
      state<ActiveAppContextState>("state")));
  commands.push_back(command(
      "set_app_context_override", CommandMode::Sync,
      [](std::shared_ptr<ActiveAppContextState> state, std::string process_name, AppContextCategory category) {
        state->with([&](ActiveAppContextSnapshot& snap) { snap.set_override(process_name, category); });
      },
      state<ActiveAppContextState>("state"), arg<std::string>("processName"), arg<AppContextCategory>("category")));
  commands.push_back(command(
      "remove_app_context_override", CommandMode::Sync,
      [](std::shared_ptr<ActiveAppContextState> state, std::string process_name) {
        state->with([&](ActiveAppContextSnapshot& snap) { snap.remove_override(process_name); });
      },
      state<ActiveAppContextState>("state"), arg<std::string>("processName")));
  commands.push_back(command(
      "set_app_context_enabled", CommandMode::Sync,
      [](const shell::AppHandle& app, bool enabled) {
        // Without a registered settings access the command changes nothing and still returns
        // normally.
        auto access = app.try_state<SettingsAccess>();
        if (!access) return;
        auto change = [enabled](settings::AppSettings& s) { s.app_context_enabled = enabled; };
        // The single `update` call is preferred because it takes the change itself; reading,
        // changing and writing back is the fallback, and a change made by others between its two
        // calls would be overwritten.
        if (access->update) {
          access->update(change);
        } else if (access->read && access->write) {
          settings::AppSettings s = access->read();
          change(s);
          access->write(s);
        }
      },
      app_handle(), arg<bool>("enabled")));
  return commands;
}

std::vector<CommandEntry> voice_feedback_commands(const AppPaths& paths) {
  std::vector<CommandEntry> commands;
  commands.push_back(command(
      "submit_voice_feedback_command", CommandMode::Sync,
      [paths](const shell::AppHandle& app, runtime::VoiceFeedbackInput input) {
        // These two locals keep the clock and the learner alive while `how` refers to them. The
        // learner may be null when none is registered, and the submission then carries a null
        // pointer.
        auto clock = clock_of(app);
        auto learner = app.try_state<runtime::VoiceFeedbackLearner>();
        // Diagnostics and settings are passed as callbacks that capture `app` by reference, so
        // they must not be kept beyond this call.
        runtime::FeedbackSubmission how{paths, *clock, [&app] { return collect_runtime_diagnostics(app); },
                                        [&app] { return current_settings(app); }, learner.get()};
        return runtime::submit_voice_feedback(how, input);
      },
      app_handle(), arg<runtime::VoiceFeedbackInput>("input")));
  commands.push_back(command(
      "list_voice_feedback_command", CommandMode::Sync,
      [paths](std::optional<std::uint64_t> limit) {
        // A missing limit becomes the default list length here, whereas the summary below passes
        // the optional on and leaves that choice to the callee.
        return runtime::list_voice_feedback(paths, limit.value_or(runtime::DEFAULT_FEEDBACK_LIST_LIMIT));
      },
      arg<std::optional<std::uint64_t>>("limit")));
  commands.push_back(command(
      "summarize_voice_feedback_command", CommandMode::Sync,
      [paths](std::optional<std::uint64_t> limit) { return runtime::summarize_voice_feedback(paths, limit); },
      arg<std::optional<std::uint64_t>>("limit")));
  return commands;
}

}  // namespace brindlow::lib
