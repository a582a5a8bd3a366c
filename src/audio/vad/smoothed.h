#pragma once
// Smooths a raw detector so a recording keeps whole words: speech starts
// after `onset_frames` consecutive voiced frames and then carries the
// `prefill_frames` frames before it (the first syllable is usually quieter
// than the threshold) that were not already returned as speech, and stays on for `hangover_frames` unvoiced frames
// after the last voiced one (the tail of a word, short pauses).
//
// Frames are 480 samples; with the app's values (20, 20, 1) the lead-in and
// the hangover are 600 ms each.
//
// Ownership: owns the inner detector. Thread-safety: one thread at a time.

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include "audio/vad/detector.h"

namespace brindlow::audio::vad {

class SmoothedVad final : public VoiceActivityDetector {
 public:
  SmoothedVad(std::unique_ptr<VoiceActivityDetector> inner, std::size_t prefill_frames,
              std::size_t hangover_frames, std::size_t onset_frames);

  // Speech carries the caller's frame, except when speech begins: then it is
  // the lead-in plus the frame, oldest first, in a buffer owned here. The
  // frame enters the lead-in before the inner detector is asked; an inner
  // error is returned unchanged and leaves the counters as they were.
  Result<VadFrame> push_frame(std::span<const float> frame) override;

  // Empties the lead-in and leaves speech; the inner detector keeps its state.
  void reset() override;

  bool in_speech() const override { return in_speech_; }

 private:
  std::deque<std::vector<float>> frame_buffer_;
  std::vector<float> speech_buffer_;
  std::unique_ptr<VoiceActivityDetector> inner_;
  std::size_t prefill_frames_;
  std::size_t hangover_frames_;
  std::size_t onset_frames_;
  std::size_t hangover_counter_ = 0;
  std::size_t onset_counter_ = 0;
  // The newest frames of frame_buffer_ that no speech result carried yet.
  std::size_t unreturned_frames_ = 0;
  bool in_speech_ = false;
};

}  // namespace brindlow::audio::vad
