/*
 * Changes, resets, suspends and resumes keyboard shortcuts, keeping the stored settings and the
 * registered keys in step. A change drops the old keys, checks and registers the new ones, and
 * stores them only once registration has succeeded; a refused change tries to put the old keys
 * back. A reset is a change to the default keys, or clears the keys when there is no default.
 * Suspend and resume touch only the registration and leave the settings as they are. Bindings not
 * held at rest are stored without being registered.
 */
#include "commands/bindings/binding_commands.h"

#include "common/catalogue/catalogue.h"

#include "common/log.h"
#include "common/unicode.h"
#include "settings/defaults.h"
#include "shortcuts/binding_loop.h"
#include "shortcuts/facilities.h"
#include "shortcuts/held_bindings.h"
#include "shortcuts/registration.h"

namespace brindlow::commands::bindings {

// `settings` alone would name commands::settings here.
namespace settings = ::brindlow::settings;

namespace {

const logging::Logger LOG("brindlow_app_lib::shortcut");

// Text of nothing but white space counts as no keys at all, the same as an empty string.
bool is_blank(std::string_view text) { return unicode::trim_white_space(text).empty(); }

// Registered only while a dictation records (the per-recording shortcuts),
// or never (a launch-hidden binding, whose presses do nothing).
bool is_store_only(const std::string& id) { return !shortcuts::is_held_at_rest(id); }

// The caller gets this as an ok Result whose `success` is false, unlike err(), which carries no
// BindingResponse. Blank or invalid keys take the err() path; an unknown id or a refused
// registration takes this one.
BindingResponse failed(std::string message) { return BindingResponse{false, std::nullopt, std::move(message)}; }

// Replaces the whole entry under the binding's own id and creates it if it is absent, which is how
// a binding taken from the defaults first gets into the settings.
void store_binding(const shell::AppHandle& app, const settings::ShortcutBinding& binding) {
  shortcuts::update_settings(app, [&](settings::AppSettings& record) { record.bindings[binding.id] = binding; });
}

}  // namespace

const json::Record<BindingResponse>& BindingResponse::json_record() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const json::Record<BindingResponse> RECORD("BindingResponse", {
      json::required("success", &BindingResponse::success),
      json::optional("binding", &BindingResponse::binding),
      json::optional("error", &BindingResponse::error),
  });
  return RECORD;
}

namespace {

// After a refused change the old keys go back in, so the binding keeps
// working; answers whether they did (a binding without keys has nothing to
// put back).
bool restore_old_keys(const shell::AppHandle& app, const settings::ShortcutBinding& old) {
  if (is_blank(old.current_binding)) return false;
  auto restored = shortcuts::register_shortcut(app, old);
  if (restored.is_err()) {
    LOG.error("change_binding error: Failed to register the previous shortcut again: {}", restored.error());
    return false;
  }
  return true;
}

// A refusal names what is really registered now: the old binding when its
// keys went back in, nothing otherwise.
BindingResponse refused(const shell::AppHandle& app, const settings::ShortcutBinding& old, std::string message) {
  BindingResponse answer = failed(std::move(message));
  if (restore_old_keys(app, old)) answer.binding = old;
  return answer;
}

// Keys for "transcribe" after its own were refused, tried as the start-up
// tries them; skipped are those another binding holds at rest.
std::optional<settings::ShortcutBinding> register_primary_fallback(const shell::AppHandle& app,
                                                                   const settings::AppSettings& current,
                                                                   const settings::ShortcutBinding& binding) {
  // Only the stored side is trimmed before the comparison: another binding stored as " ctrl+space
  // " rules out the candidate "ctrl+space". The binding's own entry is passed over, so its old
  // keys do not count as taken.
  auto held_by_other = [&](const std::string& candidate) {
    for (const auto& [other_id, other] : current.bindings) {
      if (other_id == binding.id || !shortcuts::is_held_at_rest(other_id)) continue;
      if (unicode::trim_white_space(other.current_binding) == candidate) return true;
    }
    return false;
  };
  for (const std::string& candidate : shortcuts::primary_fallback_candidates(binding.current_binding, held_by_other)) {
    settings::ShortcutBinding fallback = binding;
    fallback.current_binding = candidate;
    // The first candidate that registers wins and is already live when it is returned, so the
    // caller must store it or the settings will disagree with the registered keys.
    if (shortcuts::register_shortcut(app, fallback).is_ok()) return fallback;
  }
  return std::nullopt;
}

// Whether a refused "transcribe" may settle for other keys; for any other id, Primary acts just
// like None.
enum class Fallback { None, Primary };

Result<BindingResponse> change_binding_with(const shell::AppHandle& app, const std::string& id,
                                            const std::string& binding, Fallback fallback) {
  if (is_blank(binding)) return err("Binding cannot be empty");
  // One snapshot serves the whole change: the lookup, the keyboard implementation to validate for,
  // and the keys other bindings hold.
  const settings::AppSettings current = shortcuts::read_settings(app);
  settings::ShortcutBinding updated;
  if (auto stored = current.bindings.find(id); stored != current.bindings.end()) {
    updated = stored->second;
  } else {
    const settings::BindingsMap defaults = settings::get_default_settings().bindings;
    auto known = defaults.find(id);
    if (known == defaults.end()) {
      std::string message = "Binding with id '" + id + "' not found in defaults";
      LOG.warn("change_binding error: {}", message);
      return failed(std::move(message));
    }
    LOG.warn("Binding '{}' not found in settings, creating from defaults", id);
    updated = known->second;
  }
  // Also when the binding came from the defaults: registering "escape" here
  // would hold it outside every dictation, and the native backend would keep
  // it from every other application.
  if (is_store_only(id)) {
    updated.current_binding = binding;
    store_binding(app, updated);
    return BindingResponse{true, updated, std::nullopt};
  }

  // Copied before `updated` takes the new keys, since putting the old ones back needs them
  // unchanged.
  const settings::ShortcutBinding old = updated;
  // A failure here is only logged and the change goes on.
  if (auto removed = shortcuts::unregister_shortcut(app, updated); removed.is_err()) {
    LOG.error("change_binding error: Failed to unregister shortcut: {}", removed.error());
  }
  if (auto valid = shortcuts::validate_shortcut_for_implementation(binding, current.keyboard_implementation); valid.is_err()) {
    LOG.warn("change_binding validation error: {}", valid.error());
    // The old keys were dropped above, so they must go back before this early return. The outcome
    // is not needed, because an err() has no binding to report.
    restore_old_keys(app, old);
    return std::move(valid).take_error();
  }
  updated.current_binding = binding;
  if (auto registered = shortcuts::register_shortcut(app, updated); registered.is_err()) {
    std::string message = "Failed to register shortcut: " + registered.error();
    LOG.error("change_binding error: {}", message);
    if (fallback == Fallback::Primary && id == "transcribe") {
      if (auto taken = register_primary_fallback(app, current, updated)) {
        LOG.warn("Shortcut '{}' could not be registered ({}). Using fallback '{}'.", binding, registered.error(),
                 taken->current_binding);
        store_binding(app, *taken);
        return BindingResponse{true, *taken, std::nullopt};
      }
    }
    // Nothing has been stored on this path, so the settings keep what they held before the change.
    return refused(app, old, std::move(message));
  }
  store_binding(app, updated);
  return BindingResponse{true, updated, std::nullopt};
}

}  // namespace

// Without a fallback, the caller gets exactly the keys asked for or a refusal.
Result<BindingResponse> change_binding(const shell::AppHandle& app, const std::string& id,
                                       const std::string& binding) {
  return change_binding_with(app, id, binding, Fallback::None);
}

// With a default, this runs the full change, and "transcribe" may end up on a fallback, so callers
// should read the keys from the answer. Without one, the keys are unregistered and cleared.
Result<BindingResponse> reset_binding(const shell::AppHandle& app, const std::string& id) {
  const settings::BindingsMap current = shortcuts::read_settings(app).bindings;
  settings::ShortcutBinding binding;
  if (auto stored = current.find(id); stored != current.end()) {
    binding = stored->second;
  } else {
    const settings::BindingsMap defaults = settings::get_default_settings().bindings;
    // An id unknown to both maps gets a blank binding, which falls through to the clearing path
    // below, finds no entry there and answers success without a binding.
    if (auto known = defaults.find(id); known != defaults.end()) binding = known->second;
    else binding = settings::ShortcutBinding{id, id, "", "", ""};
  }
  if (!is_blank(binding.default_binding)) return change_binding_with(app, id, binding.default_binding, Fallback::Primary);

  if (!is_blank(binding.current_binding)) (void)shortcuts::unregister_shortcut(app, binding);
  std::optional<settings::ShortcutBinding> cleared;
  shortcuts::update_settings(app, [&](settings::AppSettings& record) {
    // Emptied first, so that if the closure were run again, the answer would reflect only its last
    // run.
    cleared.reset();
    auto entry = record.bindings.find(id);
    if (entry == record.bindings.end()) return;
    entry->second.current_binding.clear();
    cleared = entry->second;
  });
  return BindingResponse{true, std::move(cleared), std::nullopt};
}

namespace {

enum class Edit { Suspend, Resume };

Result<void> edit_registration(const shell::AppHandle& app, const std::string& id, Edit edit) {
  const settings::BindingsMap bindings = shortcuts::read_settings(app).bindings;
  auto entry = bindings.find(id);
  // An unknown id or one without keys has nothing to register or release, which counts as success.
  if (entry == bindings.end() || is_blank(entry->second.current_binding)) return ok();
  // A resume must not take a key the binding holds only during a dictation,
  // or never.
  if (edit == Edit::Resume && is_store_only(id)) return ok();
  // Both directions use the keys from the settings, so a resume picks up a change stored since the
  // suspend.
  auto done = edit == Edit::Suspend ? shortcuts::unregister_shortcut(app, entry->second) : shortcuts::register_shortcut(app, entry->second);
  if (done.is_err()) {
    if (edit == Edit::Suspend) LOG.error("suspend_binding error for id '{}': {}", id, done.error());
    else LOG.error("resume_binding error for id '{}': {}", id, done.error());
  }
  return done;
}

}  // namespace

Result<void> suspend_binding(const shell::AppHandle& app, const std::string& id) {
  return edit_registration(app, id, Edit::Suspend);
}

Result<void> resume_binding(const shell::AppHandle& app, const std::string& id) {
  return edit_registration(app, id, Edit::Resume);
}

// Describes the same three fields as json_record(), so a field added to one must be added to the
// other.
const catalogue::NamedType& binding_response_type() {
  static const catalogue::NamedType TYPE{
      "BindingResponse", "", {"src/commands/bindings/binding_commands.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("BindingResponse", {
            {"success", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"binding", catalogue::nullable(catalogue::describe_reference(registry, settings::shortcut_binding_type()))},
            {"error", catalogue::nullable(catalogue::string_type())},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::commands::bindings
