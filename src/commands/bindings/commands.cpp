/*
 * Builds the list that ties each front-end command name to the function that carries it out. An
 * entry joins a set of options, a callable and the argument descriptors that fill the callable's
 * parameters in the same order. The callables do no work of their own: they pass the arguments on
 * and hand back the result unchanged. What matters here is therefore the pairing of names with
 * arguments, and which commands are marked to run in call order.
 */
#include "commands/bindings/commands.h"

#include "commands/bindings/binding_triggers.h"
#include "command_kit/command_declaration.h"
#include "commands/bindings/binding_commands.h"
#include "shortcuts/implementation_switch.h"
#include "shortcuts/key_recording.h"

namespace brindlow::commands::bindings {

// The bodies live in src/shortcuts and, for the triggers, in
// binding_triggers.h. The changes of a binding and of the keyboard
// implementation register with the backends (a native registration waits up
// to a second for the native manager thread) and write the settings through
// the keyring: they take the ordered lane, so they keep the order the page
// called them in among themselves and with the setters. The rest answer at
// once on the main thread.
std::vector<command_kit::CommandDeclaration> declarations() {
  using command_kit::app_handle;
  using command_kit::arg;
  using shell::AppHandle;
  // The `.after` names used below belong to commands declared in other lists. They are plain
  // strings, so the compiler won't notice when one of those commands is renamed.
  std::vector<command_kit::CommandDeclaration> c;
  // The descriptors match the lambda's parameters by position alone. `id` and `binding` are both
  // strings, so swapping them would still compile and would pass the combination as the id.
  c.push_back(command_kit::declare(
      {.name = "change_binding",
       .result = command_kit::fallible_record<commands::bindings::binding_response_type>,
       .in_call_order = true},
      [](const AppHandle& app, std::string id, std::string binding) { return commands::bindings::change_binding(app, id, binding); },
      app_handle(), arg<std::string>("id"), arg<std::string>("binding")));
  // Sharing the ordered lane with change_binding means that a change followed by a reset of the
  // same binding ends on the default, not on the changed keys.
  c.push_back(command_kit::declare({.name = "reset_binding",
                            .result = command_kit::fallible_record<commands::bindings::binding_response_type>,
                            .in_call_order = true},
                           [](const AppHandle& app, std::string id) { return commands::bindings::reset_binding(app, id); },
                           app_handle(), arg<std::string>("id")));
  // Order is essential for this pair: if a resume overtook its suspend, the combination would be
  // taken out last and the binding would stay without keys.
  c.push_back(command_kit::declare(
      {.name = "suspend_binding", .after = "update_custom_words",
       .documentation = " Temporarily unregister a binding while the user is editing it in the UI.\n"
                        " This avoids firing the action while keys are being recorded.",
       .in_call_order = true},
      [](const AppHandle& app, std::string id) { return commands::bindings::suspend_binding(app, id); }, app_handle(),
      arg<std::string>("id")));
  c.push_back(command_kit::declare(
      {.name = "resume_binding",
       .documentation = " Re-register the binding after the user has finished editing.",
       .in_call_order = true},
      [](const AppHandle& app, std::string id) { return commands::bindings::resume_binding(app, id); }, app_handle(),
      arg<std::string>("id")));
  // It is kept in order with the binding commands because they register in the serving backend,
  // which is the very thing this command replaces.
  c.push_back(command_kit::declare(
      {.name = "change_keyboard_implementation_setting", .after = "change_update_checks_setting",
       .result = command_kit::fallible_record<shortcuts::implementation_change_result_type>,
       .documentation = " Change the keyboard implementation with runtime switching.\n"
                        " This will unregister all shortcuts from the old implementation,\n"
                        " validate shortcuts for the new implementation (resetting invalid ones to defaults),\n"
                        " and register them with the new implementation.",
       .in_call_order = true},
      [](const AppHandle& app, std::string implementation) {
        return shortcuts::change_keyboard_implementation_setting(app, implementation);
      },
      app_handle(), arg<std::string>("implementation")));
  // This does not queue behind the ordered commands, so it may answer before a switch that is
  // still waiting there has run.
  c.push_back(command_kit::declare({.name = "get_keyboard_implementation",
                            .documentation = " Get the current keyboard implementation"},
                           [](const AppHandle& app) { return shortcuts::get_keyboard_implementation(app); },
                           app_handle()));
  // The argument is named "binding_id" here and in the two triggers, but "id" in the four commands
  // that edit a binding.
  c.push_back(command_kit::declare({.name = "start_native_keyboard_recording",
                            .after = "change_wake_word_enabled_setting",
                            .documentation = " Start key recording mode"},
                           [](const AppHandle& app, std::string binding_id) {
                             return shortcuts::native_keyboard::start_native_keyboard_recording(app, binding_id);
                           },
                           app_handle(), arg<std::string>("binding_id")));
  c.push_back(command_kit::declare(
      {.name = "stop_native_keyboard_recording", .documentation = " Stop key recording mode"},
      [](const AppHandle& app) { return shortcuts::native_keyboard::stop_native_keyboard_recording(app); },
      app_handle()));
  // The trigger takes a string_view, so the lambda's string has to outlive the call, which it does
  // as the argument.
  c.push_back(command_kit::declare({.name = "trigger_transcription_binding", .after = "unload_model_manually"},
                           [](const AppHandle& app, const std::string& binding_id) {
                             return trigger_transcription_binding(app, binding_id);
                           },
                           app_handle(), arg<std::string>("binding_id")));
  // The answer is a plain string telling which way the toggle went. With a runtime present, it is
  // returned once the work is handed over, not once recording has started or stopped.
  c.push_back(command_kit::declare({.name = "toggle_transcription_binding"},
                           [](const AppHandle& app, const std::string& binding_id) {
                             return toggle_transcription_binding(app, binding_id);
                           },
                           app_handle(), arg<std::string>("binding_id")));
  return c;
}

}  // namespace brindlow::commands::bindings
