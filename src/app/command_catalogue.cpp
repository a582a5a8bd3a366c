/*
 * Walks the command table once, letting each row's declaration describe itself while it fills the
 * caller's type registry, so the descriptions come out in table order.
 */
#include "app/command_catalogue.h"

#include "command_kit/command_declaration.h"
#include "app/command_registry.h"

namespace brindlow::app {

std::vector<catalogue::CommandDescription> export_commands(catalogue::TypeRegistry& registry) {
  std::vector<catalogue::CommandDescription> commands;
  commands.reserve(command_table().size());
  for (const auto& row : command_table()) commands.push_back(row.declaration->describe(registry));
  return commands;
}

CommandCatalogue build_command_catalogue() {
  CommandCatalogue catalogue;
  catalogue.commands = export_commands(catalogue.types);
  return catalogue;
}

}  // namespace brindlow::app
