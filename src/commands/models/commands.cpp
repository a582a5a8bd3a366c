#include "commands/models/commands.h"

#include "lib/command_declaration.h"

namespace brindlow::commands::models {

std::vector<lib::CommandDeclaration> declarations() {
  std::vector<lib::CommandDeclaration> c;
  return c;
}

}  // namespace brindlow::commands::models
