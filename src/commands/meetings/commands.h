#pragma once
// The front-end commands over meetings: listing, creating, editing,
// pinning, archiving, categorising, deleting, searching and exporting on
// the main thread where the call arrives; the copy, the audio import with
// speakers and the AI title, summary, action items and chapter titles on
// the runtime's blocking pool; the meeting program check and the target of
// meeting dictation.

#include <vector>

namespace brindlow::command_kit {
struct CommandDeclaration;
}

namespace brindlow::commands::meetings {

std::vector<command_kit::CommandDeclaration> declarations();

}  // namespace brindlow::commands::meetings
