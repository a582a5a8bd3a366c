#include "commands/audio/commands.h"

#include "lib/command_declaration.h"

namespace brindlow::commands::audio {

std::vector<lib::CommandDeclaration> declarations() {
  std::vector<lib::CommandDeclaration> c;
  return c;
}

}  // namespace brindlow::commands::audio
