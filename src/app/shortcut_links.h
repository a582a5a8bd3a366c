#pragma once
// Joins the keyboard-shortcut subsystem to the running application: its
// facilities (settings, key source, global-shortcut facility, main window),
// the dictation's per-recording shortcuts, the post-processing switch's
// registrar, and the start-up thread's `initialize_shortcuts`.

#include <functional>
#include <memory>

#include "settings/settings_access.h"
#include "os/global_shortcuts.h"
#include "os/key_source.h"
#include "settings/persistence.h"
#include "shell/shell.h"

namespace brindlow::app {

struct ShortcutEnvironment {
  settings::SettingsAccess settings;
  std::shared_ptr<settings::SettingsStore> settings_store;  // may be null
  std::function<std::shared_ptr<os::KeySource>()> key_source_factory;
  std::shared_ptr<os::GlobalShortcuts> global_shortcuts;
  std::shared_ptr<Clock> clock;
};

void register_shortcut_links(const shell::AppHandle& app, const ShortcutEnvironment& env);

}  // namespace brindlow::app
