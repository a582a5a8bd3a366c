#include "commands/settings/commands.h"

#include "lib/command_declaration.h"
#include "lib/settings_commands.h"
#include "settings/copies.h"
#include "settings/defaults.h"
#include "settings/persistence.h"

namespace brindlow::commands::settings_record {
namespace {

using brindlow::settings::AppSettings;
using brindlow::settings::SettingsStore;

Result<std::shared_ptr<SettingsStore>> store_of(const shell::AppHandle& app) {
  auto store = app ? app.try_state<SettingsStore>() : nullptr;
  if (!store) return err(lib::SETTINGS_STORE_MISSING_MESSAGE);
  return store;
}

// A command answering the settings record: masked on its way out.
lib::CommandDeclaration record_command(std::string_view name, Result<AppSettings> (*body)(const shell::AppHandle&)) {
  return lib::declare_entry({.name = name, .result = lib::fallible_record<brindlow::settings::app_settings_type>},
                            [name, body](const AppPaths&) {
                              lib::CommandEntry entry;
                              entry.name = std::string(name);
                              entry.run = [body](shell::CommandCall& call, const shell::AppHandle& app) {
                                brindlow::settings::respond_with_settings(call.reply, body(app));
                              };
                              return entry;
                            });
}

}  // namespace

std::vector<lib::CommandDeclaration> declarations() {
  using lib::app_handle;
  using lib::arg;
  std::vector<lib::CommandDeclaration> c;
  c.push_back(record_command("get_app_settings", [](const shell::AppHandle& app) -> Result<AppSettings> {
    auto store = store_of(app);
    if (!store) return err(store.error());
    return (*store)->get_settings();  // masked by respond_with_settings
  }));
  c.push_back(record_command("get_default_settings", [](const shell::AppHandle&) -> Result<AppSettings> {
    return brindlow::settings::get_default_settings();
  }));
  c.push_back(lib::declare_with_paths(
      {.name = "export_settings"},
      [](const AppPaths& paths) {
        return [paths](const shell::AppHandle& app, std::string path) -> Result<void> {
          auto store = store_of(app);
          if (!store) return err(store.error());
          return lib::export_settings(**store, paths, path);
        };
      },
      app_handle(), arg<std::string>("path")));
  c.push_back(lib::declare_with_paths(
      {.name = "import_settings"},
      [](const AppPaths& paths) {
        return [paths](const shell::AppHandle& app, std::string path) -> Result<void> {
          auto store = store_of(app);
          if (!store) return err(store.error());
          return lib::import_settings(**store, paths, path);
        };
      },
      app_handle(), arg<std::string>("path")));
  c.push_back(record_command("reset_all_settings", [](const shell::AppHandle& app) -> Result<AppSettings> {
    auto store = store_of(app);
    if (!store) return err(store.error());
    return lib::reset_all_settings(**store);
  }));
  return c;
}

}  // namespace brindlow::commands::settings_record
