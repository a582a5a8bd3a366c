/*
 * Carries the whole settings record between the store and a JSON file, or replaces it with the
 * defaults. Export and import first turn the caller's path into a checked one, and touch the disk
 * only through that result. Import parses the text before it takes the transaction, so file work
 * never runs under the hold.
 */
#include "commands/settings_file.h"

#include "common/log.h"
#include "security/user_json_path.h"
#include "settings/copies.h"
#include "settings/defaults.h"
#include "settings/persistence.h"

namespace brindlow::commands {
namespace {

const logging::Logger LOG("brindlow_app_lib::commands");

using brindlow::settings::AppSettings;

}  // namespace

AppSettings reset_all_settings(brindlow::settings::SettingsStore& store) {
  auto transaction = store.hold_transaction();
  store.write_settings(brindlow::settings::get_default_settings());
  // Answers what the store gives back rather than the defaults passed in, so the caller sees the
  // record as later readers will.
  AppSettings read_back = store.get_settings();
  LOG.info("Settings reset to defaults");
  return read_back;
}

Result<void> export_settings(brindlow::settings::SettingsStore& store, const AppPaths& paths, const std::string& path) {
  auto target = security::validate_user_json_path(paths, path, security::JsonPathUse::Write, "settings export");
  if (!target) return err(target.error());
  const AppSettings copy = brindlow::settings::export_copy(store.get_settings());
  auto text = brindlow::settings::settings_to_pretty_json(copy);
  if (!text) return err("Failed to serialize settings: " + text.error());
  BRINDLOW_TRY(security::write_user_json_file(*target, *text));
  LOG.info("Settings exported to {}", target->string());
  return ok();
}

Result<void> import_settings(brindlow::settings::SettingsStore& store, const AppPaths& paths, const std::string& path) {
  auto source = security::validate_user_json_path(paths, path, security::JsonPathUse::Read, "settings import");
  if (!source) return err(source.error());
  auto text = security::read_user_json_file(*source, "settings import");
  if (!text) return err(text.error());
  auto record = brindlow::settings::settings_from_file_text(*text);
  if (!record) return err("Invalid settings file: " + record.error());
  {
    // The inner block ends the hold before the log line.
    auto transaction = store.hold_transaction();
    store.write_settings(brindlow::settings::import_copy(std::move(record).value()));
    // The second write makes the form that get_settings returns the stored one, instead of leaving
    // the record as it was imported.
    const AppSettings normalised = store.get_settings();
    store.write_settings(normalised);
  }
  LOG.info("Settings imported from {}", source->string());
  return ok();
}

}  // namespace brindlow::commands
