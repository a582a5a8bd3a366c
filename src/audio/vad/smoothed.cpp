#include "audio/vad/smoothed.h"

namespace brindlow::audio::vad {

SmoothedVad::SmoothedVad(std::unique_ptr<VoiceActivityDetector> inner, std::size_t prefill_frames,
                         std::size_t hangover_frames, std::size_t onset_frames)
    : inner_(std::move(inner)),
      prefill_frames_(prefill_frames),
      hangover_frames_(hangover_frames),
      onset_frames_(onset_frames) {}

Result<VadFrame> SmoothedVad::push_frame(std::span<const float> frame) {
  // The oldest frame's storage is reused for the newest, so a full lead-in
  // costs one copy per frame and no allocation.
  std::vector<float> slot;
  if (frame_buffer_.size() >= prefill_frames_ + 1) {
    slot = std::move(frame_buffer_.front());
    frame_buffer_.pop_front();
  }
  slot.assign(frame.begin(), frame.end());
  frame_buffer_.push_back(std::move(slot));
  while (frame_buffer_.size() > prefill_frames_ + 1) frame_buffer_.pop_front();
  if (unreturned_frames_ < frame_buffer_.size()) ++unreturned_frames_;

  auto voiced = inner_->is_voice(frame);
  if (voiced.is_err()) return std::move(voiced).take_error();

  if (in_speech_) {
    if (*voiced) {
      hangover_counter_ = hangover_frames_;
      unreturned_frames_ = 0;
      return VadFrame::speech(frame);
    }
    if (hangover_counter_ > 0) {
      --hangover_counter_;
      unreturned_frames_ = 0;
      return VadFrame::speech(frame);
    }
    in_speech_ = false;
    return VadFrame::noise();
  }

  if (!*voiced) {
    onset_counter_ = 0;
    return VadFrame::noise();
  }
  ++onset_counter_;
  if (onset_counter_ < onset_frames_) return VadFrame::noise();
  in_speech_ = true;
  hangover_counter_ = hangover_frames_;
  onset_counter_ = 0;
  speech_buffer_.clear();
  // Only the frames not yet handed out: after a short pause the lead-in
  // still holds hangover frames the caller already has, and a recording
  // must never hold a moment twice.
  for (auto kept = frame_buffer_.end() - static_cast<std::ptrdiff_t>(unreturned_frames_); kept != frame_buffer_.end();
       ++kept) {
    speech_buffer_.insert(speech_buffer_.end(), kept->begin(), kept->end());
  }
  unreturned_frames_ = 0;
  return VadFrame::speech(speech_buffer_);
}

void SmoothedVad::reset() {
  frame_buffer_.clear();
  speech_buffer_.clear();
  hangover_counter_ = 0;
  onset_counter_ = 0;
  unreturned_frames_ = 0;
  in_speech_ = false;
}

}  // namespace brindlow::audio::vad
