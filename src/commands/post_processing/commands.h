#pragma once
// The front-end commands of post-processing: provider, models, prompts, actions and saved models.

#include <vector>

namespace brindlow::lib {
struct CommandDeclaration;
}

namespace brindlow::commands::post_processing {

std::vector<lib::CommandDeclaration> declarations();

}  // namespace brindlow::commands::post_processing
