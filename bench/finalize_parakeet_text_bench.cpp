// bench-libs: brindlow_text brindlow_diagnostics brindlow_stores
// Cost of finalising one recogniser text, for French and English, on a
// 300-character text once the patterns are compiled. Target: under 200 µs.
// References in the same run: the English artefact pass alone, and the French
// accent words done through replace_french_word, which compiles one pattern
// per word on every call.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>

#include "process/heap.h"
#include "text/parakeet_text/english.h"
#include "text/parakeet_text/finalize.h"
#include "text/parakeet_text/french.h"

namespace {

using namespace brindlow::text::parakeet_text;

constexpr const char* FRENCH_SENTENCE =
    "euh alors qu est ce que c est , le probleme de securite etait deja la , and les "
    "enfants jusqu a demain l homme est tres interessant mais est evident que ";
constexpr const char* ENGLISH_SENTENCE =
    "Um so I tested the the app in noisy room at three thirty pm , and my pin is one two "
    "three four. Open i said the chen king works at two point four ghz ! ";

std::string text_of_length(const char* sentence, std::size_t n) {
  std::string text;
  while (text.size() < n) text += sentence;
  text.resize(n);
  while (!text.empty() && text.back() != ' ') text.pop_back();
  return text;
}

template <class F>
void run(benchmark::State& state, const std::string& text, F&& f) {
  brindlow::process::tune_heap();  // as the program's entry does
  benchmark::DoNotOptimize(f(text));  // compile the statics outside the timed loop
  for (auto _ : state) {
    auto out = f(text);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_FinalizeFrench(benchmark::State& state) {
  run(state, text_of_length(FRENCH_SENTENCE, 300),
      [](const std::string& t) { return finalize_parakeet_text_with_profile(t, "fr"); });
}
BENCHMARK(BM_FinalizeFrench)->Unit(benchmark::kMicrosecond);

void BM_FinalizeEnglish(benchmark::State& state) {
  run(state, text_of_length(ENGLISH_SENTENCE, 300),
      [](const std::string& t) { return finalize_parakeet_text_with_profile(t, "en"); });
}
BENCHMARK(BM_FinalizeEnglish)->Unit(benchmark::kMicrosecond);

// Runs of number words that no rule consumes, through the English
// finalisation, at 10 KB and at 100 KB: the work per word is bounded when the
// ten-fold text costs about ten times as much. Beside them, the 300-character
// sentence (BM_FinalizeEnglish) and 100 KB of that ordinary sentence, whose
// per-byte cost is the same as the sentence's: the number words cost no more
// per byte than ordinary dictation.
void BM_FinalizeEnglishNumberWords(benchmark::State& state, const char* words) {
  run(state, text_of_length(words, static_cast<std::size_t>(state.range(0))),
      [](const std::string& t) { return finalize_parakeet_text_with_profile(t, "en"); });
}
BENCHMARK_CAPTURE(BM_FinalizeEnglishNumberWords, thousand, "thousand ")
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FinalizeEnglishNumberWords, twenty, "twenty ")->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FinalizeEnglishNumberWords, mixed, "twenty one hundred forty thousand eleven ")
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMicrosecond);

void BM_FinalizeEnglishSentences100KB(benchmark::State& state) {
  run(state, text_of_length(ENGLISH_SENTENCE, 100'000),
      [](const std::string& t) { return finalize_parakeet_text_with_profile(t, "en"); });
}
BENCHMARK(BM_FinalizeEnglishSentences100KB)->Unit(benchmark::kMicrosecond);

void BM_EnglishArtifactsOnly(benchmark::State& state) {
  run(state, text_of_length(ENGLISH_SENTENCE, 300),
      [](const std::string& t) { return normalize_parakeet_english_artifacts(t); });
}
BENCHMARK(BM_EnglishArtifactsOnly)->Unit(benchmark::kMicrosecond);

// A sample of the accent words, each compiled on every call.
void BM_FrenchAccentsCompiledPerCall(benchmark::State& state) {
  constexpr std::array<std::array<std::string_view, 2>, 8> PAIRS = {{{"etait", "était"},
                                                                     {"deja", "déjà"},
                                                                     {"tres", "très"},
                                                                     {"probleme", "problème"},
                                                                     {"securite", "sécurité"},
                                                                     {"interessant", "intéressant"},
                                                                     {"evident", "évident"},
                                                                     {"francais", "français"}}};
  run(state, text_of_length(FRENCH_SENTENCE, 300), [&](const std::string& t) {
    std::string out = t;
    for (const auto& pair : PAIRS) out = replace_french_word(out, pair[0], pair[1]);
    return out;
  });
}
BENCHMARK(BM_FrenchAccentsCompiledPerCall)->Unit(benchmark::kMicrosecond);

}  // namespace
