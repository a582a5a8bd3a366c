/*
 * Wraps whichever settings source the application has registered in a pair of functions, one to
 * read the record and one to change it, trying the store first.
 */
#include "commands/app_settings_hooks.h"

#include "settings/settings_access.h"
#include "commands/settings_file.h"
#include "settings/committed_read.h"
#include "settings/persistence.h"

namespace brindlow::commands {

using brindlow::settings::AppSettings;

Result<commands::SettingsHooks> app_settings_hooks(const shell::AppHandle& app, SettingsRead read) {
  if (auto store = app.try_state<brindlow::settings::SettingsStore>()) {
    // Each closure holds its own pointer to the store, so the hooks stay usable after this call
    // returns.
    std::function<AppSettings()> reader = [store] { return store->get_settings(); };
    if (read == SettingsRead::WithoutWaiting) reader = brindlow::settings::reader_without_waiting(store, nullptr);
    return commands::SettingsHooks{
        std::move(reader),
        [store](const std::function<void(AppSettings&)>& change) { store->update_settings(change); }};
  }
  auto access = app.try_state<brindlow::settings::SettingsAccess>();
  if (!access) return err(SETTINGS_STORE_MISSING_MESSAGE);
  // `read` plays no part here: both modes read through the access.
  return commands::SettingsHooks{
      [access] { return access->read(); },
      [access](const std::function<void(AppSettings&)>& change) { brindlow::settings::update_through(*access, change); }};
}

}  // namespace brindlow::commands
