#pragma once
// What one keyboard backend holds: binding id to the binding as it was
// registered (its `current_binding` is the combination taken). The backend
// updates it on every registration and unregistration that took effect, so
// a switch of backend, the stop and the cancel of a dictation move or
// remove exactly what is held, whatever the settings say by then.
//
// Thread-safety: every member may be called from any thread.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "settings/shortcuts.h"

namespace brindlow::shortcuts {

class HeldBindings {
 public:
  void add(const settings::ShortcutBinding& binding) {
    std::lock_guard lock(mutex_);
    held_[binding.id] = binding;
  }
  void remove(const std::string& id) {
    std::lock_guard lock(mutex_);
    held_.erase(id);
  }
  void clear() {
    std::lock_guard lock(mutex_);
    held_.clear();
  }
  std::optional<settings::ShortcutBinding> find(const std::string& id) const {
    std::lock_guard lock(mutex_);
    auto found = held_.find(id);
    if (found == held_.end()) return std::nullopt;
    return found->second;
  }
  // In id order.
  std::vector<settings::ShortcutBinding> snapshot() const {
    std::lock_guard lock(mutex_);
    std::vector<settings::ShortcutBinding> out;
    for (const auto& [id, binding] : held_) out.push_back(binding);
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, settings::ShortcutBinding> held_;
};

// The bindings that exist only while a dictation records: cancel, pause and
// the action keys.
inline bool is_per_recording_binding(const std::string& id) {
  return id == "cancel" || id == "pause" || id.rfind("action_", 0) == 0;
}

// Bindings kept in the settings whose presses do nothing in this build.
inline constexpr const char* LAUNCH_HIDDEN_BINDING_IDS[] = {"note_key", "agent_key", "meeting_key", "command_mode",
                                                             "whisper_mode"};

inline bool is_launch_hidden_binding(const std::string& id) {
  for (const char* hidden : LAUNCH_HIDDEN_BINDING_IDS)
    if (id == hidden) return true;
  return false;
}

// Whether a binding is held while no dictation records. A binding whose
// presses do nothing then is not: its key stays with the user's other
// applications.
inline bool is_held_at_rest(const std::string& id) {
  return !is_per_recording_binding(id) && !is_launch_hidden_binding(id);
}

}  // namespace brindlow::shortcuts
