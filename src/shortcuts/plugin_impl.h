#pragma once
// The plug-in backend: every binding is a system-wide hot key of the shell's
// global-shortcut facility (ShortcutFacilities::global_shortcuts), whose
// handler hands presses and releases to the shortcut handler. It serves when
// the user chose it, and whenever the native backend is not running.
//
// Failures are logged and raised as runtime errors of stage "shortcut":
// "SHORTCUT_INVALID", "SHORTCUT_PARSE_ERROR", "SHORTCUT_REGISTER_FAILED",
// "SHORTCUT_UNREGISTER_FAILED".
//
// Log target: "brindlow_app_lib::shortcut::plugin_impl".
// Thread-safety: any thread; each call blocks until the facility answered.

#include <string_view>

#include "common/result.h"
#include "settings/shortcuts.h"
#include "shell/shell.h"
#include "shortcuts/held_bindings.h"

namespace brindlow::shortcuts::plugin_impl {

// Rules of the facility's shortcuts that hold whatever its grammar: not
// empty, no function key, at least one main key besides the modifiers.
Result<void> validate_shortcut(std::string_view shortcut);

// A hot key the facility holds already (for this or another binding)
// counts as registered and keeps the handler it has.
Result<void> register_shortcut(const shell::AppHandle& app, const settings::ShortcutBinding& binding);
// A hot key the facility does not hold counts as unregistered. For a
// binding id this backend holds, the combination it took is released, also
// when `binding` names another one by now.
Result<void> unregister_shortcut(const shell::AppHandle& app, const settings::ShortcutBinding& binding);
// Releases every hot key of the facility.
Result<void> unregister_all(const shell::AppHandle& app);

// The bindings this backend holds for the application (registered once as
// shared state on first use).
struct PluginHeldBindings : HeldBindings {};
HeldBindings& held(const shell::AppHandle& app);

// Registers every default binding through this backend.
void init_shortcuts(const shell::AppHandle& app);

}  // namespace brindlow::shortcuts::plugin_impl
