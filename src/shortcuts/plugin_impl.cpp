/*
 * Turns bindings into hot keys of the shell's global-shortcut facility, and keeps beside them a
 * record of which binding took which combination. Registration validates, parses, checks for an
 * existing hot key and asks the facility, and it writes the record only once the facility has
 * accepted. Unregistration starts from that record, because the binding passed in may carry a
 * newer combination than the one that was taken. The startup path uses the same register_shortcut,
 * handed as a callback to the shared loop over the default bindings.
 */
#include "shortcuts/plugin_impl.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/unicode.h"
#include "observability/runtime_observability.h"
#include "shortcuts/binding_loop.h"
#include "shortcuts/facilities.h"

namespace brindlow::shortcuts::plugin_impl {

namespace {

const logging::Logger LOG("brindlow_app_lib::shortcut::plugin_impl");

// Compared with trimmed, lower-cased parts, so the entries must be lower case. A modifier spelling
// absent from this list would count as a main key in validate_shortcut.
constexpr const char* MODIFIER_WORDS[] = {"alt",  "cmd",   "win",    "ctrl",    "meta",   "shift",
                                          "super", "option", "control", "command", "windows"};

std::string lower_trimmed(std::string_view part) {
  std::string out(unicode::trim_white_space(part));
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which the bytes of non-ASCII text have where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void raise(const shell::AppHandle& app, std::string_view code, std::string message) {
  observability::emit_runtime_error_with_context(app, code, observability::RuntimeErrorStage::Shortcut, std::move(message));
}

// May give null; the callers here test for that before they use the facility.
std::shared_ptr<os::GlobalShortcuts> facility(const shell::AppHandle& app) {
  return shortcut_facilities(app)->global_shortcuts;
}

constexpr const char* NO_FACILITY = "the global-shortcut facility is not available";

}  // namespace

HeldBindings& held(const shell::AppHandle& app) {
  if (auto state = app.try_state<PluginHeldBindings>()) return *state;
  // A state registered meanwhile by another thread stays; this one is dropped.
  app.manage(std::make_shared<PluginHeldBindings>());
  // Looked up again instead of returning the object made above, so that two threads racing here
  // end up with the same record.
  return *app.try_state<PluginHeldBindings>();
}

Result<void> validate_shortcut(std::string_view shortcut) {
  if (unicode::trim_white_space(shortcut).empty()) return err("Shortcut cannot be empty");
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The last part has no plus after it, so it is pushed before the loop ends: "Ctrl + Shift+A"
  // gives "ctrl", "shift" and "a", and a text without a plus gives one part.
  for (;;) {
    const std::size_t plus = shortcut.find('+', start);
    parts.push_back(lower_trimmed(shortcut.substr(start, plus == std::string_view::npos ? plus : plus - start)));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  for (const auto& part : parts) {
    if (part == "fn" || part == "function")
      return err("The 'fn' key is not supported by the global shortcuts of the shell plug-in");
  }
  // One part outside the modifier list is enough: "ctrl+shift" fails, "ctrl+a" passes through its
  // "a", and "f5" passes alone because no modifier is demanded.
  const bool has_main_key = std::any_of(parts.begin(), parts.end(), [](const std::string& part) {
    return std::none_of(std::begin(MODIFIER_WORDS), std::end(MODIFIER_WORDS),
                        [&](const char* word) { return part == word; });
  });
  if (has_main_key) return ok();
  return err("Shell plug-in shortcuts must include a main key (letter, number, F-key, etc.) in addition to modifiers");
}

Result<void> register_shortcut(const shell::AppHandle& app, const settings::ShortcutBinding& binding) {
  const std::string& shortcut = binding.current_binding;
  if (auto valid = validate_shortcut(shortcut); valid.is_err()) {
    LOG.warn("Shell plug-in registration: validation error for '{}': {}", shortcut, valid.error());
    raise(app, "SHORTCUT_INVALID", "Invalid shortcut '" + shortcut + "': " + valid.error());
    return valid;
  }
  auto hotkeys = facility(app);
  // A missing facility is turned into a failed parse, so both cases leave through one error path
  // and `hotkeys` is not null after it.
  auto parsed = hotkeys ? hotkeys->parse(shortcut) : Result<os::HotKey>(err(NO_FACILITY));
  if (parsed.is_err()) {
    std::string message = "Failed to parse shortcut '" + shortcut + "': " + parsed.error();
    LOG.error("Shell plug-in registration: parse error: {}", message);
    raise(app, "SHORTCUT_PARSE_ERROR", message);
    return err(std::move(message));
  }
  const os::HotKey hotkey = parsed.value();
  // This early return leaves the held record untouched too: a second binding id on the same
  // combination gets no entry, and its later unregistration has to work from the binding passed
  // in.
  if (hotkeys->is_registered(hotkey)) {
    LOG.debug("Shortcut '{}' is already registered, skipping", shortcut);
    return ok();
  }
  // The handler keeps the application weakly: the facility lives as long as
  // the shell, which must not be kept alive by its own callbacks.
  auto weak_shell = app.downgrade();
  // The id and the hot key are captured by value because the handler outlives this call. The text
  // passed on is the facility's own for the fired key, not the one stored in the binding, and a
  // state other than Pressed is reported as a release.
  auto handler = [weak_shell, binding_id = binding.id, kept = hotkey](const os::HotKey& fired, os::HotKeyState state) {
    if (!(fired == kept)) return;
    auto shell = weak_shell.lock();
    if (!shell) return;
    dispatch_shortcut_event(shell::AppHandle(shell), binding_id, fired.text(),
                                   state == os::HotKeyState::Pressed);
  };
  if (auto registered = hotkeys->register_hotkey(hotkey, std::move(handler)); registered.is_err()) {
    std::string message = "Couldn't register shortcut '" + shortcut + "': " + registered.error();
    LOG.error("Shell plug-in registration: registration error: {}", message);
    raise(app, "SHORTCUT_REGISTER_FAILED", message);
    return err(std::move(message));
  }
  held(app).add(binding);
  return ok();
}

Result<void> unregister_shortcut(const shell::AppHandle& app, const settings::ShortcutBinding& binding) {
  // A copy, so `shortcut` stays valid after the entry is removed further down. If "cancel" was
  // taken as "escape" and the settings now say "f4", it is "escape" that gets released.
  const std::optional<settings::ShortcutBinding> taken = held(app).find(binding.id);
  const std::string& shortcut = taken ? taken->current_binding : binding.current_binding;
  auto hotkeys = facility(app);
  auto parsed = hotkeys ? hotkeys->parse(shortcut) : Result<os::HotKey>(err(NO_FACILITY));
  if (parsed.is_err()) {
    std::string message = "Failed to parse shortcut '" + shortcut + "' for unregistration: " + parsed.error();
    LOG.error("Shell plug-in unregistration: parse error: {}", message);
    raise(app, "SHORTCUT_PARSE_ERROR", message);
    return err(std::move(message));
  }
  if (!hotkeys->is_registered(parsed.value())) {
    LOG.debug("Shortcut '{}' is already unregistered, skipping", shortcut);
    // The facility no longer has the combination, so the entry is stale and must go, or the record
    // would go on naming a key that is not held.
    if (taken) held(app).remove(binding.id);
    return ok();
  }
  if (!taken) {
    // Held, but for another binding: releasing it would take that one's key.
    for (const auto& other : held(app).snapshot()) {
      // Parsed keys are compared rather than texts, so differing spellings match when they parse
      // to the same hot key.
      auto other_key = hotkeys->parse(other.current_binding);
      if (other_key.is_ok() && other_key.value() == parsed.value()) return ok();
    }
  }
  // On failure the entry stays in the record, so a later attempt still knows which combination to
  // release.
  if (auto removed = hotkeys->unregister_hotkey(parsed.value()); removed.is_err()) {
    std::string message = "Failed to unregister shortcut '" + shortcut + "': " + removed.error();
    LOG.debug("{}", message);
    raise(app, "SHORTCUT_UNREGISTER_FAILED", message);
    return err(std::move(message));
  }
  held(app).remove(binding.id);
  return ok();
}

Result<void> unregister_all(const shell::AppHandle& app) {
  auto hotkeys = facility(app);
  held(app).clear();
  // Without a facility there is nothing to release, so this counts as success.
  if (!hotkeys) return ok();
  return hotkeys->unregister_all();
}

void init_shortcuts(const shell::AppHandle& app) {
  BindingLoopBackend backend;
  // Both callbacks capture `app` by reference, so they may run only while this function does; they
  // are meant for the register_default_bindings call at its end.
  backend.register_binding = [&app](const settings::ShortcutBinding& binding) {
    return register_shortcut(app, binding);
  };
  // Asks the facility and not the held record, so a combination counts whichever binding took it.
  // A missing facility or a text that does not parse counts as not held.
  backend.is_held = [&app](const std::string& shortcut) {
    auto hotkeys = facility(app);
    if (!hotkeys) return false;
    auto parsed = hotkeys->parse(shortcut);
    return parsed.is_ok() && hotkeys->is_registered(parsed.value());
  };
  backend.log = &LOG;
  backend.fallback_message = "Primary transcription shortcut '{}' failed during init ({}). Using fallback '{}'.";
  backend.registration_error = "Failed to register shortcut {} during init: {}";
  register_default_bindings(app, backend);
}

}  // namespace brindlow::shortcuts::plugin_impl
