#pragma once
// The front-end commands this build serves: every feature's declarations
// (src/commands/<feature>/commands.cpp), gathered once in a fixed feature
// order, which with the places the declarations carry gives the catalogue
// order (command_kit/command_table.h). Each entry is checked against its row and
// served in the table's order; an entry that disagrees with its row (a
// hand-written run reading other arguments than its declaration lists)
// throws std::logic_error, a build fault.

#include <string_view>
#include <vector>

#include "common/app_paths.h"
#include "command_kit/command_table.h"
#include "command_kit/invoke_handler.h"

namespace brindlow::app {

struct CommandDeclaration;

// Every command declared by the features, gathered once and kept until
// exit (the catalogue's descriptions refer to their texts).
const std::vector<command_kit::CommandDeclaration>& declared_commands();
// The declaration named exactly `name`; nullptr when there is none.
const command_kit::CommandDeclaration* find_declaration(std::string_view name);

// The table of the declared commands, built once.
const command_kit::CommandTable& command_table();
// Its row named exactly `name`; nullptr when there is none.
const command_kit::CommandRow* find_command_row(std::string_view name);

// `paths` gives the folder commands their answers; copied into the bodies.
std::vector<command_kit::CommandEntry> registered_commands(const AppPaths& paths);

}  // namespace brindlow::app
