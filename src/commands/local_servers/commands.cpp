#include "commands/local_servers/commands.h"

#include "lib/command_declaration.h"

namespace brindlow::commands::local_servers {

std::vector<lib::CommandDeclaration> declarations() {
  std::vector<lib::CommandDeclaration> c;
  return c;
}

}  // namespace brindlow::commands::local_servers
