// bench-libs: brindlow_speech
// Feature-path overhead per second of audio: the layout copy of the
// extractor's output, the extractor call on the stand-in (whose own work is
// a reshape) and the encoder input transpose; plus model load time with and
// without the optimised-model cache.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "speech/parakeet/execution.h"
#include "speech/parakeet/features.h"
#include "speech/parakeet/ort_runtime.h"
#include "support/build_paths.h"

namespace {

using namespace brindlow::speech::parakeet;
namespace fs = std::filesystem;

constexpr std::size_t FRAMES_PER_SECOND = 101;  // 16000 / 160 + 1

// On failure the state is already marked as skipped, so the caller only has to return before its
// timing loop.
bool ort_ready(benchmark::State& state) {
  // The last argument 0 leaves a path already set in the environment in place; the build's own
  // library is only the default.
  setenv(ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 0);
  if (load_ort_api().is_ok()) return true;
  state.SkipWithError("ONNX Runtime not loadable");
  return false;
}

fs::path standin(const char* name) { return fs::path(BRINDLOW_TEST_MODELS_DIR) / "parakeet" / name; }

void BM_FeatureLayoutPerSecond(benchmark::State& state) {
  const auto seconds = static_cast<std::size_t>(state.range(0));
  // For the 30-second run this gives 101 * 30 = 3030 frames, so the buffer holds 128 * 3030 =
  // 387840 floats, matching the product of the shape's dimensions.
  const std::size_t frames = FRAMES_PER_SECOND * seconds;
  std::vector<float> values(128 * frames, 0.5f);
  const std::vector<int64_t> shape{1, 128, static_cast<int64_t>(frames)};
  for (auto _ : state) {
    auto m = features::features_from_output(shape, values, 128);
    benchmark::DoNotOptimize(m);
  }
  // Rate and invert together turn the count into time spent per second of audio: 100 iterations of
  // 30 s are 3000 audio seconds, and 0.3 s of measured time then reports 0.1 ms.
  state.counters["per_audio_second"] = benchmark::Counter(static_cast<double>(state.iterations() * seconds),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FeatureLayoutPerSecond)->Arg(1)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_ExtractFeaturesPerSecond(benchmark::State& state) {
  if (!ort_ready(state)) return;
  execution::ModelConfig config;
  config.intra_threads = 1;
  // Built before the loop, so the model load stays out of the per-call figure.
  auto session = config.build_session(standin("nemo128.onnx"), std::nullopt);
  if (session.is_err()) {
    state.SkipWithError(session.error().text().c_str());
    return;
  }
  const auto seconds = static_cast<std::size_t>(state.range(0));
  const std::vector<float> audio(16000 * seconds, 0.01f);
  for (auto _ : state) {
    auto m = features::extract_features(*session, 128, audio);
    benchmark::DoNotOptimize(m);
  }
  state.counters["per_audio_second"] = benchmark::Counter(static_cast<double>(state.iterations() * seconds),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExtractFeaturesPerSecond)->Arg(1)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_ModelLoad(benchmark::State& state) {
  if (!ort_ready(state)) return;
  const bool cached = state.range(0) != 0;
  // The process id keeps benchmark processes running side by side out of each other's cache.
  const fs::path cache_dir = fs::temp_directory_path() / ("brindlow-bench-cache-" + std::to_string(::getpid()));
  execution::ModelConfig config;
  if (cached) (void)config.build_session(standin("encoder-model.onnx"), cache_dir);  // warm the cache
  for (auto _ : state) {
    // The session is also destroyed at the end of each iteration, so its teardown is part of the
    // time.
    auto s = config.build_session(standin("encoder-model.onnx"),
                                  cached ? std::optional<fs::path>(cache_dir) : std::nullopt);
    if (s.is_err()) state.SkipWithError(s.error().text().c_str());
    benchmark::DoNotOptimize(s);
  }
  std::error_code ec;
  // The error_code overload does not throw. Removing the folder makes the next call in this
  // process, which uses the same path, start without a cache.
  fs::remove_all(cache_dir, ec);
  state.SetLabel(cached ? "with cache" : "without cache");
}
BENCHMARK(BM_ModelLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
