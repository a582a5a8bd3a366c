#pragma once
// The front-end commands of the shortcut bindings, their triggers, key recording and the keyboard implementation switch.

#include <vector>

namespace brindlow::command_kit {
struct CommandDeclaration;
}

namespace brindlow::commands::bindings {

std::vector<command_kit::CommandDeclaration> declarations();

}  // namespace brindlow::commands::bindings
