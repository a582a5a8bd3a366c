#pragma once
// Registering, unregistering and validating a binding without knowing which
// keyboard backend serves. The native backend serves while the setting
// `keyboard_implementation` says "native_keyboard" and its manager thread
// runs; otherwise the plug-in backend does. The choice is made per call from
// a fresh read of the settings.
//
// Thread-safety: any thread, except the native manager thread itself (a
// native registration waits for that thread).

#include <string_view>

#include "common/result.h"
#include "settings/app_settings.h"
#include "settings/shortcuts.h"
#include "shell/shell.h"

namespace brindlow::shortcuts {

Result<void> register_shortcut(const shell::AppHandle& app, settings::ShortcutBinding binding);
Result<void> unregister_shortcut(const shell::AppHandle& app, settings::ShortcutBinding binding);

// Errors: "Shortcut cannot be empty"; for the native backend "Invalid
// shortcut for native keyboard backend: " + the grammar's error; for the
// plug-in its validation's text.
Result<void> validate_shortcut_for_implementation(std::string_view shortcut,
                                                  settings::KeyboardImplementation implementation);

}  // namespace brindlow::shortcuts
