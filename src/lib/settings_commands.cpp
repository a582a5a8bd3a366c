/*
 * Serves the front end's settings commands: reading, defaults, reset, export and import. Commands
 * that return a settings record go through `record_command`, which sends the reply by way of
 * `respond_with_settings`; export and import are ordinary entries that return success or an error
 * text. The bodies find the registered store with `store_of` and pass it to the free functions,
 * which do the work and can be called without a shell. Reset and import hold the store's
 * transaction across their writes and read-backs.
 */
#include "lib/settings_commands.h"

#include "common/logging/log.h"
#include "runtime/diagnostics.h"
#include "settings/copies.h"
#include "settings/defaults.h"
#include "settings/persistence.h"

namespace brindlow::lib {
namespace {

const logging::Logger LOG("brindlow_app_lib::commands");

using settings::AppSettings;

// Fills the entry by hand instead of using `command`, so that both the record and an error reach
// the reply through `respond_with_settings`. A new command returning settings belongs here too, or
// its record would skip the masking.
CommandEntry record_command(std::string name,
                            std::function<Result<AppSettings>(const shell::AppHandle&)> body) {
  CommandEntry entry;
  entry.name = std::move(name);
  entry.mode = CommandMode::Sync;
  entry.run = [body = std::move(body)](shell::CommandCall& call, const shell::AppHandle& app) {
    settings::respond_with_settings(call.reply, body(app));
  };
  return entry;
}

// A null handle is treated like a missing store, and both give the same error text.
Result<std::shared_ptr<settings::SettingsStore>> store_of(const shell::AppHandle& app) {
  auto store = app ? app.try_state<settings::SettingsStore>() : nullptr;
  if (!store) return err(SETTINGS_STORE_MISSING_MESSAGE);
  return store;
}

}  // namespace

AppSettings reset_all_settings(settings::SettingsStore& store) {
  // Held until return, so the write and the read-back form one step for others that take the
  // transaction. The caller receives what the store now holds, not the defaults that were passed
  // in.
  auto transaction = store.hold_transaction();
  store.write_settings(settings::get_default_settings());
  AppSettings read_back = store.get_settings();
  LOG.info("Settings reset to defaults");
  return read_back;
}

// The path is checked before the settings are read, and the text is complete before the file is
// written, so a refused path or a failed serialisation leaves the target untouched. What is
// written comes from `export_copy`, not from the live record.
Result<void> export_settings(settings::SettingsStore& store, const AppPaths& paths, const std::string& path) {
  auto target = runtime::validate_user_json_path(paths, path, runtime::JsonPathUse::Write, "settings export");
  if (!target) return err(target.error());
  const AppSettings copy = settings::export_copy(store.get_settings());
  auto text = settings::settings_to_pretty_json(copy);
  if (!text) return err("Failed to serialize settings: " + text.error());
  BRINDLOW_TRY(runtime::write_user_json_file(*target, *text));
  LOG.info("Settings exported to {}", target->string());
  return ok();
}

// Path check, reading and parsing come before the transaction, so a bad path or an invalid file
// returns its error with the stored settings unchanged.
Result<void> import_settings(settings::SettingsStore& store, const AppPaths& paths, const std::string& path) {
  auto source = runtime::validate_user_json_path(paths, path, runtime::JsonPathUse::Read, "settings import");
  if (!source) return err(source.error());
  auto text = runtime::read_user_json_file(*source, "settings import");
  if (!text) return err(text.error());
  auto record = settings::settings_from_file_text(*text);
  if (!record) return err("Invalid settings file: " + record.error());
  {
    // The imported record is written, read back through `get_settings` and written again, so that
    // the stored form matches what the store hands to readers. The inner block releases the
    // transaction before the log line.
    auto transaction = store.hold_transaction();
    store.write_settings(settings::import_copy(std::move(record).value()));
    const AppSettings normalised = store.get_settings();
    store.write_settings(normalised);
  }
  LOG.info("Settings imported from {}", source->string());
  return ok();
}

std::vector<CommandEntry> settings_commands(const AppPaths& paths) {
  std::vector<CommandEntry> commands;
  commands.push_back(record_command("get_app_settings", [](const shell::AppHandle& app) -> Result<AppSettings> {
    auto store = store_of(app);
    if (!store) return err(store.error());
    return (*store)->get_settings();  // masked by respond_with_settings
  }));
  // Needs no store, so it answers even when none is registered.
  commands.push_back(record_command("get_default_settings", [](const shell::AppHandle&) -> Result<AppSettings> {
    return settings::get_default_settings();
  }));
  commands.push_back(record_command("reset_all_settings", [](const shell::AppHandle& app) -> Result<AppSettings> {
    auto store = store_of(app);
    if (!store) return err(store.error());
    return reset_all_settings(**store);
  }));
  commands.push_back(command(
      "export_settings", CommandMode::Sync,
      [paths](const shell::AppHandle& app, std::string path) -> Result<void> {
        auto store = store_of(app);
        if (!store) return err(store.error());
        return export_settings(**store, paths, path);
      },
      app_handle(), arg<std::string>("path")));
  commands.push_back(command(
      "import_settings", CommandMode::Sync,
      [paths](const shell::AppHandle& app, std::string path) -> Result<void> {
        auto store = store_of(app);
        if (!store) return err(store.error());
        return import_settings(**store, paths, path);
      },
      app_handle(), arg<std::string>("path")));
  return commands;
}

}  // namespace brindlow::lib
