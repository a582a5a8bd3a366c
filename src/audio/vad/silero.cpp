/*
 * Compares the model's probability for one frame with a fixed threshold. push_frame goes through
 * is_voice, so calling both for the same frame would run the model on it twice.
 */
#include "audio/vad/silero.h"

namespace brindlow::audio::vad {

SileroVad::SileroVad(brindlow::audio::vad::Vad engine, float threshold)
    : engine_(std::move(engine)), threshold_(threshold) {}

Result<SileroVad> SileroVad::create(const std::string& model_path, float threshold) {
  auto engine = brindlow::audio::vad::Vad::create(model_path, 16000);
  if (engine.is_err()) return err("Failed to create VAD: " + engine.error());
  return SileroVad(std::move(engine).value(), threshold);
}

Result<bool> SileroVad::is_voice(std::span<const float> frame) {
  // Checked before the engine runs, so a frame of the wrong length never reaches the model.
  if (frame.size() != FRAME_SAMPLES)
    return err("expected " + std::to_string(FRAME_SAMPLES) + " samples, got " + std::to_string(frame.size()));
  auto probability = engine_.compute(frame);
  if (probability.is_err()) return err("Silero VAD error: " + probability.error());
  // Written as a strict comparison so that a NaN probability is noise.
  return *probability > threshold_;
}

Result<VadFrame> SileroVad::push_frame(std::span<const float> frame) {
  auto voiced = is_voice(frame);
  if (voiced.is_err()) return std::move(voiced).take_error();
  // The speech span points into the caller's memory and is valid only while that lasts.
  return *voiced ? VadFrame::speech(frame) : VadFrame::noise();
}

}  // namespace brindlow::audio::vad
