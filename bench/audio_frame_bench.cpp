// bench-libs: brindlow_audio
// The recorder worker's whole cost for 30 ms of capture: resample to 16 kHz,
// run the smoothed detector on each completed frame and feed the level
// meter. Target: under 0.5 ms per 30 ms (below 2% of real time), so one
// worker thread keeps up with any device rate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "audio/resampler.h"
#include "audio/visualizer.h"
#include "audio/vad/silero.h"
#include "audio/vad/smoothed.h"
#include "speech/parakeet/ort_runtime.h"
#include "support/build_paths.h"

namespace {

using namespace brindlow;

const std::string MODEL = std::string(BRINDLOW_RESOURCE_DIR) + "/models/silero_vad_v4.onnx";

// Three steady tones under an envelope that swings between 0 and 1 one and a half times a second,
// so the signal keeps passing from loud to silent. The amplitudes add up to 0.5 at most, which
// keeps every sample well inside ±1.
std::vector<float> capture_signal(std::uint32_t rate, double seconds) {
  std::vector<float> v(static_cast<std::size_t>(rate * seconds));
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double envelope = 0.5 + 0.5 * std::sin(2.0 * M_PI * 1.5 * t);
    v[i] = static_cast<float>(envelope * (0.3 * std::sin(2 * M_PI * 180 * t) + 0.15 * std::sin(2 * M_PI * 360 * t) +
                                          0.05 * std::sin(2 * M_PI * 1250 * t)));
  }
  return v;
}

// state.range(0): the device rate in Hz. One iteration is 30 ms of capture.
void BM_worker_cost_per_30ms(benchmark::State& state) {
  // Has to come before the detector is created below. A path already in the environment wins; the
  // build's library is only the fallback.
  if (!std::getenv(brindlow::speech::parakeet::ORT_DYLIB_PATH_ENV))
    setenv(brindlow::speech::parakeet::ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 1);
  if (!std::filesystem::exists(MODEL)) {
    state.SkipWithError(("model missing: " + MODEL).c_str());
    return;
  }
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  auto resampler = audio::FrameResampler::create(rate);
  auto inner = audio::vad::SileroVad::create(MODEL, 0.28f);
  // Both results are checked here because value() and -> below rely on success.
  if (resampler.is_err() || inner.is_err()) {
    state.SkipWithError("cannot build the chain");
    return;
  }
  audio::vad::SmoothedVad detector(std::make_unique<audio::vad::SileroVad>(std::move(inner).value()), 20, 20, 1);
  audio::AudioVisualiser visualiser(rate);
  const auto signal = capture_signal(rate, 10.0);
  // Whole samples at each registered rate: 480 at 16000 Hz, 1323 at 44100 and 1440 at 48000.
  const std::size_t chunk = rate * 30 / 1000;
  std::vector<float> recorded;
  // 192,000 floats, 12 s at 16 kHz for a 10 s signal. clear() at the wrap keeps this capacity, so
  // later passes reuse the memory.
  recorded.reserve(16000 * 12);
  // Runs inside push(), so the detector's time counts towards the iteration. A failed or
  // non-speech result appends nothing.
  const audio::FrameResampler::FrameAction on_frame = [&](std::span<const float> frame) {
    auto result = detector.push_frame(frame);
    if (result.is_ok() && result->is_speech())
      recorded.insert(recorded.end(), result->samples.begin(), result->samples.end());
  };
  std::size_t at = 0;
  for (auto _ : state) {
    const auto piece = std::span<const float>(signal).subspan(at, chunk);
    // The meter takes the piece at the device rate, before resampling, hence its construction with
    // rate.
    auto levels = visualiser.feed(piece);
    benchmark::DoNotOptimize(levels);
    resampler->push(piece, on_frame);
    at += chunk;
    // Keeps subspan in bounds. At 16000 Hz, 333 pieces reach 159,840 of 160,000 samples; another
    // 480 would overrun, so the tail is dropped and reading restarts. Resampler and detector carry
    // their state across the jump.
    if (at + chunk > signal.size()) {
      at = 0;
      recorded.clear();
    }
  }
  // One item is 30 ms of audio, so about 33.3 items per second equals real time.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_worker_cost_per_30ms)->Arg(16000)->Arg(44100)->Arg(48000)->Unit(benchmark::kMicrosecond);

// The same without the detector, to see what resampling and metering add.
void BM_resample_and_meter_per_30ms(benchmark::State& state) {
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  auto resampler = audio::FrameResampler::create(rate);
  audio::AudioVisualiser visualiser(rate);
  const auto signal = capture_signal(rate, 10.0);
  const std::size_t chunk = rate * 30 / 1000;
  std::size_t frames = 0;
  const audio::FrameResampler::FrameAction on_frame = [&](std::span<const float>) { ++frames; };
  std::size_t at = 0;
  for (auto _ : state) {
    const auto piece = std::span<const float>(signal).subspan(at, chunk);
    auto levels = visualiser.feed(piece);
    benchmark::DoNotOptimize(levels);
    resampler->push(piece, on_frame);
    // Tests whether the piece after this one still fits, giving the same 333-piece cycle as the
    // benchmark above.
    at = (at + 2 * chunk <= signal.size()) ? at + chunk : 0;
  }
  benchmark::DoNotOptimize(frames);
  state.SetItemsProcessed(state.iterations());
}
// Both rates are also run with the detector, so the figures can be subtracted rate by rate.
BENCHMARK(BM_resample_and_meter_per_30ms)->Arg(16000)->Arg(48000)->Unit(benchmark::kMicrosecond);

}  // namespace
