#include "audio/resampler.h"

#include <algorithm>

#include <soxr.h>

namespace brindlow::audio {

struct FrameResampler::Converter {
  soxr_t handle = nullptr;
  // Sized for one block's usual output; a larger burst is drained in several
  // rounds, so an extreme rate costs rounds, not memory.
  std::vector<float> out;

  ~Converter() {
    if (handle) soxr_delete(handle);
  }
};

FrameResampler::FrameResampler(std::unique_ptr<Converter> converter) : resampler_(std::move(converter)) {
  in_buf_.reserve(CHUNK_IN);
  pending_.reserve(FRAME_SAMPLES);
}
FrameResampler::FrameResampler(FrameResampler&&) noexcept = default;
FrameResampler& FrameResampler::operator=(FrameResampler&&) noexcept = default;
FrameResampler::~FrameResampler() = default;

Result<FrameResampler> FrameResampler::create(std::uint32_t input_rate_hz) {
  if (input_rate_hz == OUTPUT_RATE_HZ) return FrameResampler(nullptr);
  if (input_rate_hz == 0) return err("Failed to create resampler");
  auto converter = std::make_unique<Converter>();
  soxr_error_t error = nullptr;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  // One thread: the converter runs on the recorder's worker, inline.
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  converter->handle = soxr_create(static_cast<double>(input_rate_hz), static_cast<double>(OUTPUT_RATE_HZ), 1,
                                  &error, &io, &quality, &runtime);
  if (error || !converter->handle) return err("Failed to create resampler");
  const double per_block = static_cast<double>(CHUNK_IN) * OUTPUT_RATE_HZ / input_rate_hz;
  converter->out.resize(std::clamp<std::size_t>(static_cast<std::size_t>(per_block) + 64, 256, 16384));
  return FrameResampler(std::move(converter));
}

void FrameResampler::emit_frames(std::span<const float> samples, const FrameAction& on_frame) {
  while (!samples.empty()) {
    const std::size_t take = std::min(samples.size(), FRAME_SAMPLES - pending_.size());
    pending_.insert(pending_.end(), samples.begin(), samples.begin() + take);
    samples = samples.subspan(take);
    if (pending_.size() == FRAME_SAMPLES) {
      on_frame(pending_);
      pending_.clear();
    }
  }
}

void FrameResampler::convert_block(const FrameAction& on_frame) {
  drain_converter(in_buf_, on_frame);
  in_buf_.clear();
}

void FrameResampler::drain_converter(std::span<const float> input, const FrameAction& on_frame) {
  Converter& c = *resampler_;
  // The converter may take the block in parts and hold output back when the
  // output buffer is full; keep calling until it has taken everything and
  // has nothing more to give.
  for (;;) {
    std::size_t used = 0;
    std::size_t produced = 0;
    soxr_error_t error =
        soxr_process(c.handle, input.data(), input.size(), &used, c.out.data(), c.out.size(), &produced);
    if (error) return;  // the rest of this block is lost; the next one starts afresh
    input = input.subspan(used);
    emit_frames(std::span<const float>(c.out.data(), produced), on_frame);
    if (input.empty() && produced < c.out.size()) return;
    if (used == 0 && produced == 0) return;
  }
}

void FrameResampler::push(std::span<const float> samples, const FrameAction& on_frame) {
  if (!resampler_) {
    emit_frames(samples, on_frame);
    return;
  }
  if (!samples.empty()) fed_since_finish_ = true;
  while (!samples.empty()) {
    const std::size_t take = std::min(samples.size(), CHUNK_IN - in_buf_.size());
    in_buf_.insert(in_buf_.end(), samples.begin(), samples.begin() + take);
    samples = samples.subspan(take);
    if (in_buf_.size() == CHUNK_IN) convert_block(on_frame);
  }
}

void FrameResampler::flush_converter(const FrameAction& on_frame) {
  Converter& c = *resampler_;
  // No input marks the end of the signal: the converter hands out what its
  // filter still holds. Without this the newest milliseconds would wait for
  // the next push and open the next recording instead of closing this one.
  for (;;) {
    std::size_t produced = 0;
    if (soxr_process(c.handle, nullptr, 0, nullptr, c.out.data(), c.out.size(), &produced) || produced == 0) break;
    emit_frames(std::span<const float>(c.out.data(), produced), on_frame);
  }
  // Ready for a new signal with the same settings; the next push starts
  // from silence and owes nothing to the one that ended.
  soxr_clear(c.handle);
}

void FrameResampler::finish(const FrameAction& on_frame, LastFrame last) {
  if (resampler_ && !in_buf_.empty()) {
    in_buf_.resize(CHUNK_IN, 0.0f);
    convert_block(on_frame);
  }
  if (resampler_ && fed_since_finish_) flush_converter(on_frame);
  fed_since_finish_ = false;
  if (!pending_.empty()) {
    if (last == LastFrame::PadWithZeros) pending_.resize(FRAME_SAMPLES, 0.0f);
    on_frame(pending_);
    pending_.clear();
  }
}

}  // namespace brindlow::audio
