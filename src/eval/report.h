#pragma once
// The benchmark report of one model: every scored run with its issues,
// metrics and output, every failed run, and one summary per prompt profile;
// and its JSON form (keys in declaration order, 32-bit floats in their
// shortest round-trip text with ".0" on whole values, counts in decimal,
// issue counts as [kind, count] pairs).
//
// Plain values; the functions are pure and thread-safe. Nothing here sorts
// what it writes: lists are written in the order the record holds them.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "eval/benchmark_modes.h"
#include "eval/scoring.h"

namespace brindlow::json {
class Sink;
template <class E>
class EnumTable;
}  // namespace brindlow::json

namespace brindlow::eval {

// The number of scored outputs a full benchmark aims at, reported beside
// the actual count.
inline constexpr std::uint64_t TARGET_OUTPUT_COUNT = 50;
// Entries kept in each top list of a summary.
inline constexpr std::size_t TOP_TERMS_COUNT = 10;

struct ModeRun {
  std::string case_id;
  PromptProfile profile = PromptProfile::Baseline;
  BenchmarkMode mode = BenchmarkMode::Correction;
  float score = 0;
  std::vector<BenchmarkIssue> issues;
  RunMetrics metrics;
  std::string output;

  static const json::Record<ModeRun>& json_record();
  bool operator==(const ModeRun&) const = default;
};

// A request that failed or came back without text; it is reported, not
// scored, and does not end the benchmark.
struct RunFailure {
  std::string case_id;
  PromptProfile profile = PromptProfile::Baseline;
  BenchmarkMode mode = BenchmarkMode::Correction;
  std::string error;

  static const json::Record<RunFailure>& json_record();
  bool operator==(const RunFailure&) const = default;
};

// Means of the per-run rates (not rates of pooled counts) and the most
// frequent terms over the runs of one profile.
struct AggregateMetrics {
  std::uint64_t samples = 0;
  float global_wer = 0;
  float global_cer = 0;
  float global_omission_rate = 0;
  float global_substitution_rate = 0;
  float global_short_word_omission_rate = 0;
  float global_short_word_substitution_rate = 0;
  float global_duplication_rate = 0;
  float global_hallucination_rate = 0;
  float average_end_truncation_score = 0;
  std::vector<TermCount> top_omitted_terms;
  std::vector<SubstitutionCount> top_substitutions;
  std::vector<TermCount> top_duplicated_terms;
  std::vector<TermCount> top_hallucinated_terms;

  static const json::Record<AggregateMetrics>& json_record();
  bool operator==(const AggregateMetrics&) const = default;
};

using IssueCount = std::pair<IssueKind, std::uint64_t>;

struct ProfileSummary {
  PromptProfile profile = PromptProfile::Baseline;
  std::uint64_t runs = 0;
  float average_score = 0;
  AggregateMetrics aggregate;
  // Kinds that occur, in kind order; written as [["kind", count], ...].
  std::vector<IssueCount> issue_counts;

  static const json::Record<ProfileSummary>& json_record();
  bool operator==(const ProfileSummary&) const = default;
};

struct BenchmarkReport {
  std::string provider_id;
  std::string model;
  std::uint64_t output_count = 0;
  std::uint64_t attempted_count = 0;
  std::uint64_t target_output_count = TARGET_OUTPUT_COUNT;
  std::vector<ProfileSummary> summaries;
  std::vector<ModeRun> runs;
  std::vector<RunFailure> failures;

  static const json::Record<BenchmarkReport>& json_record();
  bool operator==(const BenchmarkReport&) const = default;
};

// The summary of the runs of `profile` among `runs`. Without any run: 0
// runs, an average score of 0 and the nine means at negative zero (the sums
// start there).
ProfileSummary summarize_profile(PromptProfile profile, const std::vector<ModeRun>& runs);

// A model's report from its runs and failures in run order: one summary per
// profile, in profile order, and the output count of the scored runs.
BenchmarkReport assemble_benchmark_report(std::string provider_id, std::string model,
                                          std::uint64_t attempted_count, std::vector<ModeRun> runs,
                                          std::vector<RunFailure> failures);

// Writes the report through any JSON writer (a comparison of several models
// embeds each report this way).
void write_benchmark_report(json::Sink& sink, const BenchmarkReport& report);
// The pretty form with two-space indentation and no final line feed, as
// report files hold it.
std::string benchmark_report_pretty_json(const BenchmarkReport& report);

// The JSON texts of the enumerations, for codecs of records that hold them.
const json::EnumTable<PromptProfile>& json_enum_table(PromptProfile);
const json::EnumTable<BenchmarkMode>& json_enum_table(BenchmarkMode);
const json::EnumTable<IssueKind>& json_enum_table(IssueKind);

}  // namespace brindlow::eval
