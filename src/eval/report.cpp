/*
 * Condenses scored runs into a benchmark report and defines how the report maps to JSON.
 * assemble_benchmark_report calls summarize_profile once per prompt profile; that filters the
 * runs, averages their rates, merges their term lists and tallies their issues. The JSON side is a
 * set of enum tables and member records, which nest along with the types. The texts and keys in
 * them are the file format, so renaming one changes what is written and what can be read back.
 */
#include "eval/report.h"

#include <algorithm>
#include <array>
#include <map>

#include "common/json/json.h"

namespace brindlow::eval {

// The unnamed argument only selects the overload for the enum type; its value is ignored. The
// table is built on the first call and shared afterwards.
const json::EnumTable<PromptProfile>& json_enum_table(PromptProfile) {
  static const json::EnumTable<PromptProfile> TABLE({
      {"baseline", PromptProfile::Baseline},
      {"hardened", PromptProfile::Hardened},
      {"hidden_reordered", PromptProfile::HiddenReordered},
  });
  return TABLE;
}

// These are the texts used in JSON. The names of the actions that serve the modes come from
// mode_action_name instead.
const json::EnumTable<BenchmarkMode>& json_enum_table(BenchmarkMode) {
  static const json::EnumTable<BenchmarkMode> TABLE({
      {"correction", BenchmarkMode::Correction},
      {"ats_note", BenchmarkMode::AtsNote},
      {"professional_email", BenchmarkMode::ProfessionalEmail},
      {"recruiter_summary", BenchmarkMode::RecruiterSummary},
  });
  return TABLE;
}

// A new issue kind needs an entry here and room in ISSUE_KIND_COUNT, because summarize_profile
// uses the enum value as an array index.
const json::EnumTable<IssueKind>& json_enum_table(IssueKind) {
  static const json::EnumTable<IssueKind> TABLE({
      {"proper_name_changed", IssueKind::ProperNameChanged},
      {"company_changed", IssueKind::CompanyChanged},
      {"tool_translated_or_modified", IssueKind::ToolTranslatedOrModified},
      {"salary_date_availability_changed", IssueKind::SalaryDateAvailabilityChanged},
      {"action_dropped", IssueKind::ActionDropped},
      {"invented_fact", IssueKind::InventedFact},
      {"important_detail_dropped", IssueKind::ImportantDetailDropped},
      {"mode_mismatch", IssueKind::ModeMismatch},
      {"too_creative", IssueKind::TooCreative},
  });
  return TABLE;
}

// The kind is passed twice: once to choose the table's overload and once as the value to look up.
std::string_view issue_kind_name(IssueKind kind) { return json_enum_table(kind).text(kind); }

namespace {

// Issue counts travel as a list of two-element arrays, never as an object
// keyed by kind: [["proper_name_changed", 3], ["too_creative", 1]].
// One issue count travels as a [kind, count] pair.
struct IssueCountCodec {
  // Reads the same two-element form that write produces, kind first and count second.
  static Result<void> read(json::Reader& r, IssueCount& out) {
    return json::read_pair(r, out.first, out.second, "a tuple of 2 elements");
  }
  static void write(json::Sink& s, const IssueCount& count) {
    s.begin_array();
    // The kind goes out as its table text rather than as a number, so the file does not depend on
    // the order of the enum.
    s.string(json_enum_table(count.first).text(count.first));
    s.unsigned_integer(count.second);
    s.end_array();
  }
};
using IssueCountsCodec = json::SequenceCodec<std::vector<IssueCount>, IssueCountCodec>;

// Counts added per term over the runs, highest first, then by text; the
// first TOP_TERMS_COUNT kept.
std::vector<TermCount> top_terms(const std::vector<const ModeRun*>& runs,
                                 std::vector<TermCount> RunMetrics::*list) {
  // For example, if one run lists "le" twice and another lists "le" once and "de" three times, the
  // totals are 3 and 3, and "de" comes first because ties go by text.
  std::map<std::string, std::uint64_t> totals;
  for (const ModeRun* run : runs) {
    // The member pointer picks the list, which lets one function serve omitted, duplicated and
    // hallucinated terms.
    for (const TermCount& term : run->metrics.*list) totals[term.word] += term.count;
  }
  std::vector<TermCount> out;
  for (auto& [word, count] : totals) out.push_back(TermCount{word, count});
  // std::sort does not keep the order of equal elements. As each word occurs once in the map,
  // count and then word leave no ties, and the same runs give the same list.
  std::sort(out.begin(), out.end(), [](const TermCount& a, const TermCount& b) {
    if (a.count != b.count) return a.count > b.count;
    return a.word < b.word;
  });
  // Cutting after the sort keeps the highest counts; a shorter list is left as it is.
  if (out.size() > TOP_TERMS_COUNT) out.resize(TOP_TERMS_COUNT);
  return out;
}

// Works like top_terms, but the key is the pair of reference and hypothesis. The direction counts:
// "a" replaced by "b" and "b" replaced by "a" are two separate entries.
std::vector<SubstitutionCount> top_substitutions(const std::vector<const ModeRun*>& runs) {
  std::map<std::pair<std::string, std::string>, std::uint64_t> totals;
  for (const ModeRun* run : runs) {
    for (const SubstitutionCount& s : run->metrics.substituted_terms) {
      totals[{s.reference, s.hypothesis}] += s.count;
    }
  }
  std::vector<SubstitutionCount> out;
  for (auto& [pair, count] : totals) out.push_back(SubstitutionCount{pair.first, pair.second, count});
  // Both words take part in the tie-break, because several pairs can share a reference word and a
  // count.
  std::sort(out.begin(), out.end(), [](const SubstitutionCount& a, const SubstitutionCount& b) {
    if (a.count != b.count) return a.count > b.count;
    if (a.reference != b.reference) return a.reference < b.reference;
    return a.hypothesis < b.hypothesis;
  });
  if (out.size() > TOP_TERMS_COUNT) out.resize(TOP_TERMS_COUNT);
  return out;
}

// A plain mean over runs in which text length plays no part: a rate of 0.1 on a 10-word case and
// 0.3 on a 100-word case average to 0.2.
float mean_of(const std::vector<const ModeRun*>& runs, float RunMetrics::*rate) {
  // From negative zero, so that a profile without runs shows -0.0.
  float sum = -0.0f;
  for (const ModeRun* run : runs) sum += run->metrics.*rate;
  // The divisor is at least 1, so a profile without runs avoids 0/0, which would give NaN.
  return sum / static_cast<float>(std::max<std::size_t>(runs.size(), 1));
}

}  // namespace

// The same shape serves the term lists of a single run and the merged top lists of an aggregate.
const json::Record<TermCount>& TermCount::json_record() {
  static const json::Record<TermCount> RECORD("TermCount", {
      json::required("word", &TermCount::word),
      json::required("count", &TermCount::count),
  });
  return RECORD;
}

// Reference is the expected word and hypothesis the one found in its place; top_substitutions
// relies on the two staying distinct.
const json::Record<SubstitutionCount>& SubstitutionCount::json_record() {
  static const json::Record<SubstitutionCount> RECORD("SubstitutionCount", {
      json::required("reference", &SubstitutionCount::reference),
      json::required("hypothesis", &SubstitutionCount::hypothesis),
      json::required("count", &SubstitutionCount::count),
  });
  return RECORD;
}

// Holds rates, then the word and character counts, then the term lists. Only the rates and the
// term lists feed the profile aggregate; the counts stay with the single run.
const json::Record<RunMetrics>& RunMetrics::json_record() {
  static const json::Record<RunMetrics> RECORD("RunMetrics", {
      json::required("wer", &RunMetrics::wer),
      json::required("cer", &RunMetrics::cer),
      json::required("omission_rate", &RunMetrics::omission_rate),
      json::required("substitution_rate", &RunMetrics::substitution_rate),
      json::required("short_word_omission_rate", &RunMetrics::short_word_omission_rate),
      json::required("short_word_substitution_rate", &RunMetrics::short_word_substitution_rate),
      json::required("duplication_rate", &RunMetrics::duplication_rate),
      json::required("hallucination_rate", &RunMetrics::hallucination_rate),
      json::required("end_truncation_score", &RunMetrics::end_truncation_score),
      json::required("reference_word_count", &RunMetrics::reference_word_count),
      json::required("hypothesis_word_count", &RunMetrics::hypothesis_word_count),
      json::required("reference_char_count", &RunMetrics::reference_char_count),
      json::required("hypothesis_char_count", &RunMetrics::hypothesis_char_count),
      json::required("short_reference_word_count", &RunMetrics::short_reference_word_count),
      json::required("omitted_words", &RunMetrics::omitted_words),
      json::required("substituted_words", &RunMetrics::substituted_words),
      json::required("short_omitted_words", &RunMetrics::short_omitted_words),
      json::required("short_substituted_words", &RunMetrics::short_substituted_words),
      json::required("duplicated_words", &RunMetrics::duplicated_words),
      json::required("hallucinated_words", &RunMetrics::hallucinated_words),
      json::required("suffix_match_words", &RunMetrics::suffix_match_words),
      json::required("omitted_terms", &RunMetrics::omitted_terms),
      json::required("substituted_terms", &RunMetrics::substituted_terms),
      json::required("duplicated_terms", &RunMetrics::duplicated_terms),
      json::required("hallucinated_terms", &RunMetrics::hallucinated_terms),
  });
  return RECORD;
}

// Detail is free text for the reader of the report; the summary tallies issues by kind alone.
const json::Record<BenchmarkIssue>& BenchmarkIssue::json_record() {
  static const json::Record<BenchmarkIssue> RECORD("BenchmarkIssue", {
      json::required("kind", &BenchmarkIssue::kind),
      json::required("detail", &BenchmarkIssue::detail),
  });
  return RECORD;
}

// Case, profile and mode together say which combination produced the output. The cleaned reply is
// stored with its score, so a result can be judged again from the report.
const json::Record<ModeRun>& ModeRun::json_record() {
  static const json::Record<ModeRun> RECORD("ModeRun", {
      json::required("case_id", &ModeRun::case_id),
      json::required("profile", &ModeRun::profile),
      json::required("mode", &ModeRun::mode),
      json::required("score", &ModeRun::score),
      json::required("issues", &ModeRun::issues),
      json::required("metrics", &ModeRun::metrics),
      json::required("output", &ModeRun::output),
  });
  return RECORD;
}

// Carries the same case, profile and mode as a run, so a failure can be traced to the combination
// that gave no output.
const json::Record<RunFailure>& RunFailure::json_record() {
  static const json::Record<RunFailure> RECORD("RunFailure", {
      json::required("case_id", &RunFailure::case_id),
      json::required("profile", &RunFailure::profile),
      json::required("mode", &RunFailure::mode),
      json::required("error", &RunFailure::error),
  });
  return RECORD;
}

// The "global_" rates are filled by mean_of, so they are averages of the per-run rates and not
// rates computed over pooled words.
const json::Record<AggregateMetrics>& AggregateMetrics::json_record() {
  static const json::Record<AggregateMetrics> RECORD("AggregateMetrics", {
      json::required("samples", &AggregateMetrics::samples),
      json::required("global_wer", &AggregateMetrics::global_wer),
      json::required("global_cer", &AggregateMetrics::global_cer),
      json::required("global_omission_rate", &AggregateMetrics::global_omission_rate),
      json::required("global_substitution_rate", &AggregateMetrics::global_substitution_rate),
      json::required("global_short_word_omission_rate",
                     &AggregateMetrics::global_short_word_omission_rate),
      json::required("global_short_word_substitution_rate",
                     &AggregateMetrics::global_short_word_substitution_rate),
      json::required("global_duplication_rate", &AggregateMetrics::global_duplication_rate),
      json::required("global_hallucination_rate", &AggregateMetrics::global_hallucination_rate),
      json::required("average_end_truncation_score",
                     &AggregateMetrics::average_end_truncation_score),
      json::required("top_omitted_terms", &AggregateMetrics::top_omitted_terms),
      json::required("top_substitutions", &AggregateMetrics::top_substitutions),
      json::required("top_duplicated_terms", &AggregateMetrics::top_duplicated_terms),
      json::required("top_hallucinated_terms", &AggregateMetrics::top_hallucinated_terms),
  });
  return RECORD;
}

// Issue counts name their codec explicitly, which gives the list of [kind, count] arrays; the
// other members use the default for their type.
const json::Record<ProfileSummary>& ProfileSummary::json_record() {
  static const json::Record<ProfileSummary> RECORD("ProfileSummary", {
      json::required("profile", &ProfileSummary::profile),
      json::required("runs", &ProfileSummary::runs),
      json::required("average_score", &ProfileSummary::average_score),
      json::required("aggregate", &ProfileSummary::aggregate),
      json::required<IssueCountsCodec>("issue_counts", &ProfileSummary::issue_counts),
  });
  return RECORD;
}

// Summaries, runs and failures are nested lists, so this one record describes the whole file.
const json::Record<BenchmarkReport>& BenchmarkReport::json_record() {
  static const json::Record<BenchmarkReport> RECORD("BenchmarkReport", {
      json::required("provider_id", &BenchmarkReport::provider_id),
      json::required("model", &BenchmarkReport::model),
      json::required("output_count", &BenchmarkReport::output_count),
      json::required("attempted_count", &BenchmarkReport::attempted_count),
      json::required("target_output_count", &BenchmarkReport::target_output_count),
      json::required("summaries", &BenchmarkReport::summaries),
      json::required("runs", &BenchmarkReport::runs),
      json::required("failures", &BenchmarkReport::failures),
  });
  return RECORD;
}

// Builds the summary from the runs of one profile; the others are skipped, so the full list can be
// passed for each profile. A profile without runs still yields a summary, with zero samples and
// empty lists.
ProfileSummary summarize_profile(PromptProfile profile, const std::vector<ModeRun>& runs) {
  // These pointers refer to elements of the caller's vector. They stay valid because the vector is
  // not changed during the call, and none of them is kept in the summary.
  std::vector<const ModeRun*> selected;
  for (const ModeRun& run : runs) {
    if (run.profile == profile) selected.push_back(&run);
  }
  const std::size_t n = selected.size();

  ProfileSummary summary;
  summary.profile = profile;
  summary.runs = n;
  // Without runs the average score keeps the member's initial value, while the rates below come
  // from mean_of and are -0.0.
  if (n > 0) {
    float total = 0;
    // Scores of 80 and 90 give a total of 170 and an average of 85; failed requests have no run
    // and so do not lower it.
    for (const ModeRun* run : selected) total += run->score;
    summary.average_score = total / static_cast<float>(n);
  }

  AggregateMetrics& a = summary.aggregate;
  a.samples = n;
  a.global_wer = mean_of(selected, &RunMetrics::wer);
  a.global_cer = mean_of(selected, &RunMetrics::cer);
  a.global_omission_rate = mean_of(selected, &RunMetrics::omission_rate);
  a.global_substitution_rate = mean_of(selected, &RunMetrics::substitution_rate);
  a.global_short_word_omission_rate = mean_of(selected, &RunMetrics::short_word_omission_rate);
  a.global_short_word_substitution_rate =
      mean_of(selected, &RunMetrics::short_word_substitution_rate);
  a.global_duplication_rate = mean_of(selected, &RunMetrics::duplication_rate);
  a.global_hallucination_rate = mean_of(selected, &RunMetrics::hallucination_rate);
  a.average_end_truncation_score = mean_of(selected, &RunMetrics::end_truncation_score);
  a.top_omitted_terms = top_terms(selected, &RunMetrics::omitted_terms);
  a.top_substitutions = top_substitutions(selected);
  a.top_duplicated_terms = top_terms(selected, &RunMetrics::duplicated_terms);
  a.top_hallucinated_terms = top_terms(selected, &RunMetrics::hallucinated_terms);

  std::array<std::uint64_t, ISSUE_KIND_COUNT> counts{};
  for (const ModeRun* run : selected) {
    // Counts issues, not runs: a run with two issues of the same kind adds 2. The enum value is
    // the index, so the kinds must run from 0 to ISSUE_KIND_COUNT - 1 without gaps.
    for (const BenchmarkIssue& issue : run->issues) ++counts[static_cast<std::size_t>(issue.kind)];
  }
  for (std::size_t k = 0; k < counts.size(); ++k) {
    // Kinds that did not occur are left out, and the rest follow enum order rather than size.
    // Counts of 2, 0 and 1 for the first three kinds become two entries, for the first and the
    // third.
    if (counts[k] > 0) summary.issue_counts.emplace_back(static_cast<IssueKind>(k), counts[k]);
  }
  return summary;
}

// Takes its strings and lists by value, so a caller can move them in and the report takes them
// over without copying.
BenchmarkReport assemble_benchmark_report(std::string provider_id, std::string model,
                                          std::uint64_t attempted_count, std::vector<ModeRun> runs,
                                          std::vector<RunFailure> failures) {
  BenchmarkReport report;
  report.provider_id = std::move(provider_id);
  report.model = std::move(model);
  // Must be read before the runs are moved into the report further down.
  report.output_count = runs.size();
  report.attempted_count = attempted_count;
  // A fixed target, independent of how many cases were selected, so it can differ from both the
  // output count and the attempted count.
  report.target_output_count = TARGET_OUTPUT_COUNT;
  for (PromptProfile profile : PROMPT_PROFILES) {
    // One summary per profile, in the order of PROMPT_PROFILES, including profiles whose requests
    // all failed.
    report.summaries.push_back(summarize_profile(profile, runs));
  }
  // Moved only now, because the count and the summaries above still read the vector.
  report.runs = std::move(runs);
  report.failures = std::move(failures);
  return report;
}

// Writes into a sink the caller owns, for output that need not be held as one string first.
void write_benchmark_report(json::Sink& sink, const BenchmarkReport& report) {
  json::write(sink, report);
}

// Goes through the same record as write_benchmark_report, so both carry the same members.
std::string benchmark_report_pretty_json(const BenchmarkReport& report) {
  return json::to_pretty(report);
}

}  // namespace brindlow::eval
