#pragma once
// The front-end command of the weekly report: a task on the runtime that
// reads the shared HistoryManager ("history_manager"), the correction
// tracker, the replacement dictionary and the settings, and writes nothing.

#include <vector>

namespace brindlow::command_kit {
struct CommandDeclaration;
}

namespace brindlow::commands::report {

std::vector<command_kit::CommandDeclaration> declarations();

}  // namespace brindlow::commands::report
