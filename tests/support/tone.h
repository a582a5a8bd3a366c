#pragma once
// A pure tone, the input of the audio tests whose expected output is known
// in closed form.

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace brindlow::testing {

inline std::vector<float> sine_wave(double hz, double rate, std::size_t n, double amplitude = 0.5) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i)
    v[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
  return v;
}

}  // namespace brindlow::testing
