#include "commands/bindings/commands.h"

#include "lib/command_declaration.h"

namespace brindlow::commands::bindings {

std::vector<lib::CommandDeclaration> declarations() {
  std::vector<lib::CommandDeclaration> c;
  return c;
}

}  // namespace brindlow::commands::bindings
