#pragma once
// The front-end entries of the post-processing settings' four setters (the
// switch, a provider's base URL, key and model); the bodies are
// actions/post_processing_commands.h. All run on the main thread.

#include <vector>

#include "lib/invoke_handler.h"

namespace brindlow::lib {

std::vector<CommandEntry> post_processing_commands();

}  // namespace brindlow::lib
