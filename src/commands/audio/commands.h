#pragma once
// The front-end commands of the microphone and output devices, the recording mode, the level test, the probe and the feedback sounds.

#include <vector>

namespace brindlow::lib {
struct CommandDeclaration;
}

namespace brindlow::commands::audio {

std::vector<lib::CommandDeclaration> declarations();

}  // namespace brindlow::commands::audio
