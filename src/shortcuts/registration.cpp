/*
 * Sends each registration and unregistration to the native state when one serves under the
 * settings read for that call, and to the plug-in backend otherwise. Validation takes the
 * implementation as an argument instead and looks at neither the settings nor the running backend,
 * so a shortcut can be checked for a backend that is not serving.
 */
#include "shortcuts/registration.h"

#include "shortcuts/backend/hotkey.h"
#include "common/unicode.h"
#include "shortcuts/facilities.h"
#include "shortcuts/native_keyboard.h"
#include "shortcuts/plugin_impl.h"

namespace brindlow::shortcuts {

Result<void> register_shortcut(const shell::AppHandle& app, settings::ShortcutBinding binding) {
  if (auto native = serving_native_state(app, read_settings(app))) return native->register_binding(binding);
  return plugin_impl::register_shortcut(app, binding);
}

Result<void> unregister_shortcut(const shell::AppHandle& app, settings::ShortcutBinding binding) {
  if (auto native = serving_native_state(app, read_settings(app))) return native->unregister_binding(binding);
  return plugin_impl::unregister_shortcut(app, binding);
}

Result<void> validate_shortcut_for_implementation(std::string_view shortcut,
                                                  settings::KeyboardImplementation implementation) {
  if (implementation != settings::KeyboardImplementation::NativeKeyboard)
    return plugin_impl::validate_shortcut(shortcut);
  // Tested before parsing, so blank text gets the same message from both backends.
  if (unicode::trim_white_space(shortcut).empty()) return err("Shortcut cannot be empty");
  auto parsed = shortcuts::backend::Hotkey::from_str(shortcut);
  if (parsed.is_err()) return err("Invalid shortcut for native keyboard backend: " + parsed.error().text());
  return ok();
}

}  // namespace brindlow::shortcuts
