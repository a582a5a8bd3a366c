#pragma once
// What the running process does with a second launch's arguments: a
// "brindlow://" sign-in callback is checked like a deep link, the dictation
// options go to the dictation control, anything else brings the main window
// forward. Arguments are compared as raw texts, the program path first.
//
// Runs on the main thread (the single-instance plug-in's callback).

#include <string>
#include <vector>

#include "shell/shell.h"

namespace brindlow::app {

void handle_second_instance(const shell::AppHandle& app, const std::vector<std::string>& args,
                            const std::string& cwd);

}  // namespace brindlow::app
