#pragma once
// The front-end commands about the application itself: its folders, the
// start-up initialisation the front end calls, the warm-up status, whether
// closing the main window quits, and the platform questions this build
// answers with a fixed reply.

#include <vector>

namespace brindlow::command_kit {
struct CommandDeclaration;
}

namespace brindlow::commands::application {

std::vector<command_kit::CommandDeclaration> declarations();

}  // namespace brindlow::commands::application
