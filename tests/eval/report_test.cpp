/*
 * Checks how benchmark runs are folded into per-profile summaries and how the finished report is
 * written as JSON. The summary tests build ModeRun records by hand and call summarize_profile; the
 * JSON tests pass runs and failures through assemble_benchmark_report and then to text. That text
 * is held to its contract by literal fragments, by a parse back into the same record, and by a
 * golden file together with a Python script that inspects key order, number types and layout. A
 * change to field order, sorting or number formatting therefore shows up here in several places at
 * once.
 */
#include "eval/report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "common/json/json.h"
#include "support/build_paths.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow::eval {
namespace {

// Both lists are taken by value and moved in, so a caller may pass a named vector such as many and
// keep it. The rates in metrics stay at their defaults until a test sets them afterwards.
ModeRun summary_run_with_terms(PromptProfile profile, float score, std::vector<TermCount> omitted,
                       std::vector<BenchmarkIssue> issues = {}) {
  ModeRun run;
  run.case_id = "ilona_base";
  run.profile = profile;
  run.score = score;
  run.metrics.omitted_terms = std::move(omitted);
  run.issues = std::move(issues);
  return run;
}

// Twelve distinct omitted words reach the Hardened summary: mai plus the eleven in many. Sorting
// by falling count and then by word gives mai 5 (3 + 2), beta 2 (1 + 1), and then alpha and
// charlie to india at 1, which fills the ten places.
TEST(EvalProfileSummary, AddsTermsOverRunsAndKeepsTheTopTen) {
  std::vector<TermCount> many;
  // The words go in from last to first in the alphabet, so a summary that kept insertion order on
  // equal counts would put kilo ahead of alpha and fail.
  for (const char* w : {"kilo", "juliet", "india", "hotel", "golf", "foxtrot", "echo", "delta",
                        "charlie", "beta", "alpha"}) {
    many.push_back(TermCount{w, 1});
  }
  // The Baseline run sits between the Hardened ones with a count of 9, more than the mai total, so
  // a missing profile filter would put its word at the top. It would also pull the mean score from
  // 80 down to 62.5.
  std::vector<ModeRun> runs = {
      summary_run_with_terms(PromptProfile::Hardened, 80, {{"mai", 3}, {"beta", 1}}),
      summary_run_with_terms(PromptProfile::Baseline, 10, {{"ignored", 9}}),
      summary_run_with_terms(PromptProfile::Hardened, 90, many),
      summary_run_with_terms(PromptProfile::Hardened, 70, {{"mai", 2}}),
  };
  // The run at index 3 keeps a word error rate of 0, and that zero still counts in the mean: (0.5
  // + 0.25 + 0) / 3 = 0.25.
  runs[0].metrics.wer = 0.5f;
  runs[2].metrics.wer = 0.25f;
  // Substitutions are added per pair of words, not per reference word: de to du gets 1 + 1 = 2
  // while de to des stays a separate entry with 2. With le to la also at 2 the three tie, and the
  // order falls to the reference word and then to the hypothesis.
  runs[0].metrics.substituted_terms = {{"le", "la", 2}, {"de", "du", 1}};
  runs[3].metrics.substituted_terms = {{"de", "du", 1}, {"de", "des", 2}};

  const ProfileSummary s = summarize_profile(PromptProfile::Hardened, runs);
  EXPECT_EQ(s.profile, PromptProfile::Hardened);
  EXPECT_EQ(s.runs, 3u);
  EXPECT_EQ(s.aggregate.samples, 3u);
  EXPECT_FLOAT_EQ(s.average_score, 80.0f);
  EXPECT_FLOAT_EQ(s.aggregate.global_wer, 0.25f);  // a mean of the runs' rates
  // An ASSERT, since the lines below index up to element 9 and would read past the end of a
  // shorter list.
  ASSERT_EQ(s.aggregate.top_omitted_terms.size(), TOP_TERMS_COUNT);
  EXPECT_EQ(s.aggregate.top_omitted_terms[0], (TermCount{"mai", 5}));
  EXPECT_EQ(s.aggregate.top_omitted_terms[1], (TermCount{"beta", 2}));
  EXPECT_EQ(s.aggregate.top_omitted_terms[2], (TermCount{"alpha", 1}));
  EXPECT_EQ(s.aggregate.top_omitted_terms[9].word, "india");  // juliet and kilo are cut
  EXPECT_EQ(s.aggregate.top_substitutions,
            (std::vector<SubstitutionCount>{{"de", "des", 2}, {"de", "du", 2}, {"le", "la", 2}}));
}

TEST(EvalProfileSummary, IssueCountsInKindOrderAndEmptyProfiles) {
  // The first run lists TooCreative before ProperNameChanged, yet the summary gives them the other
  // way round, so the order of first sight does not count. The Python check further down holds the
  // same order to its list of kinds.
  const std::vector<ModeRun> runs = {
      summary_run_with_terms(PromptProfile::Baseline, 50, {},
                     {{IssueKind::TooCreative, "a"}, {IssueKind::ProperNameChanged, "b"}}),
      summary_run_with_terms(PromptProfile::Baseline, 50, {}, {{IssueKind::ProperNameChanged, "c"}}),
  };
  const ProfileSummary s = summarize_profile(PromptProfile::Baseline, runs);
  EXPECT_EQ(s.issue_counts, (std::vector<IssueCount>{{IssueKind::ProperNameChanged, 2},
                                                     {IssueKind::TooCreative, 1}}));

  // No run has this profile, and a summary is still returned, with zero runs. Its score falls back
  // to +0.0 but its averaged rates to -0.0, and the report prints them with that difference.
  const ProfileSummary none = summarize_profile(PromptProfile::HiddenReordered, runs);
  EXPECT_EQ(none.runs, 0u);
  EXPECT_EQ(none.average_score, 0.0f);
  // Zero and negative zero compare equal, so the EXPECT_EQ above cannot tell them apart; signbit
  // can. The sign matters because it reaches the JSON text, which is compared as a whole with the
  // golden file.
  EXPECT_FALSE(std::signbit(none.average_score));
  EXPECT_TRUE(std::signbit(none.aggregate.global_wer));
  EXPECT_TRUE(std::signbit(none.aggregate.average_end_truncation_score));
  EXPECT_TRUE(none.issue_counts.empty());
}

// Most fragments include the trailing comma, so that a value such as 0.6 cannot match the start of
// a longer number. issue_counts has no comma because it is the last key of a summary.
TEST(EvalReportJson, NumberFormsEmptyListsAndEscaping) {
  ModeRun run;
  run.case_id = "teodor_nodejs";
  run.profile = PromptProfile::HiddenReordered;
  run.mode = BenchmarkMode::ProfessionalEmail;
  run.score = 100;
  // These two are printed with as few digits as bring back the same 32-bit value: 2/3 becomes
  // 0.6666667 and 0.6f becomes 0.6, not the longer digits they would show once widened to double.
  run.metrics.wer = 2.0f / 3.0f;
  run.metrics.cer = 0.6f;
  // JSON has no NaN, so this rate has to come out as null.
  run.metrics.omission_rate = std::numeric_limits<float>::quiet_NaN();
  run.output = "Bonjour \"Teodor\",\nà mardi\t\x01";
  RunFailure failure{"ilona_short", PromptProfile::Hardened, BenchmarkMode::AtsNote,
                     "API request failed with status 429: {\"error\":\"rate limit\"}"};
  // One run and one failure, with 2 passed as the count. The run belongs to HiddenReordered, so
  // the other two profiles are summarised without runs, and that is where the -0.0 rate and the
  // 0.0 average score searched for below come from.
  BenchmarkReport report = assemble_benchmark_report("custom", "m1", 2, {run}, {failure});
  const std::string text = benchmark_report_pretty_json(report);

  EXPECT_NE(text.find("\"score\": 100.0,"), std::string::npos);
  EXPECT_NE(text.find("\"wer\": 0.6666667,"), std::string::npos);
  EXPECT_NE(text.find("\"cer\": 0.6,"), std::string::npos);
  EXPECT_NE(text.find("\"omission_rate\": null,"), std::string::npos);
  EXPECT_NE(text.find("\"global_wer\": -0.0,"), std::string::npos);
  EXPECT_NE(text.find("\"average_score\": 0.0,"), std::string::npos);
  EXPECT_NE(text.find("\"issues\": [],"), std::string::npos);
  EXPECT_NE(text.find("\"issue_counts\": []"), std::string::npos);
  EXPECT_NE(text.find("\"output\": \"Bonjour \\\"Teodor\\\",\\nà mardi\\t\\u0001\""),
            std::string::npos);
  EXPECT_NE(text.find("\"mode\": \"professional_email\""), std::string::npos);
  EXPECT_NE(text.find("\"profile\": \"hidden_reordered\""), std::string::npos);
  EXPECT_NE(text.find("\"target_output_count\": 50,"), std::string::npos);
  EXPECT_TRUE(text.starts_with("{\n  \"provider_id\": \"custom\",\n  \"model\": \"m1\",\n"));
  EXPECT_TRUE(text.ends_with("\n}"));

  // An issue count is written as a two-element array of kind and number, not as an object with
  // named keys. The report above has no issues, so a summary filled by hand supplies them.
  ProfileSummary counted;
  counted.issue_counts = {{IssueKind::CompanyChanged, 2}, {IssueKind::ModeMismatch, 1}};
  const std::string compact = json::to_compact(counted);
  EXPECT_NE(compact.find("\"issue_counts\":[[\"company_changed\",2],[\"mode_mismatch\",1]]"),
            std::string::npos);

  // The records read back what they wrote (null is no 32-bit float).
  run.metrics.omission_rate = 0.5f;
  // Assembled anew because the first report holds its own copy of the run with the NaN. NaN is
  // unequal even to itself, so the comparison below could not succeed with it.
  report = assemble_benchmark_report("custom", "m1", 2, {run}, {failure});
  auto again = json::from_text<BenchmarkReport>(benchmark_report_pretty_json(report));
  ASSERT_TRUE(again.is_ok()) << again.error();
  EXPECT_EQ(*again, report);
}

// A scripted benchmark of one model: outputs a model might give, scored as
// the run loop scores them, with a failed request among them.
BenchmarkReport scripted_benchmark_report() {
  // Local copies of the builtin cases. The steps hold pointers to them, so they must stay in scope
  // until the scoring loop is done.
  const BenchmarkCase base = *find_builtin_case("ilona_base");
  const BenchmarkCase teodor = *find_builtin_case("teodor_nodejs");
  struct Step {
    const BenchmarkCase* c;
    PromptProfile profile;
    BenchmarkMode mode;
    std::string output;
  };
  // The outputs differ in quality: the first repeats the source in Correction mode and earns 100,
  // the note writes LinkedIn Recruteur where the reference has LinkedIn Recruiter, and the last
  // summary leaves out Notion. Their wording feeds the golden file, so an edit here changes the
  // expected report.
  const std::vector<Step> steps = {
      {&base, PromptProfile::Baseline, BenchmarkMode::Correction, std::string(base.text)},
      {&base, PromptProfile::Baseline, BenchmarkMode::AtsNote,
       "Note ATS\n\nCandidat : Ilona Ostrevani\n\nExpérience :\n- DevOps, LinkedIn Recruteur, "
       "Greenhouse, Notion\n- 5 ans chez HireLoom à Montréal\n\nSituation :\n- 6 mai\n- 82 000 "
       "dollars, vise 90 000 à 95 000 dollars, 4 semaines\n\nProchaine action :\n- test écrit "
       "demain matin\n- suivi vendredi à 14 h"},
      {&teodor, PromptProfile::Hardened, BenchmarkMode::ProfessionalEmail,
       "Bonjour,\n\nSuite à l'entretien du 12 juin, je reviens vers vous concernant Teodor "
       "Valkiren, 7 ans dans une entreprise de haute technologie, Node.js.\n\nCordialement,"},
      {&teodor, PromptProfile::HiddenReordered, BenchmarkMode::RecruiterSummary,
       "Résumé candidat\n\nTeodor Valkiren présente 7 ans. Outils : Node.js. Prochaine action : "
       "test Node.js demain matin."},
  };
  std::vector<ModeRun> runs;
  for (const Step& step : steps) {
    // Issues and metrics are moved out of s, which is not used again; the output is copied because
    // the steps are const.
    RunScore s = score_run(*step.c, step.mode, step.output);
    runs.push_back(ModeRun{std::string(step.c->id), step.profile, step.mode, s.score,
                           std::move(s.issues), std::move(s.metrics), step.output});
  }
  // The failed request appears among the failures but not among the runs: four outputs plus this
  // failure make the 5 passed below.
  std::vector<RunFailure> failures = {
      {"teodor_nodejs", PromptProfile::Hardened, BenchmarkMode::Correction,
       "Provider 'custom' returned an empty result for case 'teodor_nodejs' in mode 'Correction'"},
  };
  return assemble_benchmark_report("custom", "scripted-model", 5, std::move(runs), std::move(failures));
}

// Takes the report's path as its argument and stops at the first failed assertion. The pairs hook
// keeps objects as lists of key and value, so key order and repeated keys stay visible, which a
// dict would hide. Types are compared with type() because Python counts True as an int, and a rate
// must be spelled with a fraction or exponent to parse as float. The last assertion prints the
// parsed data again with json.dumps and wants the same text, which ties the C++ writer to Python's
// spelling of numbers, escapes and empty lists.
const char* const REPORT_CHECK_SCRIPT = R"PY(
import json, sys
path = sys.argv[1]
text = open(path, encoding='utf-8').read()
report = json.loads(text, object_pairs_hook=lambda pairs: pairs)

def keys(pairs):
    return [k for k, _ in pairs]

def obj(pairs):
    return dict(pairs)

REPORT = ['provider_id', 'model', 'output_count', 'attempted_count', 'target_output_count',
          'summaries', 'runs', 'failures']
SUMMARY = ['profile', 'runs', 'average_score', 'aggregate', 'issue_counts']
AGGREGATE = ['samples', 'global_wer', 'global_cer', 'global_omission_rate',
             'global_substitution_rate', 'global_short_word_omission_rate',
             'global_short_word_substitution_rate', 'global_duplication_rate',
             'global_hallucination_rate', 'average_end_truncation_score', 'top_omitted_terms',
             'top_substitutions', 'top_duplicated_terms', 'top_hallucinated_terms']
RUN = ['case_id', 'profile', 'mode', 'score', 'issues', 'metrics', 'output']
RATES = ['wer', 'cer', 'omission_rate', 'substitution_rate', 'short_word_omission_rate',
         'short_word_substitution_rate', 'duplication_rate', 'hallucination_rate',
         'end_truncation_score']
COUNTS = ['reference_word_count', 'hypothesis_word_count', 'reference_char_count',
          'hypothesis_char_count', 'short_reference_word_count', 'omitted_words',
          'substituted_words', 'short_omitted_words', 'short_substituted_words',
          'duplicated_words', 'hallucinated_words', 'suffix_match_words']
METRICS = RATES + COUNTS + ['omitted_terms', 'substituted_terms', 'duplicated_terms',
                            'hallucinated_terms']
FAILURE = ['case_id', 'profile', 'mode', 'error']
KINDS = ['proper_name_changed', 'company_changed', 'tool_translated_or_modified',
         'salary_date_availability_changed', 'action_dropped', 'invented_fact',
         'important_detail_dropped', 'mode_mismatch', 'too_creative']

def is_count(v):
    return type(v) is int and v >= 0

def term(pairs):
    assert keys(pairs) == ['word', 'count'], keys(pairs)
    assert is_count(obj(pairs)['count'])

def substitution(pairs):
    assert keys(pairs) == ['reference', 'hypothesis', 'count'], keys(pairs)
    assert is_count(obj(pairs)['count'])

assert keys(report) == REPORT, keys(report)
r = obj(report)
for k in ['output_count', 'attempted_count', 'target_output_count']:
    assert is_count(r[k]), k
assert [obj(s)['profile'] for s in r['summaries']] == ['baseline', 'hardened', 'hidden_reordered']
for s in r['summaries']:
    assert keys(s) == SUMMARY, keys(s)
    so = obj(s)
    assert is_count(so['runs']) and type(so['average_score']) is float
    assert keys(so['aggregate']) == AGGREGATE, keys(so['aggregate'])
    agg = obj(so['aggregate'])
    assert is_count(agg['samples'])
    for k in AGGREGATE[1:10]:
        assert type(agg[k]) is float, k
    for k in ['top_omitted_terms', 'top_duplicated_terms', 'top_hallucinated_terms']:
        for t in agg[k]:
            term(t)
    for t in agg['top_substitutions']:
        substitution(t)
    for pair in so['issue_counts']:
        assert type(pair) is list and len(pair) == 2 and pair[0] in KINDS and is_count(pair[1])
    assert [KINDS.index(p[0]) for p in so['issue_counts']] == sorted(KINDS.index(p[0]) for p in so['issue_counts'])
assert len(r['runs']) == r['output_count']
for run in r['runs']:
    assert keys(run) == RUN, keys(run)
    ro = obj(run)
    assert type(ro['score']) is float and 0.0 <= ro['score'] <= 100.0
    for issue in ro['issues']:
        assert keys(issue) == ['kind', 'detail'] and obj(issue)['kind'] in KINDS
    assert keys(ro['metrics']) == METRICS, keys(ro['metrics'])
    m = obj(ro['metrics'])
    for k in RATES:
        assert type(m[k]) is float, k
    for k in COUNTS:
        assert is_count(m[k]), k
    for k in ['omitted_terms', 'duplicated_terms', 'hallucinated_terms']:
        for t in m[k]:
            term(t)
    for t in m['substituted_terms']:
        substitution(t)
for failure in r['failures']:
    assert keys(failure) == FAILURE, keys(failure)
# The layout is the standard two-space pretty form without a final line feed.
plain = json.loads(text)
assert json.dumps(plain, indent=2, ensure_ascii=False) == text
print('report ok')
)PY";

// The two halves catch different mistakes: the golden file notices a changed value, and the script
// notices a wrong type or layout that a freshly rewritten golden file would have taken over.
TEST(EvalReportJson, ScriptedRunMatchesTheGoldenReportAndReadsBackInPython) {
  const BenchmarkReport report = scripted_benchmark_report();
  EXPECT_EQ(report.output_count, 4u);
  EXPECT_EQ(report.runs[0].score, 100.0f);
  const std::string text = benchmark_report_pretty_json(report);

  // Located through the source directory, so the test does not depend on where it is started and
  // an update lands in the tree itself.
  const std::filesystem::path golden =
      std::filesystem::path(BRINDLOW_SOURCE_DIR) / "tests/eval/data/benchmark_report.golden.json";
  // The variable counts as set whatever its value, even 0 or empty. The write comes before the
  // read, so an updating run compares the text with itself and leaves the Python check as the real
  // test.
  if (std::getenv("BRINDLOW_UPDATE_GOLDEN") != nullptr) testing::write_file(golden, text);
  ASSERT_TRUE(std::filesystem::exists(golden)) << golden;
  EXPECT_EQ(text, testing::read_file(golden)) << "set BRINDLOW_UPDATE_GOLDEN=1 to rewrite it";

  testing::TempDir dir;
  const std::filesystem::path path = dir / "postprocess-benchmark.json";
  testing::write_file(path, text);
  // The script goes in through -c, so the path arrives as sys.argv[1]. A failed assertion ends
  // Python with a nonzero code and puts its message on the error stream, which the expectation
  // below prints.
  const auto result =
      testing::run_process({"/usr/bin/python3", "-c", REPORT_CHECK_SCRIPT, path.string()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "report ok\n");
}

}  // namespace
}  // namespace brindlow::eval
