#include "commands/account/commands.h"

#include "lib/command_declaration.h"

namespace brindlow::commands::account {

std::vector<lib::CommandDeclaration> declarations() {
  std::vector<lib::CommandDeclaration> c;
  return c;
}

}  // namespace brindlow::commands::account
