#pragma once
// The front-end commands of the runtime diagnostics snapshot and its
// exports (the snapshot file and the support package), the machine
// profile, and the voice feedback notes kept under the data folder.

#include <vector>

namespace brindlow::command_kit {
struct CommandDeclaration;
}

namespace brindlow::commands::diagnostics {

std::vector<command_kit::CommandDeclaration> declarations();

}  // namespace brindlow::commands::diagnostics
