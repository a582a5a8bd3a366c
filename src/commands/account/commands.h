#pragma once
// The front-end commands of the account credentials in the keyring and the browser sign-in.

#include <vector>

namespace brindlow::lib {
struct CommandDeclaration;
}

namespace brindlow::commands::account {

std::vector<lib::CommandDeclaration> declarations();

}  // namespace brindlow::commands::account
