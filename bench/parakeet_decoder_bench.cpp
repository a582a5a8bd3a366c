// bench-libs: brindlow_speech
// Per-step cost of the TDT greedy search outside inference: a joint network
// that answers from a prepared buffer stands in for the session, so the
// figure is the search's own work per step (score copy, boost, choice,
// softmax over a full-size vocabulary, bookkeeping). Target: < 20 us/step.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "speech/parakeet/decoder_tdt.h"
#include "speech/parakeet/model_tdt.h"
#include "speech/parakeet/ort_runtime.h"
#include "speech/parakeet/parakeet_tdt.h"
#include "support/build_paths.h"

namespace {

using namespace brindlow::speech::parakeet;
using namespace brindlow::speech::parakeet::decoder_tdt;

constexpr std::size_t VOCAB = 8193;  // a real multilingual vocabulary, blank included

class BufferJoint final : public JointNetwork {
 public:
  explicit BufferJoint(std::size_t steps_per_token) {
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    for (auto& s : scores_) {
      s.resize(VOCAB + DURATION_COUNT);
      for (auto& v : s) v = noise(rng);
    }
    scores_[0][17] = 12.0f;                // a token with duration 1
    scores_[0][VOCAB + 1] = 9.0f;
    scores_[1][VOCAB - 1] = 12.0f;         // the blank with duration 1
    scores_[1][VOCAB + 1] = 9.0f;
    period_ = steps_per_token;
  }
  void reset_states() override { n_ = 0; }
  Outcome<std::span<const float>> run(std::span<const float>, int32_t) override {
    return std::span<const float>(scores_[(n_++ % period_) == 0 ? 0 : 1]);
  }
  Outcome<void> accept_states() override { return {}; }

 private:
  std::array<std::vector<float>, 2> scores_;
  std::size_t period_ = 2;
  std::size_t n_ = 0;
};

void BM_GreedySearchStep(benchmark::State& state) {
  EncoderFrames frames;
  frames.frames = 500;  // 40 s of audio
  frames.dim = 1024;
  frames.data.assign(frames.frames * frames.dim, 0.1f);
  BufferJoint joint(2);
  const DecoderEnvironment env{[](const char*) -> std::optional<std::string> { return std::nullopt; }};
  const std::vector<std::size_t> boosted{5, 17, 900};
  SearchOptions options{boosted, state.range(0) != 0};
  std::size_t steps = 0;
  for (auto _ : state) {
    auto out = greedy_search(frames, VOCAB, joint, options, env);
    benchmark::DoNotOptimize(out);
    steps += frames.frames;  // one step per frame with duration 1
  }
  state.counters["per_step"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GreedySearchStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same search on the stand-in decoder-joint session: inference of the
// stand-in is a slice, so this is mostly the tensor plumbing of one step.
void BM_SessionJointStep(benchmark::State& state) {
  setenv(ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 0);
  if (load_ort_api().is_err()) {
    state.SkipWithError("ONNX Runtime not loadable");
    return;
  }
  execution::ModelConfig config;
  config.intra_threads = 1;
  auto session = config.build_session(std::string(BRINDLOW_TEST_MODELS_DIR) + "/parakeet/decoder_joint-model.onnx",
                                      std::nullopt);
  if (session.is_err()) {
    state.SkipWithError(session.error().text().c_str());
    return;
  }
  EncoderFrames frames;
  frames.frames = 200;
  frames.dim = 1024;
  frames.data.assign(frames.frames * frames.dim, -1.0f);
  for (std::size_t t = 0; t < frames.frames; ++t) {
    frames.data[t * 1024 + (t % 2 ? 15 : 3)] = 5.0f;  // alternate token and blank
    frames.data[t * 1024 + 17] = 5.0f;                // duration 1
  }
  auto joint = model_tdt::make_session_joint(*session, 1024);
  const DecoderEnvironment env{[](const char*) -> std::optional<std::string> { return std::nullopt; }};
  std::size_t steps = 0;
  for (auto _ : state) {
    auto out = greedy_search(frames, 16, *joint, {}, env);
    benchmark::DoNotOptimize(out);
    steps += frames.frames;
  }
  state.counters["per_step"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SessionJointStep)->Unit(benchmark::kMicrosecond);

}  // namespace
