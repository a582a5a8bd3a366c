// bench-libs: brindlow_text brindlow_diagnostics brindlow_stores
// LCS coverage of a 2,000-word transcript by a 2,000-word second pass (the
// size of a long dictation recovered from its full audio). Target: under
// 50 ms. BM_TokenizeBoth is the same-run reference: tokenising the two texts,
// which the coverage does first; compare the two as a ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "text/parakeet_text/recovery/text_quality.h"

namespace {

constexpr const char* WORDS[] = {
    "the",     "meeting", "starts", "at",      "nine",     "we",      "need",    "to",     "review",  "budget",
    "and",     "Élodie",  "will",   "present", "numbers,", "then",    "go",      "over",   "roadmap", "for",
    "next",    "quarter", "it's",   "about",   "hiring",   "release", "e-mail",  "client", "report.", "because",
    "support", "tickets", "grew",   "fast",    "so",       "team",    "must",    "plan",   "ahead",   "today"};
constexpr std::size_t N_WORDS = sizeof(WORDS) / sizeof(WORDS[0]);

// A deterministic word stream; `variant` changes roughly one word in eight,
// as a second decode of the same audio would.
std::string transcript(std::size_t n_words, std::uint32_t variant) {
  std::uint32_t state = 12345;
  std::uint32_t noise = 777 + variant;
  std::string text;
  for (std::size_t i = 0; i < n_words; ++i) {
    state = state * 1664525u + 1013904223u;
    std::size_t index = (state >> 8) % N_WORDS;
    if (variant != 0) {
      noise = noise * 22695477u + 1u;
      if ((noise >> 16) % 8 == 0) index = (index + 1 + (noise >> 8) % 5) % N_WORDS;
    }
    if (!text.empty()) text += ' ';
    text += WORDS[index];
  }
  return text;
}

void BM_LcsCoverage(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string reference = transcript(n, 0);
  const std::string candidate = transcript(n, 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(brindlow::text::parakeet_text::recovery::normalized_lcs_coverage(reference, candidate));
  }
}
BENCHMARK(BM_LcsCoverage)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_TokenizeBoth(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string reference = transcript(n, 0);
  const std::string candidate = transcript(n, 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(brindlow::text::parakeet_text::recovery::normalized_word_tokens(reference));
    benchmark::DoNotOptimize(brindlow::text::parakeet_text::recovery::normalized_word_tokens(candidate));
  }
}
BENCHMARK(BM_TokenizeBoth)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
