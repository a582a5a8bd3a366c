#pragma once
// The front-end commands of the speech models: list, download, selection, deletion, load status and unload.

#include <vector>

namespace brindlow::lib {
struct CommandDeclaration;
}

namespace brindlow::commands::models {

std::vector<lib::CommandDeclaration> declarations();

}  // namespace brindlow::commands::models
