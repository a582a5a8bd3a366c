#pragma once
// The front-end commands of the shortcut bindings and the keyboard
// implementation: change_binding, reset_binding, suspend_binding,
// resume_binding, change_keyboard_implementation_setting,
// get_keyboard_implementation, start_native_keyboard_recording and
// stop_native_keyboard_recording. All run at once on the main thread; the
// bodies live in src/shortcut.

#include <vector>

#include "lib/invoke_handler.h"

namespace brindlow::lib {

std::vector<CommandEntry> binding_commands();

}  // namespace brindlow::lib
