/*
 * Turns eight names the front end can call into entries that forward to the shortcut functions.
 * Each entry is built from a name, a mode, a lambda, and descriptors that say where the lambda's
 * arguments come from. The lambdas capture nothing and add no checks of their own, so a command's
 * result is whatever the shortcut function returns. The same names are described for the catalogue
 * in the command_catalogue files, and a change here has to be matched there.
 */
#include "lib/binding_commands.h"

#include "shortcut/binding_commands.h"
#include "shortcut/implementation_switch.h"
#include "shortcut/key_recording.h"

namespace brindlow::lib {

std::vector<CommandEntry> binding_commands() {
  using shell::AppHandle;
  std::vector<CommandEntry> commands;
  // The descriptors after the lambda stand in the order of its parameters: the handle, then "id",
  // then "binding". Both texts have the same type, so the compiler would accept them swapped and
  // the key combination would arrive as the id.
  commands.push_back(command("change_binding", CommandMode::Sync,
                             [](const AppHandle& app, std::string id, std::string binding) {
                               return shortcut::change_binding(app, id, binding);
                             },
                             app_handle(), arg<std::string>("id"), arg<std::string>("binding")));
  commands.push_back(command("reset_binding", CommandMode::Sync,
                             [](const AppHandle& app, std::string id) { return shortcut::reset_binding(app, id); },
                             app_handle(), arg<std::string>("id")));
  // Suspending does not undo itself here: the front end has to send resume_binding with the same
  // id when editing ends.
  commands.push_back(command("suspend_binding", CommandMode::Sync,
                             [](const AppHandle& app, std::string id) { return shortcut::suspend_binding(app, id); },
                             app_handle(), arg<std::string>("id")));
  commands.push_back(command("resume_binding", CommandMode::Sync,
                             [](const AppHandle& app, std::string id) { return shortcut::resume_binding(app, id); },
                             app_handle(), arg<std::string>("id")));
  commands.push_back(command("change_keyboard_implementation_setting", CommandMode::Sync,
                             [](const AppHandle& app, std::string implementation) {
                               return shortcut::change_keyboard_implementation_setting(app, implementation);
                             },
                             app_handle(), arg<std::string>("implementation")));
  commands.push_back(command("get_keyboard_implementation", CommandMode::Sync,
                             [](const AppHandle& app) { return shortcut::get_keyboard_implementation(app); },
                             app_handle()));
  // The key read from the call is "bindingId", while the catalogue row for this command spells the
  // parameter "binding_id".
  commands.push_back(command("start_native_keyboard_recording", CommandMode::Sync,
                             [](const AppHandle& app, std::string binding_id) {
                               return shortcut::native_keyboard::start_native_keyboard_recording(app, binding_id);
                             },
                             app_handle(), arg<std::string>("bindingId")));
  commands.push_back(command("stop_native_keyboard_recording", CommandMode::Sync,
                             [](const AppHandle& app) {
                               return shortcut::native_keyboard::stop_native_keyboard_recording(app);
                             },
                             app_handle()));
  return commands;
}

}  // namespace brindlow::lib
