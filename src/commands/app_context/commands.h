#pragma once
// The front-end commands of the application context: the context of the
// next dictation, the programs recently dictated into, the user's category
// overrides per program and the feature's switch. All run on the main
// thread where the call arrives.

#include <vector>

namespace brindlow::command_kit {
struct CommandDeclaration;
}

namespace brindlow::commands::app_context {

std::vector<command_kit::CommandDeclaration> declarations();

}  // namespace brindlow::commands::app_context
