#pragma once
// The front-end commands over the application context and the voice-
// feedback log: the current context, recent apps, the category overrides,
// the app-context switch, and submitting, listing and summarising feedback.
// All are synchronous (they run on the main thread where the call arrives).

#include <vector>

#include "common/app_paths.h"
#include "lib/invoke_handler.h"

namespace brindlow::lib {

std::vector<CommandEntry> app_context_commands();
// `paths` locates the feedback log; copied into the bodies.
std::vector<CommandEntry> voice_feedback_commands(const AppPaths& paths);

}  // namespace brindlow::lib
