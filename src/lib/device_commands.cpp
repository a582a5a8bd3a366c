/*
 * Supplies the bodies of two synchronous commands that trigger or toggle a transcription binding,
 * each forwarding the application handle and the binding id to `commands::transcription`.
 * `registered_commands` collects the list and has it checked against the command table.
 */
#include "lib/device_commands.h"

#include "commands/models/status.h"

namespace brindlow::lib {
namespace {

namespace transcription_commands = commands::transcription;

void add_model_status_commands(std::vector<CommandEntry>& out) {
  out.push_back(command(
      "trigger_transcription_binding", CommandMode::Sync,
      [](const shell::AppHandle& app, const std::string& binding_id) {
        // `binding_id` is read from the payload key `bindingId`, which has to match the key in the
        // command's declaration.
        return transcription_commands::trigger_transcription_binding(app, binding_id);
      },
      app_handle(), arg<std::string>("bindingId")));
  out.push_back(command(
      "toggle_transcription_binding", CommandMode::Sync,
      [](const shell::AppHandle& app, const std::string& binding_id) {
        return transcription_commands::toggle_transcription_binding(app, binding_id);
      },
      app_handle(), arg<std::string>("bindingId")));
}

}  // namespace

std::vector<CommandEntry> device_commands(const AppPaths&) {
  std::vector<CommandEntry> out;
  add_model_status_commands(out);
  return out;
}

}  // namespace brindlow::lib
