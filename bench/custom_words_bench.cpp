// bench-libs: brindlow_speech brindlow_stores
// Custom word correction of a 300-word decoded text against 500 custom
// words. Target: under 2 ms. References in the same run: the same text
// against a 24-word list (the usual size with key terms only), and splitting
// and re-joining the text, the floor any word pass pays.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/unicode.h"
#include "speech/transcription_custom_words.h"

namespace {

using brindlow::speech::apply_custom_words;

constexpr const char* SENTENCE =
    "so we deployed the kubernetis cluster on git hub and the n a s a team said it was fine but the "
    "postgress replica lagged behind while brindlo kept recording every meeting note for later review ";

std::string text_of_words(std::size_t n) {
  std::string text;
  std::size_t words = 0;
  while (words < n) {
    for (const auto piece : brindlow::unicode::split_white_space(SENTENCE)) {
      if (words == n) break;
      if (!text.empty()) text.push_back(' ');
      text.append(piece);
      ++words;
    }
  }
  return text;
}

// Plausible custom words: product names, camel case, acronyms and surnames,
// made distinct by a numbered stem.
std::vector<std::string> custom_words(std::size_t n) {
  const std::vector<std::string> seeds{"Kubernetes", "GitHub", "NASA", "PostgreSQL", "Brindlow", "Okonkwo",
                                       "TensorFlow", "Zellweger", "OAuth", "Grafana"};
  std::vector<std::string> out;
  for (std::size_t i = 0; out.size() < n; ++i) {
    const std::string& seed = seeds[i % seeds.size()];
    out.push_back(i < seeds.size() ? seed : seed + "x" + std::to_string(i));
  }
  return out;
}

void BM_CustomWords500(benchmark::State& state) {
  const std::string text = text_of_words(300);
  const auto words = custom_words(500);
  for (auto _ : state) benchmark::DoNotOptimize(apply_custom_words(text, words, 0.1));
}
BENCHMARK(BM_CustomWords500)->Unit(benchmark::kMicrosecond);

void BM_CustomWords24Reference(benchmark::State& state) {
  const std::string text = text_of_words(300);
  const auto words = custom_words(24);
  for (auto _ : state) benchmark::DoNotOptimize(apply_custom_words(text, words, 0.1));
}
BENCHMARK(BM_CustomWords24Reference)->Unit(benchmark::kMicrosecond);

void BM_SplitJoinReference(benchmark::State& state) {
  const std::string text = text_of_words(300);
  for (auto _ : state) benchmark::DoNotOptimize(brindlow::unicode::join_words(brindlow::unicode::split_white_space(text)));
}
BENCHMARK(BM_SplitJoinReference)->Unit(benchmark::kMicrosecond);

}  // namespace
