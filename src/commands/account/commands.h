#pragma once
// The front-end commands of the account credentials in the keyring and the browser sign-in.

#include <vector>

namespace brindlow::command_kit {
struct CommandDeclaration;
}

namespace brindlow::commands::account {

std::vector<command_kit::CommandDeclaration> declarations();

}  // namespace brindlow::commands::account
