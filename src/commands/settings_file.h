#pragma once
// The bodies of the settings file commands (declared in commands.cpp
// beside this file): reset, export and import. Every answer that carries a record goes through
// settings::respond_with_settings, so API keys never reach a page.
//
// Each body works on the SettingsStore registered in the shell's state and
// fails with SETTINGS_STORE_MISSING_MESSAGE without one. Reset and import
// run their store, read back and store again under one hold of the settings
// transaction, so no other writer's change falls between them.
// Log target: "brindlow_app_lib::commands".

#include <string>
#include <vector>

#include "common/app_paths.h"
#include "common/result.h"
#include "settings/app_settings.h"

namespace brindlow::settings {
class SettingsStore;
}

namespace brindlow::commands {

inline constexpr const char* SETTINGS_STORE_MISSING_MESSAGE = "Settings store is not available";

// Stores the defaults, reads them back; the record read back.
brindlow::settings::AppSettings reset_all_settings(brindlow::settings::SettingsStore& store);
// Errors: the path check's message, "Failed to serialize settings: ",
// "Failed to write file: ".
Result<void> export_settings(brindlow::settings::SettingsStore& store, const AppPaths& paths, const std::string& path);
// Errors: the path check's message, "Failed to read file: ", "Invalid
// settings file: <reader's message>". Nothing is stored on an error.
Result<void> import_settings(brindlow::settings::SettingsStore& store, const AppPaths& paths, const std::string& path);

}  // namespace brindlow::commands
