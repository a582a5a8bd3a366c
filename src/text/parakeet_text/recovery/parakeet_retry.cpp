/*
 * Scores a transcript by looking up its normalised words in fixed English, technical and French
 * lists. A base score comes from the totals over the whole text; a window around each English or
 * technical word then adds points when French words stand close by.
 */
#include "text/parakeet_text/recovery/parakeet_retry.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "text/parakeet_text/recovery/text_quality.h"
#include "text/parakeet_text/word_lists.h"

namespace brindlow::text::parakeet_text::recovery {
namespace {

constexpr auto CONTAMINATION_ENGLISH_WORDS = std::to_array<std::string_view>({
    "the", "to", "with", "because", "if", "would", "could", "should", "for",  "and",
    "or",  "but", "normally", "does", "rest", "of", "in", "is", "are", "was",
    "were", "not", "from", "that", "this", "i", "you", "ive", "im", "want"});
constexpr auto CONTAMINATION_FRENCH_WORDS = std::to_array<std::string_view>({
    "le",        "la",         "les",     "de",       "du",       "des",       "un",        "une",
    "que",       "qui",        "je",      "tu",       "il",       "elle",      "on",        "nous",
    "vous",      "en",         "avec",    "au",       "aux",      "dans",      "pour",      "parce",
    "mais",      "pas",        "ce",      "cet",      "cette",    "cest",      "comme",     "quand",
    "sans",      "puis",       "ensuite", "maintenant", "comment", "genre",    "quelque",   "quelques",
    "plus",      "essaye",     "vraiment", "profond", "profondement", "ca",    "est",       "texte",
    "text",      "final",      "modele",  "probleme", "squelette", "organe",   "cerveau",   "chunk",
    "phrase",    "reste",      "francais", "francaise", "anglais", "mot",      "suite",     "system",
    "pipeline",  "parametre",  "parametres"});
constexpr auto CONTAMINATION_TECH_WORDS = std::to_array<std::string_view>({
    "model", "pause", "verify", "review", "manner", "problem", "regular", "natural", "function", "diagnostic"});

}  // namespace

std::uint32_t french_local_english_contamination_score(std::string_view text) {
  const std::vector<std::string> tokens = recovery::normalized_word_tokens(text);
  const std::size_t n = tokens.size();
  if (n < 6) return 0;
  std::vector<bool> english(n), englishish(n), french(n);
  std::uint32_t e = 0;
  std::uint32_t f = 0;
  for (std::size_t i = 0; i < n; ++i) {
    english[i] = is_listed(CONTAMINATION_ENGLISH_WORDS, tokens[i]);
    englishish[i] = english[i] || is_listed(CONTAMINATION_TECH_WORDS, tokens[i]);
    french[i] = is_listed(CONTAMINATION_FRENCH_WORDS, tokens[i]);
    e += english[i] ? 1 : 0;
    f += french[i] ? 1 : 0;
  }
  // Two English and three French words are the least that count, and they give 2 + 3 - 2 = 3.
  // Technical words are left out of both totals.
  std::uint32_t score = (e >= 2 && f >= 3) ? e + f - 2 : 0;
  for (std::size_t j = 0; j < n; ++j) {
    if (!englishish[j]) continue;
    // Three words on either side, clipped to the text. The window includes word j itself, so ew is
    // at least 1.
    const std::size_t lo = j >= 3 ? j - 3 : 0;
    const std::size_t hi = std::min(j + 3, n - 1);
    std::uint32_t fw = 0;
    std::uint32_t ew = 0;
    for (std::size_t k = lo; k <= hi; ++k) {
      fw += french[k] ? 1 : 0;
      ew += englishish[k] ? 1 : 0;
    }
    // In "je veux the model avec le texte" the base is 0, with one English word. "the" and "model"
    // each see two English-like and at least two French words, so the score is 2 + 2 = 4.
    if (ew >= 2 && fw >= 2) score += 2;
    if (fw >= 1) {
      if (ew >= 3) score += 1;
      // A lone English word directly before a French one adds a single point, which by itself
      // stays under the French fallback's limit of more than 1.
      if (english[j] && j + 1 < n && french[j + 1]) score += 1;
    }
  }
  return score;
}

}  // namespace brindlow::text::parakeet_text::recovery
