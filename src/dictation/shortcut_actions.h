#pragma once
// What a binding does when it fires: one small interface with a start
// (pressed, or toggled on) and a stop (released, or toggled off), and the
// map from binding ids to the shared, stateless actions.
//
// The toggles (language, whisper mode) write back what they read, and the
// settings write may wait on the keyring for seconds: their start hands the
// change to the runtime's ordered lane, where the settings setters run too,
// and returns at once. Their events follow once the change is stored.
//
// Log target: "brindlow_app_lib::actions".
// Thread-safety: actions hold no state and may be called from any thread;
// the map is built once and never changed.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace brindlow::dictation {

class ShortcutAction {
 public:
  virtual ~ShortcutAction() = default;
  virtual void start(const shell::AppHandle& app, const std::string& binding_id, const std::string& shortcut) const = 0;
  virtual void stop(const shell::AppHandle& app, const std::string& binding_id, const std::string& shortcut) const = 0;
};

class ActionMap {
 public:
  // The product's bindings: the two dictation bindings, "meeting_key" and
  // "note_key" (plain dictations), "cancel", "test", "command_mode",
  // "whisper_mode" and "toggle_language".
  ActionMap();
  std::shared_ptr<const ShortcutAction> find(std::string_view binding_id) const;
  // Look the binding up and run its start / stop; a binding without an
  // action logs "No action in ACTION_MAP for '{}'" and does nothing.
  void start(const shell::AppHandle& app, const std::string& binding_id, const std::string& shortcut) const;
  void stop(const shell::AppHandle& app, const std::string& binding_id, const std::string& shortcut) const;

 private:
  std::map<std::string, std::shared_ptr<const ShortcutAction>, std::less<>> actions_;
};

// ACTION_MAP: built on first use, lives until the process ends.
const ActionMap& action_map();

struct CoordinatorRouting;
// The coordinator's routing through action_map().
CoordinatorRouting shortcut_action_routing();

// The language switch between English and French: "en" -> "fr", anything
// else -> "en" (after normalisation).
std::string toggled_language(std::string_view selected_language);

}  // namespace brindlow::dictation
