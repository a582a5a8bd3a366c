#pragma once
// The front-end commands this build serves, in declaration order. Commands
// join the list as their bodies are built; a name not listed is answered by
// the shell as not found.

#include <vector>

#include "common/app_paths.h"
#include "lib/invoke_handler.h"

namespace brindlow::lib {

// `paths` gives the folder commands their answers; copied into the bodies.
std::vector<CommandEntry> registered_commands(const AppPaths& paths);

}  // namespace brindlow::lib
