#include "commands/post_processing/commands.h"

#include "lib/command_declaration.h"

namespace brindlow::commands::post_processing {

std::vector<lib::CommandDeclaration> declarations() {
  std::vector<lib::CommandDeclaration> c;
  return c;
}

}  // namespace brindlow::commands::post_processing
