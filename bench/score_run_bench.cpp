// bench-libs: brindlow_eval
// score_run on a 2,000-word output against a 2,000-word reference (a long
// dictation rewritten by a language model): the compound-aware alignment
// holds a 2,001 x 2,001 matrix and tests joined words in every cell.
// BM_TokenizeBoth is the same-run reference: normalising and tokenising the
// two texts, which the scoring does first; compare the two as a ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "eval/metrics.h"
#include "eval/scoring.h"

namespace {

// French dictation words, with elisions, hyphens, numbers and compounds so
// that every branch of the joined-word test is reached.
constexpr const char* WORDS[] = {
    "Ilona",     "a",        "5",         "ans",        "d'expérience", "en",        "recrutement",
    "tech",      "surtout",  "backend,",  "DevOps",     "et",           "data.",     "Elle",
    "utilise",   "LinkedIn", "Recruiter", "Greenhouse", "Notion.",      "travaille", "chez",
    "HireLoom",  "à",        "Montréal",  "avec",       "82",           "000",       "dollars.",
    "porte",     "feuille",  "le",        "entreprise", "post",         "traitement", "l'avion",
    "peut-être", "qu'on",    "test",      "écrit",      "demain",       "matin",     "suivi",
    "vendredi",  "14",       "h.",        "un",         "fichier",      "la",        "vocats"};
constexpr std::size_t N_WORDS = sizeof(WORDS) / sizeof(WORDS[0]);

// A deterministic word stream; `variant` rewrites roughly one word in eight
// (replaced, dropped, doubled or joined to the next), as a rewrite would.
std::string dictation(std::size_t n_words, std::uint32_t variant) {
  std::uint32_t state = 4242;
  std::uint32_t noise = 99 + variant;
  std::string text;
  std::size_t written = 0;
  while (written < n_words) {
    state = state * 1664525u + 1013904223u;
    std::string word = WORDS[(state >> 8) % N_WORDS];
    if (variant != 0) {
      noise = noise * 22695477u + 1u;
      switch ((noise >> 16) % 32) {
        case 0: word = WORDS[(noise >> 4) % N_WORDS]; break;
        case 1: word.clear(); break;
        case 2: word += " " + word; break;
        case 3: word += WORDS[(state >> 12) % N_WORDS]; break;
        default: break;
      }
    }
    if (word.empty()) continue;
    if (!text.empty()) text.push_back(' ');
    text += word;
    ++written;
  }
  return text;
}

void BM_ScoreRun2000Words(benchmark::State& state) {
  const std::string reference = dictation(2000, 0);
  const std::string output = dictation(2000, 1);
  brindlow::eval::BenchmarkCase c;
  c.id = "long_dictation";
  c.text = reference;
  for (auto _ : state) {
    auto score = brindlow::eval::score_run(c, brindlow::eval::BenchmarkMode::Correction, output);
    benchmark::DoNotOptimize(score);
  }
}
BENCHMARK(BM_ScoreRun2000Words)->Unit(benchmark::kMillisecond);

void BM_TokenizeBoth(benchmark::State& state) {
  const std::string reference = dictation(2000, 0);
  const std::string output = dictation(2000, 1);
  for (auto _ : state) {
    auto r = brindlow::eval::tokenize_words(reference);
    auto o = brindlow::eval::tokenize_words(output);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(o);
  }
}
BENCHMARK(BM_TokenizeBoth)->Unit(benchmark::kMillisecond);

void BM_CopyBoth(benchmark::State& state) {
  const std::string reference = dictation(2000, 0);
  const std::string output = dictation(2000, 1);
  for (auto _ : state) {
    std::string a = reference;
    std::string b = output;
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_CopyBoth)->Unit(benchmark::kMicrosecond);

}  // namespace
