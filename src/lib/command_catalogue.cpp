#include "lib/command_catalogue.h"

#include <unordered_map>

#include "lib/command_catalogue_rows.h"
#include "lib/command_declaration.h"
#include "lib/command_registry.h"
#include "lib/command_table.h"

namespace brindlow::lib {

std::vector<catalogue::CommandDescription> export_commands(catalogue::TypeRegistry& registry) {
  std::vector<catalogue::CommandDescription> tabled;
  catalogue_rows::CatalogueBuilder b(registry, tabled);
  catalogue_rows::describe_binding_and_setter_commands(b);
  catalogue_rows::describe_configuration_commands(b);
  catalogue_rows::describe_account_diagnostics_model_commands(b);
  catalogue_rows::describe_audio_and_control_commands(b);
  catalogue_rows::describe_meeting_and_learning_commands(b);
  catalogue_rows::describe_report_app_and_server_commands(b);
  // The declared commands take their places in the table's order.
  std::unordered_map<std::string_view, std::size_t> by_name;
  by_name.reserve(tabled.size());
  for (std::size_t i = 0; i < tabled.size(); ++i) by_name.emplace(tabled[i].name, i);
  std::vector<catalogue::CommandDescription> commands;
  commands.reserve(catalogue_rows::COMMAND_COUNT);
  for (const auto& row : command_table()) {
    if (const CommandDeclaration* d = find_declaration(row.name)) {
      commands.push_back(d->describe(registry));
    } else if (auto found = by_name.find(row.name); found != by_name.end()) {
      commands.push_back(std::move(tabled[found->second]));
    }
  }
  return commands;
}

CommandCatalogue build_command_catalogue() {
  CommandCatalogue catalogue;
  catalogue.commands = export_commands(catalogue.types);
  return catalogue;
}

}  // namespace brindlow::lib
