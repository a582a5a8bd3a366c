#pragma once
// The front-end command of the weekly report: a task on the runtime that
// reads the shared HistoryManager ("history_manager"), the correction
// tracker, the replacement dictionary and the settings, and writes nothing.

#include <vector>

namespace brindlow::lib {
struct CommandDeclaration;
}

namespace brindlow::commands::report {

std::vector<lib::CommandDeclaration> declarations();

}  // namespace brindlow::commands::report
