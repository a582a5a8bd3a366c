#pragma once
// The catalogue of the front-end protocol: one description per command, in
// the front end's catalogue order, and the registry of the named types they
// use. Start-up builds it once and keeps it until exit; the dispatcher
// serves the same commands under the same names on its own.

#include <vector>

#include "common/catalogue/catalogue.h"
#include "common/catalogue/commands.h"

namespace brindlow::app {

// Describes every command into `registry`, registering each named type the
// first time a command or another type uses it.
std::vector<catalogue::CommandDescription> export_commands(catalogue::TypeRegistry& registry);

struct CommandCatalogue {
  catalogue::TypeRegistry types;
  std::vector<catalogue::CommandDescription> commands;
};

// A fresh registry filled by export_commands.
CommandCatalogue build_command_catalogue();

}  // namespace brindlow::app
