#pragma once
// The front-end commands of the shortcut bindings, their triggers, key recording and the keyboard implementation switch.

#include <vector>

namespace brindlow::lib {
struct CommandDeclaration;
}

namespace brindlow::commands::bindings {

std::vector<lib::CommandDeclaration> declarations();

}  // namespace brindlow::commands::bindings
