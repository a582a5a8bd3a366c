#pragma once
// The front-end commands over notes and meetings: listing, creating,
// copying, editing, pinning, archiving, categorising, deleting, searching
// and exporting, the meeting program check, and the targets of note and
// meeting dictation. All are synchronous (they run on the main thread where
// the call arrives); records travel with their keys in declaration order.

#include <vector>

#include "lib/invoke_handler.h"

namespace brindlow::lib {

std::vector<CommandEntry> note_commands();
std::vector<CommandEntry> meeting_commands();

}  // namespace brindlow::lib
