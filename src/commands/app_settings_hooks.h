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

namespace brindlow::commands {

// How the hooks read. A getter on the main thread only shows what it reads,
// so it takes the committed record rather than wait for a write in progress
// (which may be waiting on the keyring); a body that decides a change on
// what it reads runs off the main thread and reads afresh.
enum class SettingsRead { Fresh, WithoutWaiting };

// Error: SETTINGS_STORE_MISSING_MESSAGE when neither is registered.
Result<commands::SettingsHooks> app_settings_hooks(const shell::AppHandle& app,
                                                   SettingsRead read = SettingsRead::Fresh);

}  // namespace brindlow::commands
