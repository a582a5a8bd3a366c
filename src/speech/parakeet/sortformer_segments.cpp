/*
 * Turns a frames x speakers table of probabilities into timed speaker segments, and smooths such a
 * table with a sliding median. Neither function calls the other or keeps state: a caller that
 * wants smoothing runs median_filter first and gives binarize a view of the result, which has to
 * stay alive during the call.
 */
#include "speech/parakeet/sortformer_segments.h"

#include <algorithm>
#include <cmath>

namespace brindlow::speech::parakeet::sortformer {

std::vector<SpeakerSegment> binarize(const BinarizeParams& params, PredsView preds) {
  std::vector<SpeakerSegment> result;
  const std::size_t speakers = preds.rows == 0 ? 0 : std::min(preds.cols, NUM_SPEAKERS);
  for (std::size_t s = 0; s < speakers; ++s) {
    std::vector<SpeakerSegment> kept;
    bool active = false;
    std::size_t first = 0;
    // end_frame is one past the last active frame, and the length is tested with the paddings
    // included. With the defaults, frames 10 to 12 give start 0.571 and end 1.119, 0.548 s, which
    // is kept; two frames would give 0.468 s and be dropped.
    const auto close = [&](std::size_t end_frame) {
      const float end = static_cast<float>(end_frame) * OUTPUT_FRAME_SECONDS + params.pad_offset;
      const float start = std::max(static_cast<float>(first) * OUTPUT_FRAME_SECONDS - params.pad_onset, 0.0f);
      if (end - start >= params.min_duration_on) kept.push_back({s, start, end});
    };
    for (std::size_t k = 0; k < preds.rows; ++k) {
      const float p = preds.at(k, s);
      // Both comparisons are false for NaN, which leaves the state alone.
      if (p >= params.onset && !active) {
        active = true;
        first = k;
      } else if (p < params.offset && active) {
        close(k);
        active = false;
      }
    }
    if (active) close(preds.rows);

    if (kept.size() >= 2) {
      std::vector<SpeakerSegment> merged{kept.front()};
      for (std::size_t i = 1; i < kept.size(); ++i) {
        // The gap is measured between padded segments, so it can be negative. Short runs are
        // already gone here and cannot bridge a pause.
        if (kept[i].start - merged.back().end < params.min_duration_off) {
          merged.back().end = kept[i].end;
        } else {
          merged.push_back(kept[i]);
        }
      }
      kept = std::move(merged);
    }
    result.insert(result.end(), kept.begin(), kept.end());
  }
  std::stable_sort(result.begin(), result.end(),
                   [](const SpeakerSegment& a, const SpeakerSegment& b) { return a.start < b.start; });
  return result;
}

std::vector<float> median_filter(const std::vector<float>& preds, std::size_t rows, std::size_t window) {
  if (window <= 1) return preds;
  // An even window acts like the next odd one: 4 and 5 both give two rows on each side.
  const std::size_t half = window / 2;
  std::vector<float> smoothed = preds;
  std::vector<float> values;
  values.reserve(2 * half + 1);
  // A plain < with NaN is no ordering at all; NaN goes last so a window
  // with one still has a median.
  const auto below = [](float a, float b) { return std::isnan(b) ? !std::isnan(a) : a < b; };
  for (std::size_t s = 0; s < NUM_SPEAKERS; ++s) {
    for (std::size_t t = 0; t < rows; ++t) {
      const std::size_t lo = t >= half ? t - half : 0;
      const std::size_t hi = std::min(t + half + 1, rows);
      values.clear();
      for (std::size_t r = lo; r < hi; ++r) values.push_back(preds[r * NUM_SPEAKERS + s]);
      const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
      std::nth_element(values.begin(), middle, values.end(), below);
      smoothed[t * NUM_SPEAKERS + s] = *middle;
    }
  }
  return smoothed;
}

}  // namespace brindlow::speech::parakeet::sortformer
