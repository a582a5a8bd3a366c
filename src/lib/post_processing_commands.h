#pragma once
// The front-end entries of the post-processing configuration commands; the
// bodies are actions/post_processing_commands.h. All run on the main thread
// except fetch_post_process_models, which waits on a provider.

#include <memory>
#include <vector>

#include "common/clock.h"
#include "lib/invoke_handler.h"

namespace brindlow::lib {

std::vector<CommandEntry> post_processing_commands(std::shared_ptr<Clock> clock = Clock::real());

}  // namespace brindlow::lib
