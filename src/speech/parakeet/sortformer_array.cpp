/*
 * Copies frame ranges out of Array3 values and joins two of them along the frame axis, returning
 * new arrays and leaving the operands unchanged.
 */
#include "speech/parakeet/sortformer_array.h"

#include <algorithm>
#include <cassert>

namespace brindlow::speech::parakeet::sortformer {

Array3 slice_frames(const Array3& a, std::size_t first, std::size_t count) {
  assert(a.d0 == 1 && first + count <= a.d1);
  Array3 out{1, count, a.d2, {}};
  out.data.assign(a.data.begin() + static_cast<std::ptrdiff_t>(first * a.d2),
                  a.data.begin() + static_cast<std::ptrdiff_t>((first + count) * a.d2));
  return out;
}

Array3 concat_axis1(const Array3& a, const Array3& b) {
  // Returns before the shape assert, so an operand without frames may have a different width or
  // batch count.
  if (a.d1 == 0) return b;
  if (b.d1 == 0) return a;
  assert(a.d0 == b.d0 && a.d2 == b.d2);
  Array3 out{a.d0, a.d1 + b.d1, a.d2, {}};
  out.data.reserve(out.d0 * out.d1 * out.d2);
  const std::size_t a_block = a.d1 * a.d2;
  const std::size_t b_block = b.d1 * b.d2;
  // Row-major data keeps each batch contiguous, so the frames of a and b must alternate batch by
  // batch; appending all of b after all of a would be right for one batch only.
  for (std::size_t batch = 0; batch < a.d0; ++batch) {
    out.data.insert(out.data.end(), a.data.begin() + static_cast<std::ptrdiff_t>(batch * a_block),
                    a.data.begin() + static_cast<std::ptrdiff_t>((batch + 1) * a_block));
    out.data.insert(out.data.end(), b.data.begin() + static_cast<std::ptrdiff_t>(batch * b_block),
                    b.data.begin() + static_cast<std::ptrdiff_t>((batch + 1) * b_block));
  }
  return out;
}

}  // namespace brindlow::speech::parakeet::sortformer
