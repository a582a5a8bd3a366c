#pragma once
// Dense f32 arrays of the diariser's streaming state: three dimensions,
// row-major, the middle one counting frames (batch 1 x frames x width).
//
// Thread-safety: plain values.

#include <cstddef>
#include <vector>

namespace brindlow::speech::parakeet::sortformer {

struct Array3 {
  std::size_t d0 = 1;
  std::size_t d1 = 0;  // frames
  std::size_t d2 = 0;  // width of one frame
  std::vector<float> data;

  static Array3 zeros(std::size_t d0, std::size_t d1, std::size_t d2) {
    return Array3{d0, d1, d2, std::vector<float>(d0 * d1 * d2, 0.0f)};
  }
  std::size_t frames() const { return d1; }
  // Frame t of batch 0.
  float* frame(std::size_t t) { return data.data() + t * d2; }
  const float* frame(std::size_t t) const { return data.data() + t * d2; }
  bool operator==(const Array3&) const = default;
};

// Frames first .. first + count - 1 of batch 0, as a 1 x count x width array.
Array3 slice_frames(const Array3& a, std::size_t first, std::size_t count);

// a's frames followed by b's. An operand without frames gives a copy of the
// other; otherwise the batch and width of a and b agree (callers keep that).
Array3 concat_axis1(const Array3& a, const Array3& b);

}  // namespace brindlow::speech::parakeet::sortformer
