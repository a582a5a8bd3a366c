#pragma once
// The voice-activity interface the recorder drives: one call per 30 ms frame
// (480 mono float samples at 16 kHz), answering which samples to keep.
//
// Thread-safety: a detector is used by one thread at a time; the recorder
// shares it behind a mutex locked around each call.

#include <span>

#include "common/result.h"

namespace brindlow::audio::vad {

inline constexpr std::size_t FRAME_SAMPLES = 480;

// What a frame turned out to be. For speech, `samples` is the part of the
// signal to keep: the caller's own frame or a longer span owned by the
// detector (the lead-in before speech began plus the frame). The span stays
// valid until the next call on the same detector; copy what you keep.
struct VadFrame {
  enum class Kind { Speech, Noise };
  Kind kind = Kind::Noise;
  std::span<const float> samples;

  static VadFrame speech(std::span<const float> kept) { return {Kind::Speech, kept}; }
  static VadFrame noise() { return {Kind::Noise, {}}; }
  bool is_speech() const { return kind == Kind::Speech; }
};

class VoiceActivityDetector {
 public:
  virtual ~VoiceActivityDetector() = default;

  // Classifies one frame. Errors carry the text the recorder reports as a
  // detector failure; the frame is then not recorded.
  virtual Result<VadFrame> push_frame(std::span<const float> frame) = 0;

  // Whether the frame is speech. Advances the detector exactly as push_frame
  // does (the default is push_frame itself).
  virtual Result<bool> is_voice(std::span<const float> frame) {
    auto result = push_frame(frame);
    if (result.is_err()) return std::move(result).take_error();
    return result->is_speech();
  }

  // Returns to the state of a fresh recording. The default keeps everything.
  virtual void reset() {}

  // Whether the frames it is given now are kept as speech whatever they
  // hold (a smoothing's hangover after a word); false by default.
  virtual bool in_speech() const { return false; }
};

}  // namespace brindlow::audio::vad
