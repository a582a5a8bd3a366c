#pragma once
// The front-end commands over notes: listing, creating, copying, editing,
// pinning, archiving, categorising, deleting, searching and exporting on
// the main thread where the call arrives; the AI title, summary and action
// items on the runtime's blocking pool (they wait on a language model); and
// the target of note dictation. Records travel with their keys in
// declaration order.

#include <vector>

namespace brindlow::command_kit {
struct CommandDeclaration;
}

namespace brindlow::commands::notes {

std::vector<command_kit::CommandDeclaration> declarations();

}  // namespace brindlow::commands::notes
