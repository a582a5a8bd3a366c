// bench-libs: brindlow_speech
// Diarisation of 60 s of audio on the stand-in model, split into the
// features, the model runs (timed inside a wrapping runner) and the rest
// (chunk copies, FIFO and cache moves, compression, smoothing, segments).
// The rest should stay small beside the model runs: rest_per_model is the
// ratio of the two in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "speech/parakeet/ort_runtime.h"
#include "speech/parakeet/sortformer.h"
#include "support/build_paths.h"

namespace {

using namespace brindlow::speech::parakeet;
using Clock = std::chrono::steady_clock;

std::vector<float> sixty_seconds_of_two_voices() {
  std::vector<float> samples(60 * 16000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / 16000.0;
    const double hz = static_cast<int>(t / 5.0) % 2 == 0 ? 400.0 : 2600.0;
    samples[i] = static_cast<int>(t) % 7 == 6 ? 0.0f : 0.5f * static_cast<float>(std::sin(2.0 * std::acos(-1.0) * hz * t));
  }
  return samples;
}

class TimedRunner final : public sortformer::ChunkRunner {
 public:
  explicit TimedRunner(std::unique_ptr<sortformer::ChunkRunner> inner) : inner_(std::move(inner)) {}
  Outcome<sortformer::ChunkOutputs> run(const sortformer::ChunkInputs& in) override {
    const auto start = Clock::now();
    auto out = inner_->run(in);
    model_seconds += std::chrono::duration<double>(Clock::now() - start).count();
    return out;
  }
  double model_seconds = 0;

 private:
  std::unique_ptr<sortformer::ChunkRunner> inner_;
};

void BM_DiarizeSixtySeconds(benchmark::State& state) {
  setenv(ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 0);
  if (load_ort_api().is_err()) {
    state.SkipWithError("ONNX Runtime not loadable");
    return;
  }
  auto inner = sortformer::open_chunk_runner(std::filesystem::path(BRINDLOW_TEST_MODELS_DIR) / "sortformer" /
                                             "diar_sortformer_4spk_v2.onnx");
  if (inner.is_err()) {
    state.SkipWithError(inner.error().text().c_str());
    return;
  }
  auto timed = std::make_unique<TimedRunner>(std::move(*inner));
  TimedRunner* runner = timed.get();
  sortformer::Sortformer diariser(std::move(timed));
  const std::vector<float> audio = sixty_seconds_of_two_voices();

  double total_seconds = 0, feature_seconds = 0;
  for (auto _ : state) {
    // The features are computed again outside diarize to time them alone;
    // the same work inside diarize is then taken off its total.
    state.PauseTiming();
    const auto feature_start = Clock::now();
    auto features = sortformer::sortformer_features(audio, diariser.mel_filterbank());
    feature_seconds += std::chrono::duration<double>(Clock::now() - feature_start).count();
    benchmark::DoNotOptimize(features);
    // The caller hands over its own copy (the import keeps the samples
    // for the recogniser), so making it is not the diariser's cost.
    std::vector<float> copy = audio;
    state.ResumeTiming();
    const auto start = Clock::now();
    auto segments = diariser.diarize(std::move(copy));
    total_seconds += std::chrono::duration<double>(Clock::now() - start).count();
    if (segments.is_err()) state.SkipWithError(segments.error().text().c_str());
    benchmark::DoNotOptimize(segments);
  }
  const double n = static_cast<double>(state.iterations());
  const double model = runner->model_seconds / n;
  const double features = feature_seconds / n;
  const double rest = total_seconds / n - model - features;
  state.counters["features_ms"] = features * 1e3;
  state.counters["model_runs_ms"] = model * 1e3;
  state.counters["rest_ms"] = rest * 1e3;
  state.counters["rest_per_model"] = rest / model;
  state.counters["features_per_model"] = features / model;
}
BENCHMARK(BM_DiarizeSixtySeconds)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
