#pragma once
// The front-end commands of the local language-model servers.

#include <vector>

namespace brindlow::command_kit {
struct CommandDeclaration;
}

namespace brindlow::commands::local_servers {

std::vector<command_kit::CommandDeclaration> declarations();

}  // namespace brindlow::commands::local_servers
