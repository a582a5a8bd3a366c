#pragma once
// Turns capture chunks of any length at the device's rate into 16 kHz frames
// of exactly 480 mono float samples (30 ms), the unit the voice-activity
// detector and the recording work in.
//
// At 16 kHz it only cuts frames. At any other rate it converts first, always
// in input blocks of exactly 1,024 samples; a block yields a varying number
// of output samples (1,024 x 16,000 / rate on average), so frames come out
// in bursts, and the converter's delay holds back the newest few
// milliseconds (about 20 at 48 kHz, 65 at 8 kHz) until more input pushes
// them out or finish() ends the signal.
//
// Ownership: owns its converter. Thread-safety: none; the recorder's worker
// alone drives it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "common/result.h"

namespace brindlow::audio {

class FrameResampler {
 public:
  static constexpr std::uint32_t OUTPUT_RATE_HZ = 16000;
  static constexpr std::size_t CHUNK_IN = 1024;
  static constexpr std::size_t FRAME_SAMPLES = 480;

  // Called once per completed frame with exactly FRAME_SAMPLES samples (the
  // last frame of finish(LastFrame::Short) may be shorter); the view is
  // valid only during the call.
  using FrameAction = std::function<void(std::span<const float>)>;

  // How finish() ends the partial frame: the recorder works in whole frames,
  // a file decoder wants the signal without samples it never had.
  enum class LastFrame { PadWithZeros, Short };

  // Error "Failed to create resampler" when no converter can be made for the
  // rate (0, for one).
  static Result<FrameResampler> create(std::uint32_t input_rate_hz);

  FrameResampler(FrameResampler&&) noexcept;
  FrameResampler& operator=(FrameResampler&&) noexcept;
  ~FrameResampler();

  // Feeds `samples` (mono, at the input rate) and emits every frame they
  // complete, in order. A block the converter rejects is dropped silently
  // and framing continues with the next one.
  void push(std::span<const float> samples, const FrameAction& on_frame);

  // Ends the signal: completes the partial input block with zeros and
  // converts it, drains what the converter's delay still holds, then
  // completes the partial frame with zeros (LastFrame::Short hands it out as
  // it is); every sample pushed so far has then been emitted. Afterwards
  // both buffers and the converter are empty and the next push starts a new
  // signal and a new frame.
  void finish(const FrameAction& on_frame, LastFrame last = LastFrame::PadWithZeros);

  // Samples waiting for a full input block (always 0 at 16 kHz) and for a
  // full frame.
  std::size_t buffered_input() const { return in_buf_.size(); }
  std::size_t pending_output() const { return pending_.size(); }

 private:
  struct Converter;
  explicit FrameResampler(std::unique_ptr<Converter> converter);
  void emit_frames(std::span<const float> samples, const FrameAction& on_frame);
  void convert_block(const FrameAction& on_frame);
  void drain_converter(std::span<const float> input, const FrameAction& on_frame);
  void flush_converter(const FrameAction& on_frame);

  std::unique_ptr<Converter> resampler_;  // absent at 16 kHz
  std::vector<float> in_buf_;
  std::vector<float> pending_;
  bool fed_since_finish_ = false;  // the converter holds part of a signal
};

}  // namespace brindlow::audio
