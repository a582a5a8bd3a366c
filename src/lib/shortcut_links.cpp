/*
 * Connects the shortcut code to the rest of the application through shared state.
 * `register_shortcut_links` fills a facilities object from the environment, registers it together
 * with two interface implementations, and leaves the start of the shortcuts to the launch state.
 * Nothing is bound to a key here.
 */
#include "lib/shortcut_links.h"

#include "actions/post_processing_commands.h"
#include "app_services/launch_state.h"
#include "lib/main_window.h"
#include "shortcut/facilities.h"
#include "shortcut/recording_shortcuts.h"
#include "shortcut/registration.h"
#include "shortcut/startup.h"

namespace brindlow::lib {

namespace {

// Lets the post-processing actions register shortcuts through their own interface, without
// depending on the shortcut backend; both calls forward unchanged.
class BackendShortcutRegistrar final : public actions::post_processing::ShortcutRegistrar {
 public:
  Result<void> register_shortcut(const shell::AppHandle& app, const settings::ShortcutBinding& binding) override {
    return shortcut::register_shortcut(app, binding);
  }
  Result<void> unregister_shortcut(const shell::AppHandle& app, const settings::ShortcutBinding& binding) override {
    return shortcut::unregister_shortcut(app, binding);
  }
};

}  // namespace

void register_shortcut_links(const shell::AppHandle& app, const ShortcutEnvironment& env) {
  auto facilities = std::make_shared<shortcut::ShortcutFacilities>();
  facilities->read_settings = env.settings.read;
  facilities->write_settings = env.settings.write;
  if (auto store = env.settings_store) {
    // The lambda holds its own reference to the store. Without a store this callback stays unset.
    facilities->load_or_create_settings = [store] { return store->load_or_create_app_settings(); };
  }
  facilities->key_source = env.key_source_factory;
  facilities->global_shortcuts = env.global_shortcuts;
  // A null clock must not replace the one the facilities already have.
  if (env.clock) facilities->clock = env.clock;
  facilities->show_main_window = [](const shell::AppHandle& a) { show_main_window(a); };
  app.manage(facilities);
  // The explicit type argument files the object under its interface, which is the type a lookup
  // must name.
  app.manage<actions::RecordingShortcuts>(std::make_shared<shortcut::AppRecordingShortcuts>(app));
  app.manage<actions::post_processing::ShortcutRegistrar>(std::make_shared<BackendShortcutRegistrar>());
  // Stored for the launch sequence to call later, not run now.
  launch_state(app).initialize_shortcuts = [](const shell::AppHandle& a) { return shortcut::initialize_shortcuts(a); };
}

}  // namespace brindlow::lib
