#pragma once
// The front-end commands of the microphone and output devices, the recording mode, the level test, the probe and the feedback sounds.

#include <vector>

namespace brindlow::command_kit {
struct CommandDeclaration;
}

namespace brindlow::commands::audio {

std::vector<command_kit::CommandDeclaration> declarations();

}  // namespace brindlow::commands::audio
