#include "commands/application/commands.h"

#include "common/app_paths.h"
#include "lib/command_declaration.h"
#include "lib/startup_warmup.h"
#include "platform/input.h"
#include "shortcut/startup.h"

namespace brindlow::commands::application {
namespace {

Result<std::string> folder_text(const std::filesystem::path& folder, const char* failure_prefix) {
  if (folder.empty()) return err(std::string(failure_prefix) + "no home folder is known");
  return folder.string();
}

}  // namespace

std::vector<lib::CommandDeclaration> declarations() {
  using lib::app_handle;
  using lib::declare;
  std::vector<lib::CommandDeclaration> c;
  // Insertion never needs a helper program here: the key synthesiser types
  // itself, so "auto" is the only tool there is to choose.
  c.push_back(declare({.name = "get_available_typing_tools"}, [] { return std::vector<std::string>{"auto"}; }));
  c.push_back(lib::declare_with_paths({.name = "get_app_dir_path"}, [](const AppPaths& paths) {
    return [data = paths.data_dir] { return folder_text(data, "Failed to get app data directory: "); };
  }));
  c.push_back(declare(
      {.name = "get_startup_warmup_status", .result = lib::fallible_record<lib::startup_warmup_status_type>},
      [](std::shared_ptr<lib::StartupWarmupState> state) { return state->status(); },
      lib::state<lib::StartupWarmupState>("state")));
  c.push_back(lib::declare_with_paths({.name = "get_log_dir_path"}, [](const AppPaths& paths) {
    return [logs = paths.log_dir] { return folder_text(logs, "Failed to get log directory: "); };
  }));
  c.push_back(declare({.name = "check_apple_intelligence_available",
                       .documentation = " Check if Apple Intelligence is available on this device.\n"
                                        " Called by the frontend when the user selects Apple Intelligence provider."},
                      [] { return false; }));
  c.push_back(declare(
      {.name = "initialize_input_simulator"},
      [](const shell::AppHandle& app) { return platform::commands::initialize_input_simulator(app); }, app_handle()));
  c.push_back(declare({.name = "initialize_shortcuts",
                       .documentation = " Initialize keyboard shortcuts.\n"
                                        " On macOS, this should be called after accessibility permissions are granted.\n"
                                        " This is idempotent - calling it multiple times is safe."},
                      [](const shell::AppHandle& app) { return shortcut::initialize_shortcuts(app); }, app_handle()));
  return c;
}

}  // namespace brindlow::commands::application
