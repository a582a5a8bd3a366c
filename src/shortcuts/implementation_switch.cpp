#include "shortcuts/implementation_switch.h"

#include "common/catalogue/catalogue.h"

#include <memory>

#include "common/json/enumeration.h"
#include "common/log.h"
#include "settings/app_settings.h"
#include "settings/defaults.h"
#include "shortcuts/facilities.h"
#include "shortcuts/held_bindings.h"
#include "shortcuts/key_recording.h"
#include "shortcuts/native_keyboard.h"
#include "shortcuts/plugin_impl.h"
#include "shortcuts/registration.h"
#include "shortcuts/startup.h"

namespace brindlow::shortcuts {

namespace {

const logging::Logger LOG("brindlow_app_lib::shortcut");

using settings::KeyboardImplementation;

constexpr const char* NO_NATIVE_STATE = "NativeKeyboardState not initialized";

const std::string& name_of(KeyboardImplementation implementation) { return json::display_name(implementation); }


// Each call goes to the backend named, not to the one the settings name:
// the switch moves bindings between the two.
Result<void> unregister_with(const shell::AppHandle& app, KeyboardImplementation implementation,
                             const settings::ShortcutBinding& binding) {
  if (implementation == KeyboardImplementation::NativeKeyboard) {
    auto native = app.try_state<NativeKeyboardState>();
    if (!native) return err(NO_NATIVE_STATE);
    return native->unregister_binding(binding);
  }
  return plugin_impl::unregister_shortcut(app, binding);
}

Result<void> register_with(const shell::AppHandle& app, KeyboardImplementation implementation,
                           const settings::ShortcutBinding& binding) {
  if (implementation == KeyboardImplementation::NativeKeyboard) {
    auto native = app.try_state<NativeKeyboardState>();
    if (!native) return err(NO_NATIVE_STATE);
    return native->register_binding(binding);
  }
  return plugin_impl::register_shortcut(app, binding);
}

std::vector<settings::ShortcutBinding> held_by(const shell::AppHandle& app, KeyboardImplementation implementation) {
  if (implementation == KeyboardImplementation::Shell) return plugin_impl::held(app).snapshot();
  auto native = app.try_state<NativeKeyboardState>();
  return native ? native->held().snapshot() : std::vector<settings::ShortcutBinding>{};
}

// The shortcuts of a dictation that runs through the switch go on in the
// new backend, under the combinations they were taken with; its stop then
// finds them there.
void move_per_recording(const shell::AppHandle& app, KeyboardImplementation implementation,
                        const std::vector<settings::ShortcutBinding>& held) {
  for (const auto& binding : held) {
    if (!is_per_recording_binding(binding.id)) continue;
    if (auto registered = register_with(app, implementation, binding); registered.is_err())
      LOG.error("Failed to register shortcut '{}' for {}: {}", binding.id, name_of(implementation), registered.error());
  }
}

void save_choice(const shell::AppHandle& app, KeyboardImplementation implementation) {
  update_settings(app, [&](settings::AppSettings& record) { record.keyboard_implementation = implementation; });
}

}  // namespace

const json::Record<ImplementationChangeResult>& ImplementationChangeResult::json_record() {
  static const json::Record<ImplementationChangeResult> RECORD("ImplementationChangeResult", {
      json::required("success", &ImplementationChangeResult::success),
      json::required("reset_bindings", &ImplementationChangeResult::reset_bindings),
  });
  return RECORD;
}

std::string get_keyboard_implementation(const shell::AppHandle& app) {
  return std::string(json::text_of(read_settings(app).keyboard_implementation));
}

Result<ImplementationChangeResult> change_keyboard_implementation_setting(const shell::AppHandle& app,
                                                                          const std::string& implementation) {
  KeyboardImplementation wanted = KeyboardImplementation::Shell;
  if (auto named = json::enum_from_text<KeyboardImplementation>(implementation)) {
    wanted = *named;
  } else {
    LOG.warn("Unknown keyboard implementation '{}', using the shell plug-in implementation instead", implementation);
  }
  // A start-up initialisation running meanwhile would read the choice this
  // switch is changing and start, or fill, the backend it leaves.
  const auto setup = hold_shortcut_setup();
  const settings::AppSettings before = read_settings(app);
  const KeyboardImplementation old = before.keyboard_implementation;
  if (wanted == old) return ImplementationChangeResult{};
  LOG.info("Switching keyboard implementation from {} to {}", name_of(old), name_of(wanted));

  if (old == KeyboardImplementation::NativeKeyboard) native_keyboard::end_key_recording(app);
  // Everything the old backend holds leaves it: the stored bindings, and
  // what a dictation running now holds (cancel, pause, the action keys),
  // which moves to the new backend below. Left behind, the old backend would
  // keep a key grabbed in every application until the process ends.
  const std::vector<settings::ShortcutBinding> held_before = held_by(app, old);
  settings::BindingsMap leaving = before.bindings;
  for (const auto& binding : held_before) leaving[binding.id] = binding;
  for (const auto& [id, binding] : leaving) {
    if (auto removed = unregister_with(app, old, binding); removed.is_err())
      LOG.warn("Failed to unregister shortcut '{}' during switch: {}", id, removed.error());
  }
  save_choice(app, wanted);

  if (wanted == KeyboardImplementation::NativeKeyboard && !app.try_state<NativeKeyboardState>()) {
    // The native start registers every binding itself, with the fallback
    // chain of the dictation shortcut.
    auto started = native_keyboard::init_shortcuts(app);
    if (started.is_ok()) {
      move_per_recording(app, wanted, held_before);
      return ImplementationChangeResult{};
    }
    LOG.error("Failed to initialize native keyboard backend: {}", started.error());
    save_choice(app, KeyboardImplementation::Shell);
    plugin_impl::init_shortcuts(app);
    move_per_recording(app, KeyboardImplementation::Shell, held_before);
    return err("Failed to initialize native keyboard backend: " + started.error() +
               ". The keyboard implementation was reverted to the shell's global-shortcut plug-in.");
  }

  ImplementationChangeResult result;
  settings::BindingsMap reset;
  const settings::BindingsMap defaults = settings::get_default_settings().bindings;
  const settings::AppSettings current = read_settings(app);
  for (const auto& [id, default_binding] : defaults) {
    if (is_per_recording_binding(id)) continue;
    if (id == "transcribe_with_post_process" && !current.post_process_enabled) continue;
    auto stored = current.bindings.find(id);
    settings::ShortcutBinding binding = stored != current.bindings.end() ? stored->second : default_binding;
    if (auto valid = validate_shortcut_for_implementation(binding.current_binding, wanted); valid.is_err()) {
      LOG.info("Shortcut '{}' ({}) is invalid for {}: {}. Resetting to default.", id, binding.current_binding,
               name_of(wanted), valid.error());
      // A binding already at its default (an unset one, say) has nothing
      // to go back to: telling the person it was reset would be untrue.
      if (binding.current_binding != default_binding.current_binding) {
        binding.current_binding = default_binding.current_binding;
        reset[id] = binding;
        result.reset_bindings.push_back(id);
      }
    }
    // Checked like the others, but its key stays free: its presses do
    // nothing.
    if (is_launch_hidden_binding(id)) continue;
    if (auto registered = register_with(app, wanted, binding); registered.is_err())
      LOG.error("Failed to register shortcut '{}' for {}: {}", id, name_of(wanted), registered.error());
  }
  if (!reset.empty()) {
    update_settings(app, [&](settings::AppSettings& record) {
      for (const auto& [id, binding] : reset) record.bindings[id] = binding;
    });
  }
  move_per_recording(app, wanted, held_before);

  shell::Json payload = shell::Json::object();
  payload["setting"] = "keyboard_implementation";
  payload["value"] = implementation;
  payload["reset_bindings"] = result.reset_bindings;
  (void)app.emit("settings-changed", payload);
  LOG.info("Keyboard implementation switched to {}", name_of(wanted));
  return result;
}

const catalogue::NamedType& implementation_change_result_type() {
  static const catalogue::NamedType TYPE{
      "ImplementationChangeResult", " Result of changing keyboard implementation", {"src/shortcuts/implementation_switch.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("ImplementationChangeResult", {
            {"success", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"reset_bindings", catalogue::list_of(catalogue::string_type()), " List of binding IDs that were reset to defaults due to incompatibility"},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::shortcuts
