#pragma once
// Scoring of one benchmark run: the output of one case in one mode is
// aligned with a reference text built from the case (word and character
// error rates, omitted, substituted, duplicated and hallucinated words, a
// truncated ending), checked for the case's facts, known-bad renderings and
// the mode's shape, and condensed into a score from 0 to 100.
//
// Pure functions; they never fail and may run on any thread. Rates are
// single-precision quotients of counts, 0 when the denominator is 0; every
// list is sorted (count, largest first, then text in ascending byte order).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "eval/benchmark_cases.h"
#include "eval/benchmark_modes.h"

namespace brindlow::json {
template <class T>
class Record;
}

namespace brindlow::eval {

struct TermCount {
  std::string word;
  std::uint64_t count = 0;

  static const json::Record<TermCount>& json_record();
  bool operator==(const TermCount&) const = default;
};

// A joined pair's text is its two words with one space between them.
struct SubstitutionCount {
  std::string reference;
  std::string hypothesis;
  std::uint64_t count = 0;

  static const json::Record<SubstitutionCount>& json_record();
  bool operator==(const SubstitutionCount&) const = default;
};

// The alignment of an output with its reference. The field order is the
// order of the report's keys.
struct RunMetrics {
  float wer = 0;
  float cer = 0;
  float omission_rate = 0;
  float substitution_rate = 0;
  float short_word_omission_rate = 0;
  float short_word_substitution_rate = 0;
  float duplication_rate = 0;
  float hallucination_rate = 0;
  // Share of the reference's last words missing from a clearly shorter output.
  float end_truncation_score = 0;
  std::uint64_t reference_word_count = 0;
  std::uint64_t hypothesis_word_count = 0;
  std::uint64_t reference_char_count = 0;
  std::uint64_t hypothesis_char_count = 0;
  std::uint64_t short_reference_word_count = 0;
  std::uint64_t omitted_words = 0;
  std::uint64_t substituted_words = 0;
  std::uint64_t short_omitted_words = 0;
  std::uint64_t short_substituted_words = 0;
  std::uint64_t duplicated_words = 0;
  std::uint64_t hallucinated_words = 0;
  std::uint64_t suffix_match_words = 0;
  std::vector<TermCount> omitted_terms;
  std::vector<SubstitutionCount> substituted_terms;
  std::vector<TermCount> duplicated_terms;
  std::vector<TermCount> hallucinated_terms;

  static const json::Record<RunMetrics>& json_record();
  bool operator==(const RunMetrics&) const = default;
};

struct BenchmarkIssue {
  IssueKind kind = IssueKind::InventedFact;
  std::string detail;

  static const json::Record<BenchmarkIssue>& json_record();
  bool operator==(const BenchmarkIssue&) const = default;
};

struct RunScore {
  float score = 0;
  // In the order raised.
  std::vector<BenchmarkIssue> issues;
  RunMetrics metrics;
};

// Equal trailing words counted by `suffix_match_words`, at most this many.
inline constexpr std::size_t MAX_SUFFIX_WORDS = 12;
// An output whose hallucination rate is strictly above this is too creative.
inline constexpr float HALLUCINATION_THRESHOLD = 0.2f;

// What the output of `mode` should resemble: the case text itself for
// correction, otherwise a text of that mode's shape built from the case's
// facts.
std::string reference_text(const BenchmarkCase& benchmark_case, BenchmarkMode mode);

// Compound-aware alignment of `output` with `reference` ("porte feuille"
// against "portefeuille" is one substitution, not two edits).
RunMetrics measure_alignment(std::string_view reference, std::string_view output);

// The whole scoring of one run: metrics, issues and score.
RunScore score_run(const BenchmarkCase& benchmark_case, BenchmarkMode mode, std::string_view output);

}  // namespace brindlow::eval
