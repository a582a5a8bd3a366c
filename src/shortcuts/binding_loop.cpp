/*
 * Registers the default bindings through the keyboard backend it is given, taking each combination
 * from the stored settings where there is one. A refused binding is logged and the loop goes on,
 * so one conflict does not cost the others their keys. Only "transcribe" gets a second chance: it
 * walks the fallback list, and the candidate that registers is stored and announced. The backend
 * must supply register_binding and log, which are used without a check.
 */
#include "shortcuts/binding_loop.h"

#include <cctype>
#include <vector>

#include "common/unicode.h"
#include "observability/runtime_observability.h"
#include "settings/defaults.h"
#include "shortcuts/facilities.h"
#include "shortcuts/held_bindings.h"

namespace brindlow::shortcuts {

namespace {

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
    // for non-ASCII bytes.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

// For a failed " Option+Space " the result starts at "cmd+shift+space". An empty `held` filters
// nothing, and the result may be empty.
std::vector<std::string> primary_fallback_candidates(std::string_view failed,
                                                     const std::function<bool(const std::string&)>& held) {
  const std::string_view trimmed = unicode::trim_white_space(failed);
  std::vector<std::string> candidates;
  for (const char* candidate : PRIMARY_FALLBACK_SHORTCUTS) {
    if (equals_ascii_case_insensitive(candidate, trimmed) || (held && held(candidate))) continue;
    candidates.emplace_back(candidate);
  }
  return candidates;
}

void register_default_bindings(const shell::AppHandle& app, const BindingLoopBackend& backend) {
  const settings::AppSettings defaults = settings::get_default_settings();
  const settings::AppSettings current = load_or_create_settings(app);
  std::vector<std::string> registered_here;  // lower-cased, trimmed
  // Looks first at what this loop has registered so far, then asks the backend if it can tell.
  auto held = [&](const std::string& candidate) {
    for (const auto& text : registered_here)
      if (equals_ascii_case_insensitive(text, candidate)) return true;
    return backend.is_held && backend.is_held(candidate);
  };
  // Walks the defaults, so a stored binding whose id has no default is not registered here.
  for (const auto& [id, default_binding] : defaults.bindings) {
    if (!is_held_at_rest(id)) continue;
    if (id == "transcribe_with_post_process" && !current.post_process_enabled) continue;
    auto stored = current.bindings.find(id);
    const settings::ShortcutBinding binding = stored != current.bindings.end() ? stored->second : default_binding;
    // A view into `binding`, which stays unchanged below; the fallback is written to a copy.
    const std::string_view trimmed = unicode::trim_white_space(binding.current_binding);
    if (trimmed.empty()) continue;
    auto registered = backend.register_binding(binding);
    if (registered.is_ok()) {
      registered_here.emplace_back(trimmed);
      continue;
    }

    if (id == "transcribe") {
      std::optional<std::string> taken;
      for (const std::string& candidate : primary_fallback_candidates(trimmed, held)) {
        settings::ShortcutBinding fallback = binding;
        fallback.current_binding = candidate;
        if (backend.register_binding(fallback).is_ok()) {
          registered_here.emplace_back(candidate);
          taken = candidate;
          // Only this binding changes: the record read above may be older
          // than a change another thread stored meanwhile, which writing it
          // back whole would undo.
          const std::string& key = id;
          // Stored only after the registration succeeded, so the settings never name a candidate
          // that was refused.
          update_settings(app, [&](settings::AppSettings& record) { record.bindings[key] = fallback; });
          observability::emit_settings_changed(app, "bindings", fallback.current_binding);
          break;
        }
      }
      if (taken) {
        backend.log->warn("{}", fmt::format(fmt::runtime(backend.fallback_message), binding.current_binding,
                                             registered.error(), *taken));
        continue;
      }
    }
    // Also reached when no fallback registered; the error is then still that of the user's own
    // combination.
    backend.log->error("{}", fmt::format(fmt::runtime(backend.registration_error), id, registered.error()));
  }
}

}  // namespace brindlow::shortcuts
