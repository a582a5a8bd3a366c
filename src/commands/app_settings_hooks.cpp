#include "commands/app_settings_hooks.h"

#include "settings/settings_access.h"
#include "commands/settings_file.h"
#include "settings/committed_read.h"
#include "settings/persistence.h"

namespace brindlow::commands {

using settings::AppSettings;

Result<commands::SettingsHooks> app_settings_hooks(const shell::AppHandle& app, SettingsRead read) {
  if (auto store = app.try_state<settings::SettingsStore>()) {
    std::function<AppSettings()> reader = [store] { return store->get_settings(); };
    if (read == SettingsRead::WithoutWaiting) reader = settings::reader_without_waiting(store, nullptr);
    return commands::SettingsHooks{
        std::move(reader),
        [store](const std::function<void(AppSettings&)>& change) { store->update_settings(change); }};
  }
  auto access = app.try_state<settings::SettingsAccess>();
  if (!access) return err(commands::settings_record::SETTINGS_STORE_MISSING_MESSAGE);
  return commands::SettingsHooks{
      [access] { return access->read(); },
      [access](const std::function<void(AppSettings&)>& change) { settings::update_through(*access, change); }};
}

}  // namespace brindlow::commands
