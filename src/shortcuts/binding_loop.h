#pragma once
// The start-up registration of every default binding, shared by both
// keyboard backends; they differ in the registration call and in their log
// lines. Left out: "cancel" and "pause" (they exist only while a dictation
// records), the launch-hidden bindings (their presses do nothing, so their
// keys stay with the other applications), "transcribe_with_post_process"
// while post-processing is off, and a binding without a shortcut. When "transcribe" cannot be
// registered, the primary fallback list is tried in order and the first
// candidate that registers is stored as that binding's combination (the
// rest of the record as it is by then); a candidate another binding holds
// already is passed over.
//
// Threads: the settings read waits for a write in progress, so the loop runs
// where the shortcut set-up runs (initialize_shortcuts, the implementation
// switch), never on the main thread.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/log.h"
#include "common/result.h"
#include "settings/shortcuts.h"
#include "shell/shell.h"

namespace brindlow::shortcuts {

inline constexpr const char* PRIMARY_FALLBACK_SHORTCUTS[] = {"option+space", "cmd+shift+space", "ctrl+space",
                                                              "ctrl+alt+space"};

struct BindingLoopBackend {
  std::function<Result<void>(const settings::ShortcutBinding&)> register_binding;
  // Whether a fallback candidate is held already (for another binding): such
  // a candidate is skipped, since its presses would keep reaching that
  // binding. Empty: the loop only knows what it registered itself.
  std::function<bool(const std::string& shortcut)> is_held;
  const logging::Logger* log = nullptr;
  // Placeholders: failed shortcut, its error, the candidate that registered.
  const char* fallback_message = "";
  // Placeholders: binding id, error.
  const char* registration_error = "";
};

void register_default_bindings(const shell::AppHandle& app, const BindingLoopBackend& backend);

// The primary fallback list in order, without `failed` (trimmed, ASCII case
// ignored) and without the candidates `held` answers true for: what the
// start-up and a Reset of "transcribe" try when its own keys are taken.
std::vector<std::string> primary_fallback_candidates(std::string_view failed,
                                                     const std::function<bool(const std::string&)>& held);

}  // namespace brindlow::shortcuts
