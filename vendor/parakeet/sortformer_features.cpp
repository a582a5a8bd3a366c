#include "parakeet/sortformer_features.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>

#include <Eigen/Core>
#include <fftw3.h>

namespace brindlow::parakeet::sortformer {
namespace {

constexpr std::size_t FFT_SIZE = 512;
constexpr std::size_t WINDOW_SAMPLES = 400;
constexpr std::size_t WINDOW_OFFSET = (FFT_SIZE - WINDOW_SAMPLES) / 2;  // 56
constexpr std::size_t EDGE_PADDING = FFT_SIZE / 2;
constexpr float PREEMPHASIS = 0.97f;
constexpr float LOG_GUARD = 5.9604645e-8f;  // 2^-24
// Frames whose spectra are held at once: bounds the memory of a long
// recording while keeping the filterbank product a matrix product.
constexpr std::size_t FRAME_BLOCK = 256;

// FFTW's planner is not thread-safe, and other parts of the process plan
// their own transforms on other threads under locks of their own. FFTW's
// planner lock, once switched on, covers every planner call in the process,
// theirs included.
void make_planner_thread_safe() {
  static std::once_flag once;
  std::call_once(once, [] { fftwf_make_planner_thread_safe(); });
}

struct FftwFree {
  void operator()(float* p) const { fftwf_free(p); }
  void operator()(fftwf_complex* p) const { fftwf_free(p); }
};

struct Plan {
  std::unique_ptr<float, FftwFree> input{fftwf_alloc_real(FFT_SIZE)};
  std::unique_ptr<fftwf_complex, FftwFree> output{fftwf_alloc_complex(FFT_BINS)};
  fftwf_plan plan = nullptr;

  Plan() {
    make_planner_thread_safe();
    // ESTIMATE: no trial transforms at planning time; one plan serves a
    // whole recording.
    plan = fftwf_plan_dft_r2c_1d(static_cast<int>(FFT_SIZE), input.get(), output.get(), FFTW_ESTIMATE);
  }
  ~Plan() {
    if (plan) fftwf_destroy_plan(plan);
  }
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;
};

double slaney_mel_to_hz(double mel) {
  if (mel >= 15.0) return 1000.0 * std::exp(0.06875177742094912 * (mel - 15.0));
  return mel * 200.0 / 3.0;
}

}  // namespace

MelFilterbank sortformer_mel_filterbank() {
  constexpr std::size_t POINTS = MEL_BINS + 2;
  double bin_hz[FFT_BINS];
  for (std::size_t k = 0; k < FFT_BINS - 1; ++k) bin_hz[k] = static_cast<double>(k) * 16000.0 / 512.0;
  bin_hz[FFT_BINS - 1] = 8000.0;
  double hz[POINTS];
  for (std::size_t i = 0; i < POINTS; ++i) hz[i] = slaney_mel_to_hz(static_cast<double>(i) * 45.245640471924965 / 129.0);
  double step[POINTS - 1];
  for (std::size_t i = 0; i + 1 < POINTS; ++i) step[i] = hz[i + 1] - hz[i];

  MelFilterbank bank;
  bank.weights.assign(MEL_BINS * FFT_BINS, 0.0f);
  for (std::size_t j = 0; j < MEL_BINS; ++j) {
    const float norm = static_cast<float>(2.0 / (hz[j + 2] - hz[j]));
    for (std::size_t k = 0; k < FFT_BINS; ++k) {
      const double lower = (bin_hz[k] - hz[j]) / step[j];
      const double upper = (hz[j + 2] - bin_hz[k]) / step[j + 1];
      const auto weight = static_cast<float>(std::max(0.0, std::min(lower, upper)));
      bank.weights[j * FFT_BINS + k] = weight * norm;
    }
  }
  return bank;
}

features::FeatureMatrix sortformer_features(std::span<const float> samples, const MelFilterbank& filterbank) {
  features::FeatureMatrix out;
  out.feature_size = MEL_BINS;
  if (samples.empty()) return out;
  const std::size_t n = samples.size();
  const std::size_t frames = n / HOP_SAMPLES + 1;

  std::vector<float> padded(n + 2 * EDGE_PADDING, 0.0f);
  padded[EDGE_PADDING] = samples[0];
  for (std::size_t i = 1; i < n; ++i) padded[EDGE_PADDING + i] = samples[i] + (-PREEMPHASIS * samples[i - 1]);

  float window[FFT_SIZE] = {};
  for (std::size_t i = 0; i < WINDOW_SAMPLES; ++i) {
    const float phase = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(WINDOW_SAMPLES);
    window[WINDOW_OFFSET + i] = 0.5f - 0.5f * std::cos(phase);
  }

  using RowMajor = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
  const Eigen::Map<const RowMajor> bank(filterbank.weights.data(), MEL_BINS, FFT_BINS);
  // Each triangle covers a few bins only: the product over its non-zero
  // span is the dense product (the other terms are exact zeros) at a
  // fiftieth of the work.
  struct Span {
    Eigen::Index first = 0;
    Eigen::Index size = 0;
  };
  std::vector<Span> spans(MEL_BINS);
  for (std::size_t j = 0; j < MEL_BINS; ++j) {
    Eigen::Index first = FFT_BINS, last = -1;
    for (std::size_t k = 0; k < FFT_BINS; ++k) {
      if (filterbank.at(j, k) != 0.0f) {
        first = std::min<Eigen::Index>(first, static_cast<Eigen::Index>(k));
        last = static_cast<Eigen::Index>(k);
      }
    }
    if (last >= first) spans[j] = {first, last - first + 1};
  }
  out.frames = frames;
  out.data.resize(frames * MEL_BINS);
  Plan plan;
  RowMajor power(FRAME_BLOCK, FFT_BINS);
  float* in = plan.input.get();
  const fftwf_complex* spectrum = plan.output.get();
  for (std::size_t first = 0; first < frames; first += FRAME_BLOCK) {
    const std::size_t count = std::min(FRAME_BLOCK, frames - first);
    for (std::size_t r = 0; r < count; ++r) {
      // Frame t starts at padded sample 160 t, so its 512 samples always
      // lie inside the padded signal (n + 512 long).
      const float* src = padded.data() + (first + r) * HOP_SAMPLES;
      for (std::size_t i = 0; i < FFT_SIZE; ++i) in[i] = src[i] * window[i];
      fftwf_execute(plan.plan);
      // The squared magnitude directly: hypot's overflow guard cannot matter
      // for audio spectra, and it cost more than the transform itself.
      for (std::size_t k = 0; k < FFT_BINS; ++k) {
        const float re = spectrum[k][0], im = spectrum[k][1];
        power(static_cast<Eigen::Index>(r), static_cast<Eigen::Index>(k)) = re * re + im * im;
      }
    }
    Eigen::Map<RowMajor> mel(out.data.data() + first * MEL_BINS, static_cast<Eigen::Index>(count), MEL_BINS);
    for (std::size_t j = 0; j < MEL_BINS; ++j) {
      const auto band = static_cast<Eigen::Index>(j);
      const Span span = spans[j];
      if (span.size == 0) {
        mel.col(band).setZero();
        continue;
      }
      mel.col(band).noalias() = power.block(0, span.first, static_cast<Eigen::Index>(count), span.size) *
                                bank.row(band).segment(span.first, span.size).transpose();
    }
    mel = (mel.array() + LOG_GUARD).log().matrix();
  }
  return out;
}

}  // namespace brindlow::parakeet::sortformer
