/*
 * Turns one output into numbers and a verdict. score_run builds the reference text for the mode,
 * has measure_alignment compare it with the output, then searches the output itself for the case's
 * facts, bad forms and shape, raising an issue for most of what it finds wrong. The weighted sum
 * comes last, because its penalties look through the issues raised before it. Nothing is kept
 * between calls: each result owns its strings, and the views used on the way point into locals or
 * into the case.
 */
#include "eval/scoring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <utility>

#include "common/unicode.h"
#include "eval/eval_word.h"
#include "eval/metrics.h"

namespace brindlow::eval {
namespace {

// Openings that mark a note rather than a letter, and the greetings and
// closings a letter needs. Lower case, compared byte for byte: "bien a vous"
// carries no accent, so a closing written "Bien à vous" alone is no closing.
constexpr auto NON_EMAIL_OPENINGS = std::to_array<std::string_view>({
    "note pour", "note de recrutement", "candidate summary", "candidate profile", "- nom :", "* nom :"});
// The trailing space belongs to the match: "cher " is not found in "cherche", where a bare "cher"
// would be.
constexpr auto EMAIL_GREETINGS = std::to_array<std::string_view>({
    "bonjour", "bonsoir", "cher ", "chere ", "dear ", "hello", "hi "});
constexpr auto EMAIL_CLOSINGS = std::to_array<std::string_view>({
    "cordialement", "bien a vous", "best regards", "regards", "merci"});

// The six weights add up to 100 (30 + 20 + 20 + 15 + 10 + 5), so a run that keeps everything
// reaches the top of the scale. Changing one means changing another. The penalty stands outside
// that sum and is subtracted afterwards.
constexpr float ENTITY_WEIGHT = 30;
constexpr float NUMERIC_WEIGHT = 20;
constexpr float ACTION_WEIGHT = 20;
constexpr float LOW_HALLUCINATION_WEIGHT = 15;
constexpr float ALL_FACTS_WEIGHT = 10;
constexpr float MODE_SHAPE_WEIGHT = 5;
constexpr float CREATIVITY_PENALTY = 5;

// Both counts become floats before the division; an integer quotient would turn 3 of 4 into 0
// instead of 0.75.
float rate(std::uint64_t count, std::uint64_t denominator) {
  if (denominator == 0) return 0;
  return static_cast<float>(count) / static_cast<float>(denominator);
}

// A position past the end gives an empty view, so a case with few facts leaves a blank in the
// reference text instead of reading out of bounds.
std::string_view entry(std::span<const std::string_view> list, std::size_t index) {
  return index < list.size() ? list[index] : std::string_view();
}

// Keeps the order sorted_counts delivers and does no sorting of its own.
std::vector<TermCount> term_list(const WordCounts& counts) {
  std::vector<TermCount> out;
  for (auto& [word, count] : sorted_counts(counts)) out.push_back(TermCount{word, count});
  return out;
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

template <class List>
bool contains_any(std::string_view haystack, const List& needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [&](std::string_view n) { return contains(haystack, n); });
}

// A note opening rejects the output only at its very start, after leading white space; the
// greeting and the closing may stand anywhere in the text, in either order. Both are required.
bool looks_like_email_body(std::string_view output) {
  const std::string lower = unicode::to_lower_full(output);
  const std::string_view opening = unicode::trim_white_space(lower);
  for (std::string_view note : NON_EMAIL_OPENINGS) {
    if (opening.starts_with(note)) return false;
  }
  return contains_any(lower, EMAIL_GREETINGS) && contains_any(lower, EMAIL_CLOSINGS);
}

// 100 x rate printed with no decimals, a tie going to the even number.
std::string whole_percent(float share) {
  // nearbyint follows the current rounding mode, by default to nearest even: 5 of 8 facts is
  // 0.625, gives 62.5 and prints as 62.
  const float percent = 100.0f * share;
  return std::to_string(static_cast<long long>(std::nearbyint(percent)));
}

std::string one_decimal_percent(float share) {
  const float percent = 100.0f * share;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(percent));
  return buffer;
}

}  // namespace

// The three helpers count from 1, so e(1) is the first entity of the case. The order of a case's
// fact lists therefore matters: each position has a fixed place in the templates below.
std::string reference_text(const BenchmarkCase& c, BenchmarkMode mode) {
  auto e = [&](std::size_t i) { return entry(c.entities, i - 1); };
  auto n = [&](std::size_t i) { return entry(c.numeric_facts, i - 1); };
  auto a = [&](std::size_t i) { return entry(c.action_facts, i - 1); };
  std::string out;
  auto add = [&out](std::initializer_list<std::string_view> parts) {
    for (auto p : parts) out.append(p);
  };
  switch (mode) {
    case BenchmarkMode::Correction:
      out.assign(c.text);
      break;
    case BenchmarkMode::AtsNote:
      add({"Note ATS\n\nCandidat : ", e(1), "\n\nExpérience :\n- ", e(2), "\n- ", e(3),
           "\n\nSituation :\n- ", n(1), "\n- ", n(2), "\n\nProchaine action :\n- ", a(1), "\n- ",
           a(2)});
      break;
    case BenchmarkMode::ProfessionalEmail:
      add({"Bonjour,\n\nSuite à l'entretien du ", n(1), ", je reviens vers vous concernant ", e(1),
           ". ", a(1), ". ", a(2), "\n\nBien à vous,"});
      break;
    // Reads the entities by role: the first is presented as the candidate, the third follows
    // "Outils" and the sixth "Situation actuelle". A case with fewer than six entities leaves that
    // last place blank.
    case BenchmarkMode::RecruiterSummary:
      add({"Résumé candidat\n\n", e(1), " présente ", n(2), ". Outils : ", e(3),
           ". Situation actuelle : ", e(6), ". Prochaine action : ", a(1), "."});
      break;
  }
  return out;
}

// Works in four steps: the error rates from separate distance functions, a word matrix that also
// allows joined pairs, a walk back through it that names each omitted, substituted or extra word,
// and finally counts that ignore the alignment (excess words, equal endings). Only the middle two
// steps feed the omission, substitution and hallucination figures.
RunMetrics measure_alignment(std::string_view reference, std::string_view output) {
  const std::vector<std::string> r = tokenize_words(reference);
  const std::vector<std::string> o = tokenize_words(output);
  const std::u32string reference_chars = normalize_chars(reference);
  const std::u32string output_chars = normalize_chars(output);
  const std::size_t n = r.size();
  const std::size_t m = o.size();

  RunMetrics metrics;
  metrics.reference_word_count = n;
  metrics.hypothesis_word_count = m;
  metrics.reference_char_count = reference_chars.size();
  metrics.hypothesis_char_count = output_chars.size();

  // Without reference words the error rate stays 0 whatever the output says; the walk back still
  // counts each output word as hallucinated, so three words against nothing give a hallucination
  // rate of 1. An empty output against a real reference is wholly wrong, hence 1.
  if (n == 0) {
    metrics.wer = 0;
  } else if (m == 0) {
    metrics.wer = 1;
  } else {
    metrics.wer = rate(word_levenshtein(r, o), n);
  }
  metrics.cer = rate(reference_chars.empty() ? 0 : levenshtein(reference_chars, output_chars),
                     reference_chars.size());

  // Words as numbers: the matrix compares every reference word with every
  // output word, and equal texts get equal numbers.
  std::unordered_map<std::string_view, std::uint32_t> ids;
  // Both texts must go through the same map, or equal words would get different numbers. A new
  // word gets the map's size before insertion, a known one keeps its number: "le chat le" becomes
  // 0, 1, 0. The keys are views into r and o, which must stay unchanged while the map is in use.
  auto numbered = [&ids](const std::vector<std::string>& words) {
    std::vector<std::uint32_t> out;
    out.reserve(words.size());
    for (const auto& w : words) {
      out.push_back(ids.try_emplace(w, static_cast<std::uint32_t>(ids.size())).first->second);
    }
    return out;
  };
  const std::vector<std::uint32_t> rn = numbered(r);
  const std::vector<std::uint32_t> on = numbered(o);

  // Prepared once per word, because the matrix loop may compare the same word with many partners.
  std::vector<EvalWord> rw;
  std::vector<EvalWord> ow;
  rw.reserve(n);
  ow.reserve(m);
  for (const auto& w : r) rw.push_back(make_eval_word(w));
  for (const auto& w : o) ow.push_back(make_eval_word(w));

  // The walk back needs the whole matrix; counters fit 32 bits for any text
  // whose matrix fits in memory.
  const std::size_t width = m + 1;
  // Cell (i, j) holds the lowest cost of turning the first i reference words into the first j
  // output words, stored row by row.
  std::vector<std::uint32_t> d((n + 1) * width);
  auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return d[i * width + j]; };
  // The borders are the one-sided cases: i reference words against no output are i omissions, and
  // j output words against no reference are j extra words. All other cells build on them.
  for (std::size_t i = 0; i <= n; ++i) at(i, 0) = static_cast<std::uint32_t>(i);
  for (std::size_t j = 0; j <= m; ++j) at(0, j) = static_cast<std::uint32_t>(j);
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      // The three ordinary moves: match or substitute, omit a reference word, accept an extra
      // output word.
      std::uint32_t best = std::min({at(i - 1, j - 1) + (rn[i - 1] == on[j - 1] ? 0u : 1u),
                                     at(i - 1, j) + 1, at(i, j - 1) + 1});
      // Two reference words may meet one output word for a cost of 1. For "porte feuille" against
      // "portefeuille" the ordinary moves cost 2 and this one 0 + 1. The cost is tested first, so
      // words are compared only where a match would lower the cell.
      if (i >= 2 && at(i - 2, j - 1) + 1 < best && joined_words_match(rw[i - 2], rw[i - 1], ow[j - 1])) {
        best = at(i - 2, j - 1) + 1;
      }
      // The mirror case: one reference word written as two in the output.
      if (j >= 2 && at(i - 1, j - 2) + 1 < best && joined_words_match(ow[j - 2], ow[j - 1], rw[i - 1])) {
        best = at(i - 1, j - 2) + 1;
      }
      at(i, j) = best;
    }
  }

  WordCounts omitted;
  WordCounts hallucinated;
  std::map<std::pair<std::string, std::string>, std::uint64_t> substituted;
  std::size_t i = n;
  std::size_t j = m;
  // Walks from the last cell back to the first, at each step taking a move whose cost explains the
  // cell. Several moves may fit, and the order of the branches settles it: a joined pair goes
  // before a substitution, that before an omission, and an extra word comes last. For "a b"
  // against "c" this reports b replaced by c and a omitted. Reordering the branches would change
  // the reported terms. The tests must mirror those that filled the matrix.
  while (i > 0 || j > 0) {
    const std::uint32_t here = at(i, j);
    if (i > 0 && j > 0 && rn[i - 1] == on[j - 1] && here == at(i - 1, j - 1)) {
      --i;
      --j;
    } else if (i >= 2 && j > 0 && here == at(i - 2, j - 1) + 1 &&
               joined_words_match(rw[i - 2], rw[i - 1], ow[j - 1])) {
      // One substitution uses up two reference words here, so matches, omissions and substitutions
      // together can come to less than the reference word count.
      ++substituted[{r[i - 2] + " " + r[i - 1], o[j - 1]}];
      i -= 2;
      --j;
    } else if (i > 0 && j >= 2 && here == at(i - 1, j - 2) + 1 &&
               joined_words_match(ow[j - 2], ow[j - 1], rw[i - 1])) {
      ++substituted[{r[i - 1], o[j - 2] + " " + o[j - 1]}];
      --i;
      j -= 2;
    } else if (i > 0 && j > 0 && here == at(i - 1, j - 1) + 1) {
      ++substituted[{r[i - 1], o[j - 1]}];
      --i;
      --j;
    } else if (i > 0 && here == at(i - 1, j) + 1) {
      ++omitted[r[i - 1]];
      --i;
    } else if (j > 0 && here == at(i, j - 1) + 1) {
      ++hallucinated[o[j - 1]];
      --j;
    } else {
      // Each cell got its value from one of the moves above, so this is not expected; without it
      // an unexplained cell would keep the loop running without progress.
      break;
    }
  }

  for (const auto& [word, count] : omitted) {
    metrics.omitted_words += count;
    if (is_short_function_word_candidate(word)) metrics.short_omitted_words += count;
  }
  // Whether a substitution counts as short depends on the reference side alone, in line with its
  // denominator, the short words of the reference.
  for (const auto& [pair, count] : substituted) {
    metrics.substituted_words += count;
    if (is_short_function_word_candidate(pair.first)) metrics.short_substituted_words += count;
  }
  for (const auto& [word, count] : hallucinated) metrics.hallucinated_words += count;

  metrics.omitted_terms = term_list(omitted);
  metrics.hallucinated_terms = term_list(hallucinated);
  for (const auto& [pair, count] : substituted) {
    metrics.substituted_terms.push_back(SubstitutionCount{pair.first, pair.second, count});
  }
  // The pairs are unique, so comparing count, reference and hypothesis leaves no ties, and the
  // result is the same on every run although std::sort is not stable.
  std::sort(metrics.substituted_terms.begin(), metrics.substituted_terms.end(),
            [](const SubstitutionCount& a, const SubstitutionCount& b) {
              if (a.count != b.count) return a.count > b.count;
              if (a.reference != b.reference) return a.reference < b.reference;
              return a.hypothesis < b.hypothesis;
            });

  for (const auto& w : r) {
    if (is_short_function_word_candidate(w)) ++metrics.short_reference_word_count;
  }

  // Compares totals and ignores position. A word the reference lacks has an expected count of 0,
  // so even one occurrence is excess: "le le chien" against "le chat" yields one "le" and one
  // "chien", 2 in all.
  const WordCounts reference_counts = word_counts(r);
  WordCounts excess;
  for (const auto& [word, count] : word_counts(o)) {
    auto found = reference_counts.find(word);
    const std::uint64_t expected = found == reference_counts.end() ? 0 : found->second;
    if (count > expected) excess[word] = count - expected;
  }
  for (const auto& [word, count] : excess) metrics.duplicated_words += count;
  metrics.duplicated_terms = term_list(excess);

  // The smaller word count limits the walk from the end, which keeps the unsigned indexes below
  // from wrapping.
  const std::size_t k = std::min({n, m, MAX_SUFFIX_WORDS});
  std::size_t t = 0;
  while (t < k && r[n - 1 - t] == o[m - 1 - t]) ++t;
  metrics.suffix_match_words = t;

  // Only an output at least three words shorter counts as cut off.
  if (m + 2 < n) {
    // With 20 reference words, 15 output words and no equal ending, the tail is 12 and the missing
    // words are min(12, 5) = 5, a score of about 0.42. If the last 12 words agree, the result is
    // 0: the loss lies further up. The subtraction cannot wrap, because t is at most the tail.
    const std::size_t tail = std::min(n, MAX_SUFFIX_WORDS);
    const std::size_t missing = std::min(tail - t, std::min(n - m, tail));
    metrics.end_truncation_score = rate(missing, tail);
  }

  metrics.omission_rate = rate(metrics.omitted_words, n);
  metrics.substitution_rate = rate(metrics.substituted_words, n);
  metrics.short_word_omission_rate =
      rate(metrics.short_omitted_words, metrics.short_reference_word_count);
  metrics.short_word_substitution_rate =
      rate(metrics.short_substituted_words, metrics.short_reference_word_count);
  // Duplicated and hallucinated words belong to the output, so they are divided by its length, not
  // by the reference's.
  metrics.duplication_rate = rate(metrics.duplicated_words, m);
  metrics.hallucination_rate = rate(metrics.hallucinated_words, m);
  return metrics;
}

RunScore score_run(const BenchmarkCase& c, BenchmarkMode mode, std::string_view output) {
  RunScore result;
  result.metrics = measure_alignment(reference_text(c, mode), output);
  auto raise = [&result](IssueKind kind, std::string detail) {
    result.issues.push_back(BenchmarkIssue{kind, std::move(detail)});
  };

  // Names and numbers must survive exactly as written, letter case included.
  std::size_t entities_kept = 0;
  for (std::string_view entity : c.entities) {
    if (contains(output, entity)) {
      ++entities_kept;
    } else {
      raise(IssueKind::ProperNameChanged,
            "Missing entity or named term: '" + std::string(entity) + "'");
    }
  }
  std::size_t numbers_kept = 0;
  for (std::string_view fact : c.numeric_facts) {
    if (contains(output, fact)) {
      ++numbers_kept;
    } else {
      raise(IssueKind::SalaryDateAvailabilityChanged,
            "Missing numeric/date/availability fact: '" + std::string(fact) + "'");
    }
  }
  // Actions, unlike names and numbers, may change letter case, for instance at the start of a
  // sentence, so both sides are lowered.
  const std::string lower_output = unicode::to_lower_full(output);
  std::size_t actions_kept = 0;
  for (std::string_view action : c.action_facts) {
    if (contains(lower_output, unicode::to_lower_full(action))) {
      ++actions_kept;
    } else {
      raise(IssueKind::ActionDropped, "Missing action detail: '" + std::string(action) + "'");
    }
  }
  // The issue takes its kind from the form. This is the one place where InventedFact can arise,
  // and with it that penalty; a form of another kind, TooCreative aside, is reported without
  // lowering the score by itself.
  for (const KnownBadForm& form : c.known_bad_forms) {
    if (contains(lower_output, unicode::to_lower_full(form.bad_text))) {
      raise(form.kind, std::string(form.reason));
    }
  }

  // A case without facts counts as fully kept. The plain rate would be 0 and would raise a
  // dropped-detail issue for nothing.
  const std::size_t fact_total = c.entities.size() + c.numeric_facts.size() + c.action_facts.size();
  const float facts_kept =
      fact_total == 0 ? 1.0f : rate(entities_kept + numbers_kept + actions_kept, fact_total);
  if (facts_kept < 1.0f) {
    raise(IssueKind::ImportantDetailDropped,
          "Only " + whole_percent(facts_kept) + "% of tracked facts were preserved in the output");
  }

  // Full marks unless the mode takes them away: correction keeps all 5, an email gets 5 or 0, and
  // the two note modes get a share, so 2 of 3 markers give about 3.33. Missing markers raise no
  // issue, and a case without markers keeps the 5.
  float mode_shape = MODE_SHAPE_WEIGHT;
  switch (mode) {
    case BenchmarkMode::Correction:
      break;
    case BenchmarkMode::ProfessionalEmail:
      if (!looks_like_email_body(output)) {
        raise(IssueKind::ModeMismatch,
              "Output does not look like an email body for professional_email mode");
        mode_shape = 0;
      }
      break;
    case BenchmarkMode::AtsNote:
    case BenchmarkMode::RecruiterSummary:
      if (!c.section_markers.empty()) {
        std::size_t present = 0;
        for (std::string_view marker : c.section_markers) {
          if (contains(output, marker)) ++present;
        }
        mode_shape = MODE_SHAPE_WEIGHT * static_cast<float>(present) /
                     static_cast<float>(c.section_markers.size());
      }
      break;
  }

  const float h = result.metrics.hallucination_rate;
  if (h > HALLUCINATION_THRESHOLD) {
    raise(IssueKind::TooCreative,
          "Hallucination rate " + one_decimal_percent(h) + "% is above the conservative threshold");
  }

  // An empty fact list earns nothing of its weight: a case must name facts
  // to be scored on them.
  const float e = rate(entities_kept, std::max<std::size_t>(c.entities.size(), 1));
  const float nf = rate(numbers_kept, std::max<std::size_t>(c.numeric_facts.size(), 1));
  const float a = rate(actions_kept, std::max<std::size_t>(c.action_facts.size(), 1));
  // For 3 of 4 entities, all of 2 numbers and 2 actions, and a hallucination rate of 0.1, this is
  // 5 + 22.5 + 20 + 20 + 13.5 + 8.75 = 89.75. A correction case with no facts and no hallucination
  // reaches only 5 + 15 + 10 = 30.
  float score = mode_shape + (ENTITY_WEIGHT * e + NUMERIC_WEIGHT * nf + ACTION_WEIGHT * a +
                              LOW_HALLUCINATION_WEIGHT * (1.0f - std::min(h, 1.0f)) +
                              ALL_FACTS_WEIGHT * facts_kept);
  auto has = [&result](IssueKind kind) {
    return std::any_of(result.issues.begin(), result.issues.end(),
                       [kind](const BenchmarkIssue& i) { return i.kind == kind; });
  };
  // Each penalty applies once however many issues of its kind there are, so the two take off at
  // most 10 points. An issue raised after this point would not count.
  if (has(IssueKind::InventedFact)) score -= CREATIVITY_PENALTY;
  if (has(IssueKind::TooCreative)) score -= CREATIVITY_PENALTY;
  result.score = std::min(100.0f, std::max(0.0f, score));
  return result;
}

}  // namespace brindlow::eval
