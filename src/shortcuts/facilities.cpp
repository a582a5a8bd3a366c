/*
 * Gives the shortcut code one way to reach settings, event handling and background work. Each call
 * looks up the registered facilities, uses the matching function if it is set and otherwise falls
 * back to the application's own service or does nothing. The lookup is repeated per call, and the
 * shared pointer keeps the facilities alive until the call ends.
 */
#include "shortcuts/facilities.h"

#include "common/runtime.h"
#include "settings/persistence.h"
#include "shortcuts/native_keyboard.h"

namespace brindlow::shortcuts {

std::shared_ptr<const ShortcutFacilities> shortcut_facilities(const shell::AppHandle& app) {
  if (auto registered = app.try_state<ShortcutFacilities>()) return registered;
  // One shared instance with its functions empty, so callers need no null check and take their
  // fallback paths.
  static const auto DEFAULTS = std::make_shared<const ShortcutFacilities>();
  return DEFAULTS;
}

void dispatch_shortcut_event(const shell::AppHandle& app, const std::string& binding_id, const std::string& shortcut,
                             bool pressed) {
  auto f = shortcut_facilities(app);
  if (f->on_event) f->on_event(app, binding_id, shortcut, pressed);
}

void forget_cancel_press(const shell::AppHandle& app) {
  auto f = shortcut_facilities(app);
  if (f->forget_cancel_press) f->forget_cancel_press(app);
}

settings::AppSettings read_settings(const shell::AppHandle& app) {
  auto f = shortcut_facilities(app);
  return f->read_settings ? f->read_settings() : settings::get_settings(app);
}

settings::AppSettings load_or_create_settings(const shell::AppHandle& app) {
  auto f = shortcut_facilities(app);
  if (f->load_or_create_settings) return f->load_or_create_settings();
  // Facilities that supply only read_settings are answered from there, without touching the
  // application's store.
  if (f->read_settings) return f->read_settings();
  return settings::load_or_create_app_settings(app);
}

void write_settings(const shell::AppHandle& app, const settings::AppSettings& record) {
  auto f = shortcut_facilities(app);
  if (f->write_settings) f->write_settings(record);
  else settings::write_settings(app, record);
}

settings::AppSettings update_settings(const shell::AppHandle& app,
                                      const std::function<void(settings::AppSettings&)>& change) {
  auto f = shortcut_facilities(app);
  if (f->update_settings) return f->update_settings(change);
  // With only one of the two functions given, the other half goes to the application's store
  // through the accessors above.
  if (f->read_settings || f->write_settings) {
    settings::AppSettings record = shortcuts::read_settings(app);
    change(record);
    // Qualified because the record's type lives in the settings namespace: argument-dependent
    // lookup would find settings::write_settings too.
    shortcuts::write_settings(app, record);
    return record;
  }
  return settings::update_settings(app, change);
}

void spawn_task(const shell::AppHandle& app, std::function<void()> task) {
  auto f = shortcut_facilities(app);
  if (f->spawn_task) return f->spawn_task(std::move(task));
  // The temporary pointer from try_state lives until this call returns; without a registered
  // runtime, null is passed.
  spawn_or_detach(app.try_state<AsyncRuntime>().get(), RuntimeLane::Short, std::move(task));
}

std::shared_ptr<NativeKeyboardState> serving_native_state(const shell::AppHandle& app,
                                                          const settings::AppSettings& record) {
  // The setting is tested first, so a registered native state is ignored while another
  // implementation is chosen. Null therefore means either "not chosen" or "not registered".
  if (record.keyboard_implementation != settings::KeyboardImplementation::NativeKeyboard) return nullptr;
  return app.try_state<NativeKeyboardState>();
}

}  // namespace brindlow::shortcuts
