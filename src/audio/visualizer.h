#pragma once
// The level meter's analysis: 16 loudness values in [0, 1], one per band
// between 400 Hz and 4 kHz (or up to half the sample rate when that is
// lower), from one 512-sample window of the captured signal.
//
// Bands are spaced by the square of their number, narrow at the low end and
// wide at the high end. Each result consumes everything fed since the last
// one: samples beyond the first 512 of a window are dropped, so the meter
// never falls behind the capture.
//
// Ownership: owns its FFT plan and buffers. Thread-safety: none; the
// recorder's worker alone uses it. Creation may run on any thread (the FFT
// planner is serialised inside).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace brindlow::audio {

class AudioVisualiser {
 public:
  static constexpr std::size_t FFT_SIZE = 512;
  static constexpr std::size_t BUCKET_COUNT = 16;

  explicit AudioVisualiser(std::uint32_t sample_rate_hz);
  AudioVisualiser(AudioVisualiser&&) noexcept;
  AudioVisualiser& operator=(AudioVisualiser&&) noexcept;
  ~AudioVisualiser();

  // Adds mono float samples at the sample rate given at creation. Returns
  // the 16 levels once 512 samples are waiting, else nothing.
  std::optional<std::vector<float>> feed(std::span<const float> samples);

  // Drops the waiting samples: the next result needs 512 new ones.
  void reset();

  std::size_t waiting_samples() const { return samples_.size(); }

  // FFT bins of each band as [start, end), fixed by the sample rate.
  const std::vector<std::pair<std::size_t, std::size_t>>& buckets() const { return buckets_; }

  // Computes the band edges for a sample rate (exposed for tests and for
  // anyone drawing labelled bands).
  static std::vector<std::pair<std::size_t, std::size_t>> bucket_edges(std::uint32_t sample_rate_hz);

  // The cross-band smoothing applied to raw levels, in place; bands 0 and 15
  // are left as they are.
  static void smooth_bands(std::span<float> levels);

 private:
  struct Fft;
  std::unique_ptr<Fft> fft_;
  std::vector<float> window_;
  std::vector<std::pair<std::size_t, std::size_t>> buckets_;
  std::vector<float> samples_;
};

}  // namespace brindlow::audio
