#pragma once
// Log-mel features of the diarisation model: 128 bands at 100 frames per
// second from 16 kHz mono samples (pre-emphasis, a 512-point power spectrum
// under a 400-sample Hann window, a fixed mel filterbank, natural log).
// Computed here rather than by a model file, unlike the recogniser's.
//
// Thread-safety: pure functions; the FFT planner is serialised inside.

#include <cstddef>
#include <span>
#include <vector>

#include "speech/parakeet/features.h"

namespace brindlow::speech::parakeet::sortformer {

inline constexpr std::size_t MEL_BINS = 128;
inline constexpr std::size_t FFT_BINS = 257;  // 512-point FFT, 0 to 8000 Hz
inline constexpr std::size_t HOP_SAMPLES = 160;

// 128 x 257 weights, band-major.
struct MelFilterbank {
  std::vector<float> weights;
  float at(std::size_t band, std::size_t bin) const { return weights[band * FFT_BINS + bin]; }
};

// Slaney-scale triangles from 0 to 8000 Hz with area normalisation.
MelFilterbank sortformer_mel_filterbank();

// floor(n / 160) + 1 frames of 128 log energies. An empty input gives no
// frames (the diariser never passes one).
features::FeatureMatrix sortformer_features(std::span<const float> samples, const MelFilterbank& filterbank);

}  // namespace brindlow::speech::parakeet::sortformer
