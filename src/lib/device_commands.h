#pragma once
// The front-end commands that start or stop a dictation for a binding
// without its shortcut.

#include <vector>

#include "common/app_paths.h"
#include "lib/invoke_handler.h"

namespace brindlow::lib {

// trigger_transcription_binding, toggle_transcription_binding.
std::vector<CommandEntry> device_commands(const AppPaths& paths);

}  // namespace brindlow::lib
