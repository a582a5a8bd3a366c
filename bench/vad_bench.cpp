// bench-libs: brindlow_audio
// One inference of the voice-activity model per 30 ms frame, on the calling
// thread: the recorder's worker pays this for every frame while recording
// (target: well under 0.3 ms, so detection never holds up capture).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "audio/vad/silero.h"
#include "audio/vad/smoothed.h"
#include "speech/parakeet/ort_runtime.h"
#include "support/build_paths.h"
#include "audio/vad/vad.h"

namespace {

const std::string MODEL = std::string(BRINDLOW_RESOURCE_DIR) + "/models/silero_vad_v4.onnx";

// Ten seconds of a voiced-like signal (a few harmonics with a slow
// envelope), cut into 480-sample frames cycled through by the loop.
std::vector<float> test_signal() {
  std::vector<float> v(16000 * 10);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / 16000.0;
    const double envelope = 0.5 + 0.5 * std::sin(2.0 * M_PI * 1.5 * t);
    v[i] = static_cast<float>(envelope * (0.3 * std::sin(2 * M_PI * 180 * t) + 0.15 * std::sin(2 * M_PI * 360 * t) +
                                          0.05 * std::sin(2 * M_PI * 1250 * t)));
  }
  return v;
}

bool runtime_ready(benchmark::State& state) {
  if (!std::getenv(brindlow::parakeet::ORT_DYLIB_PATH_ENV))
    setenv(brindlow::parakeet::ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 1);
  if (!std::filesystem::exists(MODEL)) {
    state.SkipWithError(("model missing: " + MODEL).c_str());
    return false;
  }
  return true;
}

void BM_vad_compute_frame(benchmark::State& state) {
  if (!runtime_ready(state)) return;
  auto vad = brindlow::vad::Vad::create(MODEL, 16000);
  if (vad.is_err()) {
    state.SkipWithError(vad.error().c_str());
    return;
  }
  const auto signal = test_signal();
  std::size_t at = 0;
  for (auto _ : state) {
    auto p = vad->compute(std::span<const float>(signal).subspan(at, 480));
    benchmark::DoNotOptimize(p);
    at = (at + 480 + 480 <= signal.size()) ? at + 480 : 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_vad_compute_frame)->Unit(benchmark::kMicrosecond);

// The chain the recording manager builds: smoothing around the threshold.
void BM_smoothed_silero_push_frame(benchmark::State& state) {
  if (!runtime_ready(state)) return;
  using namespace brindlow::audio_toolkit::vad;
  auto inner = SileroVad::create(MODEL, 0.28f);
  if (inner.is_err()) {
    state.SkipWithError(inner.error().c_str());
    return;
  }
  SmoothedVad vad(std::make_unique<SileroVad>(std::move(inner).value()), 20, 20, 1);
  const auto signal = test_signal();
  std::size_t at = 0;
  for (auto _ : state) {
    auto result = vad.push_frame(std::span<const float>(signal).subspan(at, 480));
    benchmark::DoNotOptimize(result);
    at = (at + 480 + 480 <= signal.size()) ? at + 480 : 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_smoothed_silero_push_frame)->Unit(benchmark::kMicrosecond);

}  // namespace
