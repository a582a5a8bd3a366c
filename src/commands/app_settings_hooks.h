#pragma once
// The settings as the running application holds them, for the command
// bodies that read or change the record through commands::SettingsHooks:
// the registered settings store, else the registered SettingsAccess (the
// tests and benchmarks that keep settings in memory). Every change goes
// through the store's update, so another writer's change to other fields is
// kept.

#include "commands/settings_hooks.h"
#include "common/result.h"
#include "shell/shell.h"

namespace brindlow::lib {

// Error: SETTINGS_STORE_MISSING_MESSAGE when neither is registered.
Result<commands::SettingsHooks> app_settings_hooks(const shell::AppHandle& app);

}  // namespace brindlow::lib
