#pragma once
// Counters that stop at their largest value instead of wrapping: a count kept
// across months of use must never fall back to zero.

#include <cstdint>
#include <limits>

namespace brindlow {

constexpr std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  return a > std::numeric_limits<std::uint32_t>::max() - b ? std::numeric_limits<std::uint32_t>::max() : a + b;
}

}  // namespace brindlow
