#pragma once
// The front-end commands about the application itself: its folders, the
// start-up initialisation the front end calls, the warm-up status, and the
// platform questions this build answers with a fixed reply.

#include <vector>

namespace brindlow::lib {
struct CommandDeclaration;
}

namespace brindlow::commands::application {

std::vector<lib::CommandDeclaration> declarations();

}  // namespace brindlow::commands::application
