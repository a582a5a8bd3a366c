#pragma once
// The front-end commands of the local language-model servers.

#include <vector>

namespace brindlow::lib {
struct CommandDeclaration;
}

namespace brindlow::commands::local_servers {

std::vector<lib::CommandDeclaration> declarations();

}  // namespace brindlow::commands::local_servers
