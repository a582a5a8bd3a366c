#pragma once
// The front-end commands of the speech models: list, download, selection, deletion, load status and unload.

#include <vector>

namespace brindlow::command_kit {
struct CommandDeclaration;
}

namespace brindlow::commands::models {

std::vector<command_kit::CommandDeclaration> declarations();

}  // namespace brindlow::commands::models
