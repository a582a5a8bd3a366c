#include "commands/learning/commands.h"

#include "lib/command_declaration.h"

namespace brindlow::commands::learning {

std::vector<lib::CommandDeclaration> declarations() {
  std::vector<lib::CommandDeclaration> c;
  return c;
}

}  // namespace brindlow::commands::learning
