#pragma once
// SharedRecording: the samples of the running recording in fixed blocks that
// never move once written, so a reader can hold a view of everything recorded
// so far without copying it. The chunk sampler looks at the whole recording
// five times a second; a copy per look would grow with the recording, a view
// costs one pointer per block.
//
// Ownership: the recorder's worker owns the writer and appends to it; each
// RecordingView keeps the blocks it covers alive on its own, so a view stays
// valid after the recording ended or was trimmed.
// Thread-safety: append/trim_to_limit/clear come from one thread (the
// worker); view() may be called from any thread. A view reads only samples
// that were complete when it was taken; later appends write past its end.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace brindlow::audio {

inline constexpr std::size_t SHARED_RECORDING_BLOCK_SAMPLES = 32'768;  // about 2 s at 16 kHz

// An immutable look at the first `size()` samples of a recording, oldest first.
class RecordingView {
 public:
  RecordingView() = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Calls `visit` with the contiguous pieces of samples [begin, end), in
  // order; the range is clamped to the view.
  void for_each_span(std::size_t begin, std::size_t end,
                     const std::function<void(std::span<const float>)>& visit) const;
  // A copy of samples [begin, end), clamped to the view.
  std::vector<float> copy_range(std::size_t begin, std::size_t end) const;
  std::vector<float> to_vector() const { return copy_range(0, size_); }

 private:
  friend class SharedRecording;
  using Block = std::vector<float>;
  std::vector<std::shared_ptr<const Block>> blocks_;
  std::size_t first_offset_ = 0;  // index of sample 0 within blocks_[0]
  std::size_t size_ = 0;
};

class SharedRecording {
 public:
  void append(std::span<const float> samples);
  // Drops the oldest samples so at most `limit` remain, as the recorder's
  // own buffer does past its length limit.
  void trim_to_limit(std::size_t limit);
  void clear();
  std::size_t size() const;
  RecordingView view() const;

 private:
  using Block = std::vector<float>;
  mutable std::mutex mutex_;
  std::deque<std::shared_ptr<Block>> blocks_;
  std::size_t first_offset_ = 0;
  std::size_t size_ = 0;
};

}  // namespace brindlow::audio
