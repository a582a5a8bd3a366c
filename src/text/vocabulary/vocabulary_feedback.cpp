/*
 * Learns vocabulary from a corrected dictation by comparing the terms of the expected text with
 * those of the text actually produced. learn_feedback_correction takes the ranked terms of both
 * sides from extract_session_terms, promotes the expected ones that are absent and, when few terms
 * differ, pairs each with the most similar unexpected term that safe_feedback_variant admits. The
 * pair is stored as an observed variant in each scope that has the entry, and normalise_variants
 * then keeps that entry ordered and bounded. Terms are matched under ASCII lower-casing
 * throughout.
 */
#include "text/vocabulary/vocabulary_feedback.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "common/saturating.h"
#include "common/edit_distance.h"
#include "common/unicode.h"
#include "text/vocabulary/vocabulary_store.h"

namespace brindlow::text::vocabulary {
namespace {

// Scores add up per occurrence: a plain word used four times (4) outranks an identifier used once
// (3) but not a seed term (5).
constexpr std::uint32_t SEED_TERM_SCORE = 5;
constexpr std::uint32_t IDENTIFIER_TERM_SCORE = 3;
constexpr std::uint32_t PLAIN_TERM_SCORE = 1;
constexpr std::size_t MIN_TERM_BYTES = 4;
constexpr std::size_t MAX_PAIRING_TERMS = 4;
// The highest weight there is, so no count sorts above the canonical form.
constexpr std::uint32_t CANONICAL_VARIANT_WEIGHT = std::numeric_limits<std::uint32_t>::max();

constexpr auto STOP_TERMS = std::to_array<std::string_view>({
    "the",  "and",  "for",  "est",  "une",  "des",  "les",  "que",   "qui",   "sur",    "pas",
    "par",  "ils",  "that", "this", "with", "have", "from", "into",  "then",  "than",   "just",
    "what", "when", "dans", "avec", "pour", "mais", "plus", "cela",  "vous",  "nous",   "elle",
    "tout", "tous", "where", "while", "about", "cette", "elles", "toutes", "because"});

bool keeps_at_term_edge(char32_t c) { return c == U'_' || c == U'-' || unicode::is_alphanumeric(c); }

// The piece without the characters at its ends that cannot belong to a term.
std::string_view term_core(std::string_view piece) {
  // Only the ends are cut: "(foo.bar)," gives "foo.bar", and a piece of punctuation alone gives an
  // empty view.
  std::size_t begin = 0;
  while (begin < piece.size()) {
    std::size_t next = begin;
    if (keeps_at_term_edge(unicode::next_scalar(piece, next))) break;
    begin = next;
  }
  std::size_t end = piece.size();
  while (end > begin) {
    std::size_t prev = end;
    if (keeps_at_term_edge(unicode::previous_scalar(piece, prev))) break;
    end = prev;
  }
  return piece.substr(begin, end - begin);
}

struct Candidate {
  std::string display;
  std::uint32_t score = 0;
};


// Keeps the canonical form first, then the most heard forms; forms that were
// never counted (and are not the canonical one) go.
void normalise_variants(VocabularyEntry& entry) {
  // Compares without regard to ASCII case, since the counts are kept under lower-cased keys while
  // variants keep their spelling.
  auto count_of = [&](const std::string& variant) -> std::optional<std::uint32_t> {
    for (const auto& [key, count] : entry.observed_variant_counts) {
      if (unicode::ascii_iequal(key, variant)) return count;
    }
    return std::nullopt;
  };
  std::vector<std::pair<std::string, std::uint32_t>> weighted;
  for (std::string& variant : entry.observed_variants) {
    if (unicode::ascii_iequal(variant, entry.canonical_word)) {
      weighted.emplace_back(std::move(variant), CANONICAL_VARIANT_WEIGHT);
    } else if (auto count = count_of(variant)) {
      weighted.emplace_back(std::move(variant), *count);
    }
  }
  std::stable_sort(weighted.begin(), weighted.end(), [](const auto& x, const auto& y) {
    if (x.second != y.second) return x.second > y.second;
    if (x.first.size() != y.first.size()) return x.first.size() > y.first.size();
    return x.first < y.first;
  });
  std::vector<std::string> kept;
  for (auto& [variant, weight] : weighted) {
    if (!kept.empty() && unicode::ascii_iequal(kept.back(), variant)) continue;
    if (kept.size() == MAX_OBSERVED_VARIANTS) break;
    kept.push_back(std::move(variant));
  }
  entry.observed_variants = std::move(kept);

  const std::string canonical_key = unicode::ascii_lower(entry.canonical_word);
  // The canonical form needs no count, its rank being fixed. A form that fell off the list loses
  // its count too and starts again at 1 when next heard.
  std::erase_if(entry.observed_variant_counts, [&](const auto& item) {
    if (item.first == canonical_key) return true;
    return std::none_of(entry.observed_variants.begin(), entry.observed_variants.end(),
                        [&](const std::string& v) { return unicode::ascii_iequal(v, item.first); });
  });
}

}  // namespace

bool is_stop_term(std::string_view word) {
  return std::find(STOP_TERMS.begin(), STOP_TERMS.end(), word) != STOP_TERMS.end();
}

bool is_identifier_like(std::string_view term) {
  std::size_t pos = 0;
  while (pos < term.size()) {
    const char32_t c = unicode::next_scalar(term, pos);
    if (c == U'_' || c == U'-' || (c >= U'0' && c <= U'9') || unicode::is_uppercase(c)) return true;
  }
  return false;
}

std::vector<std::string> extract_session_terms(std::string_view text, const std::vector<std::string>& seed_terms) {
  std::unordered_map<std::string, Candidate> table;
  auto add = [&](std::string_view term, std::uint32_t weight) {
    // The first spelling stays the display form. Seeds are added first, so seed "Parser" and the
    // text's "parser" give "Parser" with 5 + 1 = 6.
    auto [it, fresh] = table.try_emplace(unicode::ascii_lower(term));
    if (fresh) it->second.display = std::string(term);
    it->second.score = saturating_add(it->second.score, weight);
  };
  for (const std::string& seed : seed_terms) {
    const std::string_view trimmed = unicode::trim_white_space(seed);
    // Seeds skip the length and stop word tests that words of the text must pass.
    if (!trimmed.empty()) add(trimmed, SEED_TERM_SCORE);
  }
  for (const std::string_view piece : unicode::split_white_space(text)) {
    const std::string_view token = term_core(piece);
    if (token.size() < MIN_TERM_BYTES) continue;
    if (is_stop_term(unicode::ascii_lower(token))) continue;
    add(token, is_identifier_like(token) ? IDENTIFIER_TERM_SCORE : PLAIN_TERM_SCORE);
  }
  std::vector<Candidate> ranked;
  ranked.reserve(table.size());
  for (auto& [key, candidate] : table) ranked.push_back(std::move(candidate));
  // Hash map order is arbitrary, and the distinct display forms settle the last ties, so the cut
  // below keeps the same terms for the same input.
  std::stable_sort(ranked.begin(), ranked.end(), [](const Candidate& a, const Candidate& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.display.size() != b.display.size()) return a.display.size() > b.display.size();
    return a.display < b.display;
  });
  std::vector<std::string> terms;
  for (std::size_t i = 0; i < ranked.size() && i < MAX_SESSION_TERMS; ++i) {
    terms.push_back(std::move(ranked[i].display));
  }
  return terms;
}

double term_similarity(std::string_view a, std::string_view b) {
  // Scalars rather than bytes, so an accented letter counts as one edit. "parser" against
  // "parsers" is 1 edit over 7 characters, about 0.86.
  const std::u32string x = unicode::scalars_of(unicode::ascii_lower(a));
  const std::u32string y = unicode::scalars_of(unicode::ascii_lower(b));
  const std::size_t longer = std::max(x.size(), y.size());
  if (longer == 0) return 1.0;
  const std::size_t distance = unicode::levenshtein(x, y);
  return 1.0 - static_cast<double>(distance) / static_cast<double>(longer);
}

bool safe_feedback_variant(std::string_view canonical, std::string_view variant) {
  const std::string a = unicode::ascii_lower(canonical);
  const std::string b = unicode::ascii_lower(variant);
  // A difference in case alone is no variant. The length test also guarantees that both terms have
  // a first character to compare below.
  if (a == b || a.size() < MIN_TERM_BYTES || b.size() < MIN_TERM_BYTES) return false;
  if (is_stop_term(a) || is_stop_term(b)) return false;
  std::size_t pa = 0;
  std::size_t pb = 0;
  // The first characters must agree unless the canonical term looks like an identifier. That test
  // takes the term as written, because lower-casing would hide its capitals.
  if (unicode::next_scalar(a, pa) != unicode::next_scalar(b, pb) && !is_identifier_like(canonical)) return false;
  return term_similarity(canonical, variant) >= MIN_VARIANT_SIMILARITY;
}

void VocabularyStore::learn_feedback_correction(const std::optional<context::AppTranscriptionContext>& context,
                                                std::string_view model_name, std::string_view language,
                                                std::string_view expected_text, std::string_view actual_text,
                                                const std::vector<std::string>& seed_terms, std::uint64_t now_ms) {
  // The seeds join the expected side only, so a seed absent from the actual text can be promoted
  // even when expected_text lacks it.
  const std::vector<std::string> actual = extract_session_terms(actual_text, {});
  const std::vector<std::string> expected = extract_session_terms(expected_text, seed_terms);
  std::unordered_set<std::string> actual_keys;
  std::unordered_set<std::string> expected_keys;
  for (const std::string& term : actual) actual_keys.insert(unicode::ascii_lower(term));
  for (const std::string& term : expected) expected_keys.insert(unicode::ascii_lower(term));
  std::vector<std::string> missing;
  std::vector<std::string> misheard;
  for (const std::string& term : expected) {
    // A correction of case alone, "parser" to "Parser", leaves the term on neither list.
    if (!actual_keys.contains(unicode::ascii_lower(term))) missing.push_back(term);
  }
  for (const std::string& term : actual) {
    if (!expected_keys.contains(unicode::ascii_lower(term))) misheard.push_back(term);
  }

  const std::vector<std::string> scope_keys = scope_keys_for_session(context, model_name, language);
  // Promoting comes before the limit below, so five missing terms are all promoted although none
  // is paired.
  for (const std::string& canonical : missing) promote(scope_keys, canonical, now_ms);

  const auto few = [](std::size_t n) { return n >= 1 && n <= MAX_PAIRING_TERMS; };
  if (!few(missing.size()) || !few(misheard.size())) return;

  // Each misheard term serves one canonical term at most, and the higher ranked canonical terms
  // choose first.
  std::vector<bool> used(misheard.size(), false);
  for (const std::string& canonical : missing) {
    std::optional<std::size_t> best;
    double best_similarity = 0.0;
    for (std::size_t i = 0; i < misheard.size(); ++i) {
      if (used[i] || !safe_feedback_variant(canonical, misheard[i])) continue;
      const double similarity = term_similarity(canonical, misheard[i]);
      // On equal similarity the later candidate wins.
      if (!best || similarity >= best_similarity) {
        best = i;
        best_similarity = similarity;
      }
    }
    if (!best) continue;
    used[*best] = true;
    const std::string& variant = misheard[*best];
    const std::string variant_key = unicode::ascii_lower(variant);
    const std::string key = unicode::ascii_lower(canonical);
    for (const std::string& scope_key : scope_keys) {
      // Using find rather than operator[] keeps the search from creating empty scopes or entries.
      const auto scope = scopes.find(scope_key);
      if (scope == scopes.end()) continue;
      const auto found = scope->second.find(key);
      if (found == scope->second.end()) continue;
      VocabularyEntry& entry = found->second;
      entry.last_used_at_ms = now_ms;
      std::uint32_t& count = entry.observed_variant_counts[variant_key];
      // Counted before normalise_variants, which drops uncounted forms. Saturating matters for the
      // order: a count that wrapped to 0 would sort last.
      count = saturating_add(count, 1);
      const bool known = std::any_of(entry.observed_variants.begin(), entry.observed_variants.end(),
                                     [&](const std::string& v) { return unicode::ascii_iequal(v, variant); });
      if (!known) entry.observed_variants.push_back(variant);
      // May erase the counter that count refers to, so count must not be used after this.
      normalise_variants(entry);
    }
  }
}

}  // namespace brindlow::text::vocabulary
