// bench-libs: brindlow_text brindlow_diagnostics brindlow_stores
// Cost of the English clean-up pass on dictation-sized texts. Target: under
// 100 µs for a 300-character text once the patterns are compiled. Reference in
// the same run: splitting the same text into words and joining them again,
// the least any word-level pass costs, so figures compare across machines as
// a ratio.
#include <benchmark/benchmark.h>

#include <string>

#include "common/unicode.h"
#include "text/parakeet_text/english.h"

namespace {

// A sentence mix that reaches most steps: fillers, stutters, a misheard
// phrase, spaced punctuation, a time, a digit string and a decimal.
constexpr const char* SENTENCE =
    "Um so I tested the the app in noisy room at three thirty pm , and my pin is one two "
    "three four. Open i said the chen king works at two point four ghz ! ";

std::string text_of_length(std::size_t n) {
  std::string text;
  while (text.size() < n) text += SENTENCE;
  text.resize(n);
  // Never end inside a multi-byte character (the sentence is ASCII) or a word.
  while (!text.empty() && text.back() != ' ') text.pop_back();
  return text;
}

void BM_NormalizeEnglishArtifacts(benchmark::State& state) {
  const auto text = text_of_length(static_cast<std::size_t>(state.range(0)));
  // Compile the statics outside the timed loop: the target is the steady cost.
  benchmark::DoNotOptimize(brindlow::text::parakeet_text::normalize_parakeet_english_artifacts(text));
  for (auto _ : state) {
    auto out = brindlow::text::parakeet_text::normalize_parakeet_english_artifacts(text);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_NormalizeEnglishArtifacts)->Arg(50)->Arg(300)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void BM_SplitAndJoinReference(benchmark::State& state) {
  const auto text = text_of_length(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto out = brindlow::unicode::join_words(brindlow::unicode::split_white_space(text));
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SplitAndJoinReference)->Arg(300)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace
