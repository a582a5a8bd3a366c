/*
 * Merges two sources of command descriptions into one list in the order of command_table():
 * declarations attached to table rows, and rows written by hand in the describe functions. The
 * hand-written rows are collected first, then a single pass over the table picks one description
 * for each command. Both sources work on the same type registry.
 */
#include "lib/command_catalogue.h"

#include <stdexcept>
#include <string>

#include "lib/command_catalogue_rows.h"
#include "lib/command_declaration.h"
#include "lib/command_table.h"

namespace brindlow::lib {

std::vector<catalogue::CommandDescription> export_commands(catalogue::TypeRegistry& registry) {
  std::vector<catalogue::CommandDescription> tabled;
  tabled.reserve(catalogue_rows::COMMAND_COUNT);
  catalogue_rows::CatalogueBuilder b(registry, tabled);
  catalogue_rows::describe_binding_and_setter_commands(b);
  catalogue_rows::describe_configuration_commands(b);
  catalogue_rows::describe_account_diagnostics_model_commands(b);
  catalogue_rows::describe_audio_and_control_commands(b);
  catalogue_rows::describe_meeting_and_learning_commands(b);
  catalogue_rows::describe_report_app_and_server_commands(b);
  // The declared commands take their places among the blocks' entries,
  // which already stand in the table's order.
  std::vector<catalogue::CommandDescription> commands;
  commands.reserve(catalogue_rows::COMMAND_COUNT);
  // `next` moves only when the names match and nothing is searched, so the blocks above must run
  // in the table's order. With block rows A, B and a table B, A, the cursor still stands on A when
  // B is looked up, and an undeclared B throws.
  std::size_t next = 0;
  for (const auto& row : command_table()) {
    if (row.declaration) {
      // A block may still describe a command since declared: the declaration holds.
      if (next < tabled.size() && tabled[next].name == row.name) ++next;
      commands.push_back(row.declaration->describe(registry));
    } else if (next < tabled.size() && tabled[next].name == row.name) {
      commands.push_back(std::move(tabled[next++]));
    } else {
      throw std::logic_error("command `" + std::string(row.name) + "` is neither declared nor described in its block");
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
