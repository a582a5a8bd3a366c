#include "speech/parakeet/sortformer_features.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>

#include <Eigen/Core>
#include <fftw3.h>

namespace brindlow::speech::parakeet::sortformer {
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
  if (n > 1) {
    const auto rest = static_cast<Eigen::Index>(n - 1);
    const Eigen::Map<const Eigen::ArrayXf> x(samples.data(), static_cast<Eigen::Index>(n));
    Eigen::Map<Eigen::ArrayXf>(padded.data() + EDGE_PADDING + 1, rest) = x.tail(rest) + (-PREEMPHASIS) * x.head(rest);
  }

  // The periodic Hann window, centred in the 512-sample frame between 56
  // zeros on each side.
  Eigen::ArrayXf hann(WINDOW_SAMPLES);
  for (std::size_t i = 0; i < WINDOW_SAMPLES; ++i) {
    const float phase = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(WINDOW_SAMPLES);
    hann[static_cast<Eigen::Index>(i)] = 0.5f - 0.5f * std::cos(phase);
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
  // Band-major block: each band's product writes one contiguous column.
  Eigen::MatrixXf bands(FRAME_BLOCK, MEL_BINS);
  float* in = plan.input.get();
  std::fill_n(in, FFT_SIZE, 0.0f);
  const fftwf_complex* spectrum = plan.output.get();
  for (std::size_t first = 0; first < frames; first += FRAME_BLOCK) {
    const std::size_t count = std::min(FRAME_BLOCK, frames - first);
    for (std::size_t r = 0; r < count; ++r) {
      // Frame t starts at padded sample 160 t, so its 512 samples always
      // lie inside the padded signal (n + 512 long). Outside the 400 Hann
      // samples the transform input stays zero.
      const float* src = padded.data() + (first + r) * HOP_SAMPLES + WINDOW_OFFSET;
      Eigen::Map<Eigen::ArrayXf>(in + WINDOW_OFFSET, WINDOW_SAMPLES) =
          Eigen::Map<const Eigen::ArrayXf>(src, WINDOW_SAMPLES) * hann;
      fftwf_execute(plan.plan);
      // The squared magnitude directly: hypot's overflow guard cannot
      // matter for spectra of audio samples.
      const float* interleaved = spectrum[0];
      const Eigen::Map<const Eigen::ArrayXf, 0, Eigen::InnerStride<2>> re(interleaved, FFT_BINS);
      const Eigen::Map<const Eigen::ArrayXf, 0, Eigen::InnerStride<2>> im(interleaved + 1, FFT_BINS);
      power.row(static_cast<Eigen::Index>(r)) = (re.square() + im.square()).matrix().transpose();
    }
    const auto rows = static_cast<Eigen::Index>(count);
    for (std::size_t j = 0; j < MEL_BINS; ++j) {
      const auto band = static_cast<Eigen::Index>(j);
      const Span span = spans[j];
      if (span.size == 0) {
        bands.col(band).head(rows).setZero();
        continue;
      }
      bands.col(band).head(rows).noalias() =
          power.block(0, span.first, rows, span.size) * bank.row(band).segment(span.first, span.size).transpose();
    }
    Eigen::Map<RowMajor> mel(out.data.data() + first * MEL_BINS, rows, MEL_BINS);
    mel = bands.topRows(rows);
    mel = (mel.array() + LOG_GUARD).log().matrix();
  }
  return out;
}

}  // namespace brindlow::speech::parakeet::sortformer
