#pragma once
// The front-end commands of the replacement dictionary, corrections, the learning profile, voice snippets and custom words.

#include <vector>

namespace brindlow::command_kit {
struct CommandDeclaration;
}

namespace brindlow::commands::learning {

std::vector<command_kit::CommandDeclaration> declarations();

}  // namespace brindlow::commands::learning
