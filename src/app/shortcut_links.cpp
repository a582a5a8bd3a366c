#include "app/shortcut_links.h"

#include "commands/post_processing/post_processing_commands.h"
#include "dictation/shortcut_handler.h"
#include "startup/launch_state.h"
#include "app/main_window.h"
#include "settings/committed_read.h"
#include "shortcuts/facilities.h"
#include "shortcuts/recording_shortcuts.h"
#include "shortcuts/registration.h"
#include "shortcuts/startup.h"

namespace brindlow::app {

namespace {

class BackendShortcutRegistrar final : public commands::post_processing::ShortcutRegistrar {
 public:
  Result<void> register_shortcut(const shell::AppHandle& app, const settings::ShortcutBinding& binding) override {
    return shortcuts::register_shortcut(app, binding);
  }
  Result<void> unregister_shortcut(const shell::AppHandle& app, const settings::ShortcutBinding& binding) override {
    return shortcuts::unregister_shortcut(app, binding);
  }
};

}  // namespace

void register_shortcut_links(const shell::AppHandle& app, const ShortcutEnvironment& env) {
  auto facilities = std::make_shared<shortcuts::ShortcutFacilities>();
  // The handler reads push-to-talk at every press, and the binding commands
  // read on the main thread; none of them writes back what it read, so none
  // waits for a settings write in progress (which may wait on the keyring).
  // Their changes go through the update, under the store's transaction, so
  // that nothing is written over a record from before a change on its way.
  facilities->read_settings = settings::reader_without_waiting(env.settings_store, env.settings.read);
  facilities->write_settings = env.settings.write;
  facilities->update_settings = [access = env.settings](const std::function<void(settings::AppSettings&)>& change) {
    return settings::update_through(access, change);
  };
  if (auto store = env.settings_store) {
    facilities->load_or_create_settings = [store] { return store->load_or_create_app_settings(); };
  }
  facilities->key_source = env.key_source_factory;
  facilities->global_shortcuts = env.global_shortcuts;
  if (env.clock) facilities->clock = env.clock;
  facilities->show_main_window = [](const shell::AppHandle& a) { show_main_window(a); };
  facilities->on_event = dictation::shortcut_handler::handle_shortcut_event;
  facilities->forget_cancel_press = dictation::shortcut_handler::reset_cancel_confirmation;
  app.manage(facilities);
  app.manage<shortcuts::RecordingShortcuts>(std::make_shared<shortcuts::AppRecordingShortcuts>(app));
  app.manage<commands::post_processing::ShortcutRegistrar>(std::make_shared<BackendShortcutRegistrar>());
  startup::launch_state(app).initialize_shortcuts = [](const shell::AppHandle& a) { return shortcuts::initialize_shortcuts(a); };
}

}  // namespace brindlow::app
