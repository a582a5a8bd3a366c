#pragma once
// The raw detector: the voice-activity model's probability against a
// threshold. The model's recurrent state lives as long as the detector and is
// never cleared, also not by reset: a new detector starts from zero state.
//
// Ownership: owns its model session. Thread-safety: one thread at a time.

#include <string>

#include "audio/vad/detector.h"
#include "audio/vad/vad.h"

namespace brindlow::audio::vad {

class SileroVad final : public VoiceActivityDetector {
 public:
  // Opens the model at `model_path` for 16 kHz input. A frame is speech when
  // its probability is strictly greater than `threshold` (0.28 in the app).
  // Error: "Failed to create VAD: " + the runtime's message.
  static Result<SileroVad> create(const std::string& model_path, float threshold);

  // Speech carries the caller's own frame. Errors: "expected 480 samples,
  // got N" for a frame of another length; "Silero VAD error: " + the
  // runtime's message when the inference fails.
  Result<VadFrame> push_frame(std::span<const float> frame) override;
  Result<bool> is_voice(std::span<const float> frame) override;

  float threshold() const { return threshold_; }

 private:
  SileroVad(brindlow::audio::vad::Vad engine, float threshold);
  brindlow::audio::vad::Vad engine_;
  float threshold_;
};

}  // namespace brindlow::audio::vad
