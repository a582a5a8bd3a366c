#pragma once
// The front-end commands of the replacement dictionary, corrections, the learning profile, voice snippets and custom words.

#include <vector>

namespace brindlow::lib {
struct CommandDeclaration;
}

namespace brindlow::commands::learning {

std::vector<lib::CommandDeclaration> declarations();

}  // namespace brindlow::commands::learning
