#include "lib/command_registry.h"

#include <algorithm>

#include "commands/history/commands.h"
#include "commands/meetings/commands.h"
#include "commands/notes/commands.h"
#include "commands/report/commands.h"
#include "lib/command_declaration.h"
#include "lib/browser_auth.h"
#include "lib/binding_commands.h"
#include "lib/command_table.h"
#include "lib/diagnostics_export_commands.h"

#include "lib/device_commands.h"
#include "lib/learning_commands.h"
#include "lib/local_model_commands.h"
#include "lib/model_commands.h"
#include "lib/post_processing_commands.h"
#include "lib/personal_commands.h"
#include "lib/runtime_diagnostics.h"
#include "lib/settings_commands.h"
#include "lib/settings_setters.h"
#include "lib/startup_warmup.h"
#include "lib/vocabulary_commands.h"
#include "platform/input.h"
#include "shortcut/startup.h"

namespace brindlow::lib {

namespace {

Result<std::string> folder_text(const std::filesystem::path& folder, const char* failure_prefix) {
  if (folder.empty()) return err(std::string(failure_prefix) + "no home folder is known");
  return folder.string();
}

std::vector<CommandDeclaration> gather_declarations() {
  std::vector<CommandDeclaration> all;
  for (auto* feature : {&commands::history::declarations, &commands::notes::declarations,
                        &commands::meetings::declarations, &commands::report::declarations}) {
    for (auto& d : feature()) all.push_back(std::move(d));
  }
  return all;
}

}  // namespace

const std::vector<CommandDeclaration>& declared_commands() {
  static const std::vector<CommandDeclaration> ALL = gather_declarations();
  return ALL;
}

const CommandDeclaration* find_declaration(std::string_view name) {
  const auto& all = declared_commands();
  auto found = std::find_if(all.begin(), all.end(), [&](const CommandDeclaration& d) { return d.name == name; });
  return found == all.end() ? nullptr : &*found;
}

std::vector<CommandEntry> registered_commands(const AppPaths& paths) {
  std::vector<CommandEntry> commands;
  // Insertion never needs a helper program here: the key synthesiser types
  // itself, so "auto" is the only tool there is to choose.
  commands.push_back(command("get_available_typing_tools", CommandMode::Sync,
                             [] { return std::vector<std::string>{"auto"}; }));
  commands.push_back(command("get_app_dir_path", CommandMode::Sync, [data = paths.data_dir] {
    return folder_text(data, "Failed to get app data directory: ");
  }));
  commands.push_back(command("get_log_dir_path", CommandMode::Sync, [logs = paths.log_dir] {
    return folder_text(logs, "Failed to get log directory: ");
  }));
  commands.push_back(command("check_apple_intelligence_available", CommandMode::Sync, [] { return false; }));
  // The settings record: public view, defaults, reset, export, import.
  for (auto& entry : settings_commands(paths)) commands.push_back(std::move(entry));
  // The thirty single-field setters of the settings pages.
  for (auto& entry : settings_setter_commands(paths)) commands.push_back(std::move(entry));
  // Post-processing: switch, providers, prompts, actions, saved models.
  for (auto& entry : post_processing_commands()) commands.push_back(std::move(entry));
  // Speech models: list, state, download, cancel, selection, deletion.
  for (auto& entry : model_commands()) commands.push_back(std::move(entry));
  commands.push_back(command("initialize_input_simulator", CommandMode::Sync, [](const shell::AppHandle& app) {
    return platform::commands::initialize_input_simulator(app);
  }, app_handle()));
  commands.push_back(command("initialize_shortcuts", CommandMode::Sync, [](const shell::AppHandle& app) {
    return shortcut::initialize_shortcuts(app);
  }, app_handle()));
  // Voice snippets, the replacement dictionary and the correction tracker.
  for (auto& entry : learning_commands()) commands.push_back(std::move(entry));
  // Custom words and the adaptive vocabulary they teach.
  for (auto& entry : vocabulary_commands()) commands.push_back(std::move(entry));
  commands.push_back(command(
      "get_startup_warmup_status", CommandMode::Sync,
      [](std::shared_ptr<StartupWarmupState> state) { return state->status(); },
      state<StartupWarmupState>("state")));
  // Application context, voice feedback and the diagnostics snapshot.
  for (auto& entry : app_context_commands()) commands.push_back(std::move(entry));
  for (auto& entry : voice_feedback_commands(paths)) commands.push_back(std::move(entry));
  for (auto& entry : diagnostics_snapshot_commands()) commands.push_back(std::move(entry));
  for (auto& entry : diagnostics_export_commands(paths)) commands.push_back(std::move(entry));
  // The local language-model servers: own server setup and stop, Ollama.
  for (auto& entry : local_model_commands()) commands.push_back(std::move(entry));
  // Browser sign-in and the account credentials (main window only).
  for (auto& entry : browser_auth_commands()) commands.push_back(std::move(entry));
  // Folders, maintenance, audio devices, model status and binding triggers.
  for (auto& entry : device_commands(paths)) commands.push_back(std::move(entry));
  // Shortcut bindings, key recording and the keyboard implementation switch.
  for (auto& entry : binding_commands()) commands.push_back(std::move(entry));
  // The declared commands.
  for (auto& entry : entries_of(declared_commands(), paths)) commands.push_back(std::move(entry));
  // Served in the table's order, each body checked against its row.
  return served_in_table_order(std::move(commands));
}

}  // namespace brindlow::lib
