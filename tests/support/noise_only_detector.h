#pragma once
// A voice-activity detector that hears only noise, for rigs whose recorder
// opens the microphone (a level test, a standby) without the speech runtime
// the bundled detector needs.

#include <memory>
#include <span>

#include "audio/vad/detector.h"
#include "audio/recording.h"

namespace brindlow::testing {

class NoiseOnlyDetector final : public audio::vad::VoiceActivityDetector {
 public:
  Result<audio::vad::VadFrame> push_frame(std::span<const float>) override {
    return audio::vad::VadFrame::noise();
  }
};

inline audio::DetectorFactory noise_only_detector() {
  return [](const std::string&) -> Result<std::unique_ptr<audio::vad::VoiceActivityDetector>> {
    return std::unique_ptr<audio::vad::VoiceActivityDetector>(std::make_unique<NoiseOnlyDetector>());
  };
}

}  // namespace brindlow::testing
