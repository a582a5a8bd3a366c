// bench-libs: brindlow_audio
// One inference of the voice-activity model per 30 ms frame, on the calling
// thread: the recorder's worker pays this for every frame while recording
// (target: well under 0.3 ms, so detection never holds up capture).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <malloc.h>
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
  if (!std::getenv(brindlow::speech::parakeet::ORT_DYLIB_PATH_ENV))
    setenv(brindlow::speech::parakeet::ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 1);
  if (!std::filesystem::exists(MODEL)) {
    state.SkipWithError(("model missing: " + MODEL).c_str());
    return false;
  }
  return true;
}

// A recording's start makes the detector when none is loaded (it is
// dropped with the speech model): the session's build on the recorder's
// worker, while the audio waits in its queue, beside one frame's inference
// in the same run ("ratio_to_frame"); and what the session holds
// resident, read from /proc/self/smaps_rollup around the build and after
// its drop ("session_pss_mib", "kept_after_drop_pss_mib": the runtime's own
// code and tables, loaded once per process, stay).
double self_pss_mib() {
  std::FILE* rollup = std::fopen("/proc/self/smaps_rollup", "r");
  if (!rollup) return 0;
  char line[256];
  double pss_kib = 0;
  while (std::fgets(line, sizeof line, rollup)) {
    if (std::sscanf(line, "Pss: %lf", &pss_kib) == 1) break;
  }
  std::fclose(rollup);
  return pss_kib / 1024.0;
}

void BM_vad_make_session(benchmark::State& state) {
  if (!runtime_ready(state)) return;
  const auto signal = test_signal();
  double frame_ms = 0;
  double session_pss = 0;
  double kept_pss = 0;
  {
    // The process's first build, which also loads the runtime (so this
    // benchmark comes first): measured for its memory, outside the timed
    // loop, the freed heap given back before each reading.
    (void)malloc_trim(0);
    const double before = self_pss_mib();
    auto first = brindlow::audio::vad::Vad::create(MODEL, 16000);
    if (first.is_err()) {
      state.SkipWithError(first.error().c_str());
      return;
    }
    const double made = self_pss_mib();
    constexpr int FRAMES = 200;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < FRAMES; ++i) {
      benchmark::DoNotOptimize(first->compute(std::span<const float>(signal).subspan(480 * (i % 300), 480)));
    }
    frame_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count() / FRAMES;
    { auto dropped = std::move(first).value(); }
    (void)malloc_trim(0);
    kept_pss = self_pss_mib() - before;
    session_pss = made - before - kept_pss;
  }
  double total_ms = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    auto vad = brindlow::audio::vad::Vad::create(MODEL, 16000);
    total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    benchmark::DoNotOptimize(vad);
  }
  const double make_ms = total_ms / static_cast<double>(state.iterations());
  state.counters["make_ms"] = make_ms;
  state.counters["frame_ms"] = frame_ms;
  state.counters["ratio_to_frame"] = frame_ms > 0 ? make_ms / frame_ms : 0;
  state.counters["session_pss_mib"] = session_pss;
  state.counters["kept_after_drop_pss_mib"] = kept_pss;
}
BENCHMARK(BM_vad_make_session)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_vad_compute_frame(benchmark::State& state) {
  if (!runtime_ready(state)) return;
  auto vad = brindlow::audio::vad::Vad::create(MODEL, 16000);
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
  using namespace brindlow::audio::vad;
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
