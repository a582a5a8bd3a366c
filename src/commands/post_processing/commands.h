#pragma once
// The front-end commands of post-processing: provider, models, prompts, actions and saved models.

#include <vector>

namespace brindlow::command_kit {
struct CommandDeclaration;
}

namespace brindlow::commands::post_processing {

std::vector<command_kit::CommandDeclaration> declarations();

}  // namespace brindlow::commands::post_processing
