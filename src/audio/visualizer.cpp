#include "audio/visualizer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>

namespace brindlow::audio {
namespace {

constexpr float LOW_HZ = 400.0f;
constexpr float HIGH_HZ = 4000.0f;
// dB range of the meter: -55 dB reads 0, -8 dB would read 1 before the gain.
constexpr float FLOOR_DB = -55.0f;
constexpr float RANGE_DB = 47.0f;
constexpr float SILENT_DB = -80.0f;
constexpr float GAIN = 1.3f;
constexpr float CURVE = 0.7f;
constexpr float NEIGHBOUR_WEIGHT = 0.15f;
constexpr float CENTRE_WEIGHT = 0.7f;

}  // namespace

// One 512-point transform per result, in place, radix 2. A transform library
// would do it no faster at this size, and its planner alone kept some 2 MiB
// of code and tables resident in a program that otherwise never uses it.
struct AudioVisualiser::Fft {
  static_assert(std::has_single_bit(FFT_SIZE));
  std::vector<std::complex<float>> spectrum = std::vector<std::complex<float>>(FFT_SIZE);
  std::vector<std::complex<float>> twiddles;  // e^(-2 pi i k / FFT_SIZE), k < FFT_SIZE / 2
  std::vector<std::uint32_t> reversed;        // each index with its bits reversed

  Fft() : twiddles(FFT_SIZE / 2), reversed(FFT_SIZE) {
    for (std::size_t k = 0; k < FFT_SIZE / 2; ++k) {
      const double angle = -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(FFT_SIZE);
      twiddles[k] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
    }
    const int bits = std::countr_zero(FFT_SIZE);
    for (std::uint32_t i = 0; i < FFT_SIZE; ++i) {
      std::uint32_t r = 0;
      for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
      reversed[i] = r;
    }
  }

  // The forward transform of `spectrum`, unscaled.
  void execute() {
    for (std::uint32_t i = 0; i < FFT_SIZE; ++i) {
      if (i < reversed[i]) std::swap(spectrum[i], spectrum[reversed[i]]);
    }
    for (std::size_t half = 1; half < FFT_SIZE; half *= 2) {
      const std::size_t stride = FFT_SIZE / (2 * half);
      for (std::size_t start = 0; start < FFT_SIZE; start += 2 * half) {
        for (std::size_t k = 0; k < half; ++k) {
          const std::complex<float> odd = twiddles[k * stride] * spectrum[start + k + half];
          spectrum[start + k + half] = spectrum[start + k] - odd;
          spectrum[start + k] += odd;
        }
      }
    }
  }
};

std::vector<std::pair<std::size_t, std::size_t>> AudioVisualiser::bucket_edges(std::uint32_t sample_rate_hz) {
  // Single precision throughout, in this order of operations: the band
  // edges the front end expects come from exactly this arithmetic.
  const float sr = static_cast<float>(sample_rate_hz);
  const float low = std::min(sr / 2.0f, LOW_HZ);
  const float high = std::min(sr / 2.0f, HIGH_HZ);
  const float span = high - low;
  const auto edge = [&](std::size_t k) {
    const float t = static_cast<float>(k) * 0.0625f;
    const float bin = (t * t * span + low) * static_cast<float>(FFT_SIZE) / sr;
    return bin > 0.0f ? static_cast<std::size_t>(bin) : std::size_t{0};
  };
  const std::size_t half = FFT_SIZE / 2;
  std::vector<std::pair<std::size_t, std::size_t>> buckets;
  buckets.reserve(BUCKET_COUNT);
  for (std::size_t i = 0; i < BUCKET_COUNT; ++i) {
    const std::size_t start = edge(i);
    const std::size_t end = std::max(edge(i + 1), start + 1);
    buckets.emplace_back(std::min(start, half), std::min(end, half));
  }
  return buckets;
}

void AudioVisualiser::smooth_bands(std::span<float> levels) {
  // Left to right in place: each band sees its left neighbour already
  // smoothed and its right neighbour still raw.
  for (std::size_t i = 1; i + 1 < levels.size(); ++i) {
    levels[i] = NEIGHBOUR_WEIGHT * levels[i - 1] + CENTRE_WEIGHT * levels[i] + NEIGHBOUR_WEIGHT * levels[i + 1];
  }
}

AudioVisualiser::AudioVisualiser(std::uint32_t sample_rate_hz)
    : fft_(std::make_unique<Fft>()), window_(FFT_SIZE), buckets_(bucket_edges(sample_rate_hz)) {
  // Periodic Hann window, single precision.
  const float two_pi = 2.0f * std::numbers::pi_v<float>;
  for (std::size_t i = 0; i < FFT_SIZE; ++i) {
    window_[i] = 0.5f * (1.0f - std::cos(two_pi * static_cast<float>(i) / static_cast<float>(FFT_SIZE)));
  }
  samples_.reserve(2 * FFT_SIZE);
}

AudioVisualiser::AudioVisualiser(AudioVisualiser&&) noexcept = default;
AudioVisualiser& AudioVisualiser::operator=(AudioVisualiser&&) noexcept = default;
AudioVisualiser::~AudioVisualiser() = default;

void AudioVisualiser::reset() { samples_.clear(); }

std::optional<std::vector<float>> AudioVisualiser::feed(std::span<const float> samples) {
  samples_.insert(samples_.end(), samples.begin(), samples.end());
  if (samples_.size() < FFT_SIZE) return std::nullopt;

  float sum = 0.0f;
  for (std::size_t i = 0; i < FFT_SIZE; ++i) sum += samples_[i];
  // Removing the mean keeps a DC offset of the microphone out of the low bands.
  const float mean = sum / static_cast<float>(FFT_SIZE);
  auto& spectrum = fft_->spectrum;
  for (std::size_t i = 0; i < FFT_SIZE; ++i) spectrum[i] = {(samples_[i] - mean) * window_[i], 0.0f};
  fft_->execute();

  std::vector<float> levels(BUCKET_COUNT, 0.0f);
  for (std::size_t band = 0; band < BUCKET_COUNT; ++band) {
    const auto [start, end] = buckets_[band];
    if (start >= end || end > FFT_SIZE / 2) continue;
    float power = 0.0f;
    for (std::size_t b = start; b < end; ++b) {
      const float magnitude = std::hypot(spectrum[b].real(), spectrum[b].imag());
      power += magnitude * magnitude;
    }
    power /= static_cast<float>(end - start);
    const float db = power > 1e-12f ? 20.0f * std::log10(std::sqrt(power) / static_cast<float>(FFT_SIZE)) : SILENT_DB;
    const float v = std::clamp((db - FLOOR_DB) / RANGE_DB, 0.0f, 1.0f);
    levels[band] = std::clamp(std::pow(GAIN * v, CURVE), 0.0f, 1.0f);
  }
  smooth_bands(levels);
  samples_.clear();
  return levels;
}

}  // namespace brindlow::audio
