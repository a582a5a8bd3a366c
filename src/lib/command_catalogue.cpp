#include "lib/command_catalogue.h"

#include "lib/command_catalogue_rows.h"

namespace brindlow::lib {

std::vector<catalogue::CommandDescription> export_commands(catalogue::TypeRegistry& registry) {
  std::vector<catalogue::CommandDescription> commands;
  commands.reserve(catalogue_rows::COMMAND_COUNT);
  catalogue_rows::CatalogueBuilder b(registry, commands);
  catalogue_rows::describe_binding_and_setter_commands(b);
  catalogue_rows::describe_configuration_commands(b);
  catalogue_rows::describe_account_diagnostics_model_commands(b);
  catalogue_rows::describe_audio_and_control_commands(b);
  catalogue_rows::describe_history_and_note_commands(b);
  catalogue_rows::describe_meeting_and_learning_commands(b);
  catalogue_rows::describe_report_app_and_server_commands(b);
  return commands;
}

CommandCatalogue build_command_catalogue() {
  CommandCatalogue catalogue;
  catalogue.commands = export_commands(catalogue.types);
  return catalogue;
}

}  // namespace brindlow::lib
