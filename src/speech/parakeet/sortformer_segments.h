#pragma once
// Speaker probabilities of a whole recording turned into speech segments:
// median smoothing over frames, then per speaker a hysteresis threshold,
// paddings, a minimum length and the closing of short pauses.
//
// Thread-safety: pure functions.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brindlow::speech::parakeet::sortformer {

inline constexpr std::size_t NUM_SPEAKERS = 4;
inline constexpr float OUTPUT_FRAME_SECONDS = 0.08f;

struct SpeakerSegment {
  std::uint64_t speaker = 0;  // 0 to 3
  float start = 0;            // seconds, never negative
  float end = 0;              // seconds
  bool operator==(const SpeakerSegment&) const = default;
};

// Thresholds on probabilities; paddings and durations in seconds.
struct BinarizeParams {
  float onset = 0.641f;
  float offset = 0.561f;
  float pad_onset = 0.229f;
  float pad_offset = 0.079f;
  float min_duration_on = 0.511f;
  float min_duration_off = 0.296f;
};

// A read-only frames x speakers view with element strides; columns past the
// fourth are never read.
struct PredsView {
  const float* data = nullptr;
  std::size_t rows = 0;
  std::size_t cols = 0;
  std::ptrdiff_t row_stride = 0;
  std::ptrdiff_t col_stride = 1;

  static PredsView row_major(const float* data, std::size_t rows, std::size_t cols) {
    return {data, rows, cols, static_cast<std::ptrdiff_t>(cols), 1};
  }
  float at(std::size_t row, std::size_t col) const {
    return data[static_cast<std::ptrdiff_t>(row) * row_stride + static_cast<std::ptrdiff_t>(col) * col_stride];
  }
};

// Segments of all speakers ordered by start (stable: speaker order, then
// time order, on equal starts). A NaN probability neither starts nor ends a
// segment. A view narrower than four columns yields only its own speakers.
std::vector<SpeakerSegment> binarize(const BinarizeParams& params, PredsView preds);

// Each value of a rows x 4 row-major array replaced by the median of the
// window of `window` rows around it (cut at the edges, upper median on an
// even count), read from the unsmoothed values. A window of 0 or 1 returns
// the input. NaN values sort above every number.
std::vector<float> median_filter(const std::vector<float>& preds, std::size_t rows, std::size_t window);

}  // namespace brindlow::speech::parakeet::sortformer
