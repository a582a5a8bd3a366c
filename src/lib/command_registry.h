#pragma once
// The front-end commands this build serves. Feature lists hand in their
// bodies in any order; each is checked against its row of the command table
// (lib/command_table.h) and served in the table's order. A row without a
// body stays unregistered and is answered by the shell as not found; a body
// that disagrees with the table throws std::logic_error (a build fault).

#include <vector>

#include "common/app_paths.h"
#include "lib/invoke_handler.h"

namespace brindlow::lib {

// `paths` gives the folder commands their answers; copied into the bodies.
std::vector<CommandEntry> registered_commands(const AppPaths& paths);

}  // namespace brindlow::lib
