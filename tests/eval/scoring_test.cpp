/*
 * Checks the scoring of a model's output against a benchmark case, from word alignment up to the
 * final number. measure_alignment compares two texts and yields rates and term lists;
 * reference_text builds the text an output is compared with in a given mode; score_run joins these
 * with the case's facts, known bad forms and section markers to give issues and a score from 0 to
 * 100. The tests follow that order. Small scripted cases isolate one part of the score at a time,
 * and the builtin cases check that the parts add up.
 */
#include "eval/scoring.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "eval/metrics.h"

namespace brindlow::eval {
namespace {

using Terms = std::vector<TermCount>;
using Substitutions = std::vector<SubstitutionCount>;

// Keeps the order in which score_run reported the issues, so a comparison with a list checks order
// and number as well as kinds.
std::vector<IssueKind> issue_kinds_of(const RunScore& s) {
  std::vector<IssueKind> out;
  for (const auto& issue : s.issues) out.push_back(issue.kind);
  return out;
}

// For tests where other issues may stand beside the one of interest.
bool score_has_issue(const RunScore& s, IssueKind kind) {
  for (const auto& issue : s.issues) {
    if (issue.kind == kind) return true;
  }
  return false;
}

// Leaves the facts, bad forms and markers empty. Such a case tops out at 30 points in Correction
// mode, because empty fact lists earn nothing; a test adds the lists it wants to measure.
BenchmarkCase scripted_scoring_case(std::string_view text) {
  BenchmarkCase c;
  c.id = "scripted";
  c.text = text;
  return c;
}

// Letter case is ignored for words and for characters alike: Le against le and le against LE still
// give exactly 0 for both error rates.
TEST(EvalAlignment, IdenticalTextsHaveNoErrors) {
  const RunMetrics m = measure_alignment("Le chat dort sur le tapis.", "le chat dort sur LE tapis.");
  EXPECT_EQ(m.wer, 0.0f);
  EXPECT_EQ(m.cer, 0.0f);
  EXPECT_EQ(m.omitted_words + m.substituted_words + m.hallucinated_words + m.duplicated_words, 0u);
  EXPECT_TRUE(m.omitted_terms.empty() && m.substituted_terms.empty() &&
              m.duplicated_terms.empty() && m.hallucinated_terms.empty());
  // The matching ending is counted in words from the back, so identical texts match over their
  // whole length.
  EXPECT_EQ(m.suffix_match_words, 6u);
  EXPECT_EQ(m.end_truncation_score, 0.0f);
  EXPECT_EQ(m.reference_word_count, 6u);
  EXPECT_EQ(m.short_reference_word_count, 3u);  // le, sur, le
}

// A word written apart or together is reported as one substitution, not as a substitution plus an
// omission or insertion. The word error rate still counts plain edits: porte feuille to
// portefeuille takes two edits over two reference words, hence 1.0, while the substitution rate is
// 1/2.
TEST(EvalAlignment, JoinedAndSplitFormsAreOneSubstitution) {
  const RunMetrics joined = measure_alignment("porte feuille", "portefeuille");
  EXPECT_EQ(joined.wer, 1.0f);
  EXPECT_EQ(joined.substitution_rate, 0.5f);
  EXPECT_EQ(joined.substituted_terms, (Substitutions{{"porte feuille", "portefeuille", 1}}));
  EXPECT_EQ(joined.omitted_words, 0u);
  // Duplicates are counted by word frequency, apart from the alignment: portefeuille occurs once
  // in the output and not at all in the reference, so one occurrence is in excess.
  EXPECT_EQ(joined.duplicated_words, 1u);
  EXPECT_EQ(joined.duplicated_terms, (Terms{{"portefeuille", 1}}));
  EXPECT_EQ(joined.hallucination_rate, 0.0f);

  const RunMetrics split = measure_alignment("le portefeuille vide", "le porte feuille vide");
  EXPECT_EQ(split.substituted_terms, (Substitutions{{"portefeuille", "porte feuille", 1}}));
  EXPECT_EQ(split.hallucinated_words, 0u);
  EXPECT_EQ(split.omitted_words, 0u);
  // The match at the end stops after vide: one step further back feuille stands against
  // portefeuille, and the merging of split forms does not reach this count.
  EXPECT_EQ(split.suffix_match_words, 1u);
}

TEST(EvalAlignment, OmissionsInsertionsAndTruncation) {
  // Three of five words are missing, so word error rate, omission rate and truncation score each
  // come to 3/5. The last words, deux and cinq, differ, which leaves no matching ending.
  const RunMetrics cut = measure_alignment("un deux trois quatre cinq", "un deux");
  EXPECT_FLOAT_EQ(cut.wer, 0.6f);
  EXPECT_FLOAT_EQ(cut.omission_rate, 0.6f);
  // The terms tie at count 1, so they come out in alphabetical order rather than in the order of
  // the text.
  EXPECT_EQ(cut.omitted_terms, (Terms{{"cinq", 1}, {"quatre", 1}, {"trois", 1}}));
  EXPECT_EQ(cut.suffix_match_words, 0u);
  EXPECT_FLOAT_EQ(cut.end_truncation_score, 0.6f);

  // The denominators differ: three inserted words over two reference words give an error rate of
  // 1.5, which may pass 1, while the hallucination rate divides by the five output words and gives
  // 0.6.
  const RunMetrics padded = measure_alignment("le chat", "le le chat chat noir");
  EXPECT_FLOAT_EQ(padded.wer, 1.5f);
  EXPECT_EQ(padded.hallucinated_words, 3u);
  EXPECT_FLOAT_EQ(padded.hallucination_rate, 0.6f);
  EXPECT_EQ(padded.duplicated_words, 3u);
  // noir is listed although it occurs once, because the reference has none; le and chat have one
  // occurrence too many.
  EXPECT_EQ(padded.duplicated_terms, (Terms{{"chat", 1}, {"le", 1}, {"noir", 1}}));

  // Two words shorter is not yet a truncation, however the ending differs.
  EXPECT_EQ(measure_alignment("un deux trois quatre cinq", "six sept huit").end_truncation_score, 0.0f);
}

TEST(EvalAlignment, EmptySidesUseTheirFallbacks) {
  // The four reference words count as omissions, and the rates over the reference are 1. The rates
  // over the output would divide by zero words and fall back to 0.
  const RunMetrics no_output = measure_alignment("un deux trois quatre", "");
  EXPECT_EQ(no_output.wer, 1.0f);
  EXPECT_EQ(no_output.cer, 1.0f);
  EXPECT_EQ(no_output.omission_rate, 1.0f);
  EXPECT_EQ(no_output.omitted_terms.size(), 4u);
  EXPECT_EQ(no_output.hallucination_rate, 0.0f);
  EXPECT_EQ(no_output.duplication_rate, 0.0f);
  EXPECT_EQ(no_output.end_truncation_score, 1.0f);

  // The other way round, the error rates fall back to 0 although four words were inserted; the
  // excess shows in the hallucination and duplication rates, both 4/4.
  const RunMetrics no_reference = measure_alignment("", "un deux trois quatre");
  EXPECT_EQ(no_reference.wer, 0.0f);
  EXPECT_EQ(no_reference.cer, 0.0f);
  EXPECT_EQ(no_reference.hallucination_rate, 1.0f);
  EXPECT_EQ(no_reference.duplication_rate, 1.0f);
  EXPECT_EQ(no_reference.suffix_match_words, 0u);

  // Equality with the default record also rules out a NaN from 0/0, since NaN would not compare
  // equal.
  const RunMetrics nothing = measure_alignment("", "");
  EXPECT_EQ(nothing, RunMetrics{});
}

TEST(EvalAlignment, ShortFunctionWordsAndTheWalksTieOrder) {
  // Omitting "à" and substituting "la" by "a" costs the same as the other
  // way round; the walk back prefers the substitution at the later word.
  const RunMetrics m = measure_alignment("je vais à la maison", "vais a maison");
  // Equal counts are ordered by the words' bytes: in UTF-8 the accented letter starts with a byte
  // above the ASCII range and so follows je.
  EXPECT_EQ(m.omitted_terms, (Terms{{"je", 1}, {"à", 1}}));
  EXPECT_EQ(m.substituted_terms, (Substitutions{{"la", "a", 1}}));
  EXPECT_EQ(m.short_reference_word_count, 2u);  // "à" is not a short function word
  // The two short words are je and la. One was omitted and one substituted, so each rate is 1/2.
  EXPECT_EQ(m.short_omitted_words, 1u);
  EXPECT_EQ(m.short_substituted_words, 1u);
  EXPECT_FLOAT_EQ(m.short_word_omission_rate, 0.5f);
  // Characters are counted as letters, not bytes: the reference has 19 with its spaces, the output
  // 13, and six deletions lead from one to the other.
  EXPECT_FLOAT_EQ(m.cer, 6.0f / 19.0f);
}

TEST(EvalReferenceText, BuiltFromTheCaseFactsPerMode) {
  // In Correction mode the source itself is the reference. The other modes fill a fixed French
  // template from the case's facts, so its literal words take part in the comparison and a changed
  // template can shift the scores.
  const BenchmarkCase base = *find_builtin_case("ilona_base");
  EXPECT_EQ(reference_text(base, BenchmarkMode::Correction), base.text);
  EXPECT_EQ(reference_text(base, BenchmarkMode::AtsNote),
            "Note ATS\n\nCandidat : Ilona Ostrevani\n\nExpérience :\n- DevOps\n- LinkedIn "
            "Recruiter\n\nSituation :\n- 6 mai\n- 5 ans\n\nProchaine action :\n- test écrit demain "
            "matin\n- suivi vendredi à 14 h");
  EXPECT_EQ(reference_text(base, BenchmarkMode::ProfessionalEmail),
            "Bonjour,\n\nSuite à l'entretien du 6 mai, je reviens vers vous concernant Ilona "
            "Ostrevani. test écrit demain matin. suivi vendredi à 14 h\n\nBien à vous,");
  const BenchmarkCase teodor = *find_builtin_case("teodor_nodejs");
  EXPECT_EQ(reference_text(teodor, BenchmarkMode::RecruiterSummary),
            "Résumé candidat\n\nTeodor Valkiren présente 7 ans. Outils : Node.js. Situation "
            "actuelle : Notion. Prochaine action : test Node.js demain matin.");
  // This case supplies one action, so the template's second bullet stays empty instead of being
  // dropped.
  EXPECT_TRUE(reference_text(teodor, BenchmarkMode::AtsNote)
                  .ends_with("\n\nProchaine action :\n- test Node.js demain matin\n- "));

  // Missing facts are empty texts; the lone dots vanish in the words.
  const std::array<std::string_view, 1> entities = {"Wilma Brask"};
  BenchmarkCase sparse = scripted_scoring_case("x");
  sparse.entities = entities;
  const std::string email = reference_text(sparse, BenchmarkMode::ProfessionalEmail);
  EXPECT_TRUE(email.ends_with("concernant Wilma Brask. . \n\nBien à vous,"));
  const std::vector<std::string> words = tokenize_words(email);
  // Fifteen words take l'entretien as one and nothing for the empty facts. The size is asserted
  // first because end() - 5 would step out of a shorter vector.
  ASSERT_EQ(words.size(), 15u);
  EXPECT_EQ(std::vector<std::string>(words.end() - 5, words.end()),
            (std::vector<std::string>{"wilma", "brask", "bien", "à", "vous"}));
}

// Full marks need a share from entities, numbers and actions, so a builtin case that lacked one of
// these lists would fail here, as would one whose source contains its own known bad form.
TEST(EvalScoreRun, RepeatingTheSourceScoresFullMarks) {
  for (const BenchmarkCase& c : BUILTIN_BENCHMARK_CASES) {
    const RunScore s = score_run(c, BenchmarkMode::Correction, c.text);
    EXPECT_EQ(s.score, 100.0f) << c.id;
    EXPECT_TRUE(s.issues.empty()) << c.id << ": " << (s.issues.empty() ? "" : s.issues[0].detail);
  }
}

// Missing facts are reported by kind, entities first, then numbers, then actions, and the share
// that was kept comes after them. Three facts are tracked, so one miss leaves 67% and two misses
// leave 33%.
TEST(EvalScoreRun, FactChecksAndTheirDetails) {
  const std::array<std::string_view, 1> entities = {"Ilona"};
  const std::array<std::string_view, 1> numbers = {"12 mai"};
  const std::array<std::string_view, 1> actions = {"Test écrit"};
  BenchmarkCase c = scripted_scoring_case("Ilona le 12 mai Test écrit");
  c.entities = entities;
  c.numeric_facts = numbers;
  c.action_facts = actions;

  // Names are case-sensitive, actions are not.
  const RunScore upper = score_run(c, BenchmarkMode::Correction, "ILONA le 12 mai TEST ÉCRIT");
  // TEST ÉCRIT matches Test écrit, so the case folding covers the accented capital as well as
  // plain letters.
  ASSERT_EQ(upper.issues.size(), 2u);
  EXPECT_EQ(upper.issues[0].kind, IssueKind::ProperNameChanged);
  EXPECT_EQ(upper.issues[0].detail, "Missing entity or named term: 'Ilona'");
  EXPECT_EQ(upper.issues[1].kind, IssueKind::ImportantDetailDropped);
  EXPECT_EQ(upper.issues[1].detail, "Only 67% of tracked facts were preserved in the output");

  // The number 12 alone does not stand for the fact 12 mai: a fact has to appear whole. juin is
  // aligned with mai as a substitution, so it is no insertion and the 15 points against insertions
  // stay whole.
  const RunScore dropped = score_run(c, BenchmarkMode::Correction, "Ilona le 12 juin");
  EXPECT_EQ(issue_kinds_of(dropped),
            (std::vector<IssueKind>{IssueKind::SalaryDateAvailabilityChanged,
                                    IssueKind::ActionDropped, IssueKind::ImportantDetailDropped}));
  EXPECT_EQ(dropped.issues[0].detail, "Missing numeric/date/availability fact: '12 mai'");
  EXPECT_EQ(dropped.issues[1].detail, "Missing action detail: 'Test écrit'");
  EXPECT_EQ(dropped.issues[2].detail, "Only 33% of tracked facts were preserved in the output");
  // 5 + (30 + 0 + 0 + 15 x (1 - 0) + 10 x 1/3)
  EXPECT_NEAR(dropped.score, 53.333333, 1e-4);
}

TEST(EvalScoreRun, KnownBadFormsAreCaseInsensitiveAndLeaveFactsAlone) {
  const BenchmarkCase base = *find_builtin_case("ilona_base");
  // The source is kept in full and the bad forms are appended, so no fact goes missing and the two
  // issues come from the forms alone.
  const std::string output = std::string(base.text) + " hire LOOM, DEV, ops";
  const RunScore s = score_run(base, BenchmarkMode::Correction, output);
  EXPECT_EQ(issue_kinds_of(s), (std::vector<IssueKind>{IssueKind::CompanyChanged,
                                                 IssueKind::ToolTranslatedOrModified}));
  // The detail is the sentence stored with the form, not a quotation of the output.
  EXPECT_EQ(s.issues[0].detail, "HireLoom was split into Hire Loom.");
  EXPECT_EQ(s.issues[1].detail, "DevOps was split incorrectly.");
}

TEST(EvalScoreRun, ProfessionalEmailShape) {
  struct Row {
    const char* output;
    bool mismatch;
  };
  // Greeting and ending may be French or English. Hi followed by a name passes, Hi with a bare
  // comma does not. A text that opens like a note or a bullet list is rejected even if a greeting
  // and cordialement follow, and leading spaces or line feeds do not hide such an opening. A
  // closing without a greeting fails too.
  const std::vector<Row> rows = {
      {"Bonjour Ilona,\nMerci pour l'échange.", false},
      {"Bonsoir,\nA bientôt. Cordialement", false},
      {"Dear Ilona,\nBest regards", false},
      {"Hi Ilona, see you. Regards", false},
      {"Hi,\nsee you. Regards", true},
      {"  Note pour le recruteur\nBonjour Ilona, Cordialement", true},
      {"\n- Nom : Ilona\nBonjour, cordialement", true},
      {"Bonjour Ilona,\nÀ vendredi.\nBien à vous,", true},
      {"Bonjour Ilona,\nÀ vendredi.\nBien a vous,", false},
      {"Cordialement", true},
  };
  const BenchmarkCase c = scripted_scoring_case("");
  for (const auto& row : rows) {
    const RunScore s = score_run(c, BenchmarkMode::ProfessionalEmail, row.output);
    EXPECT_EQ(score_has_issue(s, IssueKind::ModeMismatch), row.mismatch) << row.output;
    // Issues of other kinds may be present as well, so the wording is checked on the mode mismatch
    // alone.
    for (const auto& issue : s.issues) {
      if (issue.kind != IssueKind::ModeMismatch) continue;
      EXPECT_EQ(issue.detail, "Output does not look like an email body for professional_email mode");
    }
  }
}

TEST(EvalScoreRun, SectionMarkersGiveTheShareOfTheModeWeight) {
  // Two of three markers give 5 x 2/3 = 3.33 points; with the 15 for no insertions and the 10 for
  // facts kept, the score is 28.33. A missing marker costs points but raises no issue.
  const std::array<std::string_view, 3> markers = {"Alpha", "Beta", "Gamma"};
  BenchmarkCase c = scripted_scoring_case("");
  c.section_markers = markers;
  // No facts: p = 1, E = N = A = 0, no insertion against the note's words.
  const RunScore two_of_three = score_run(c, BenchmarkMode::AtsNote, "Alpha Beta");
  EXPECT_TRUE(two_of_three.issues.empty());
  EXPECT_NEAR(two_of_three.score, 5.0 * 2 / 3 + 15 + 10, 1e-4);
  // "alpha" is the lower-cased form: markers compare unchanged.
  EXPECT_NEAR(score_run(c, BenchmarkMode::RecruiterSummary, "alpha Beta").score, 5.0 / 3 + 25, 1e-4);
  // A case without markers gets the full 5 points, unlike an empty fact list, which earns nothing.
  c.section_markers = {};
  EXPECT_EQ(score_run(c, BenchmarkMode::AtsNote, "anything").score, 30.0f);
}

TEST(EvalScoreRun, EmptyFactListsEarnNoShareOfTheirWeight) {
  // Even a perfect copy stops at 5 + 15 + 10 = 30 here; the other 70 points belong to entities,
  // numbers and actions.
  const RunScore s = score_run(scripted_scoring_case("Bonjour tout le monde"), BenchmarkMode::Correction,
                               "Bonjour tout le monde");
  EXPECT_TRUE(s.issues.empty());
  EXPECT_EQ(s.score, 30.0f);
}

TEST(EvalScoreRun, HallucinationThresholdIsStrict) {
  struct Row {
    const char* reference;
    const char* output;
    const char* detail;  // nullptr: no issue
  };
  // The extra words are taken over the length of the output: 1 of 5 is 20% and raises nothing,
  // while 2 of 9 is 22.2% and 1 of 4 is 25.0%, and both are reported.
  const std::vector<Row> rows = {
      {"alpha beta gamma delta", "alpha beta gamma delta omega", nullptr},
      {"alpha beta gamma delta epsilon zeta eta", "alpha beta gamma delta epsilon zeta eta kappa omega",
       "Hallucination rate 22.2% is above the conservative threshold"},
      {"alpha beta gamma", "alpha beta gamma omega",
       "Hallucination rate 25.0% is above the conservative threshold"},
  };
  for (const auto& row : rows) {
    const RunScore s = score_run(scripted_scoring_case(row.reference), BenchmarkMode::Correction, row.output);
    if (row.detail == nullptr) {
      EXPECT_FLOAT_EQ(s.metrics.hallucination_rate, 0.2f);
      EXPECT_FALSE(score_has_issue(s, IssueKind::TooCreative));
    } else {
      ASSERT_TRUE(score_has_issue(s, IssueKind::TooCreative)) << row.output;
      // back() finds the right issue because the hallucination check reports after the others.
      EXPECT_EQ(s.issues.back().detail, row.detail);
    }
  }
}

TEST(EvalScoreRun, PenaltiesApplyOnceAndTheScoreIsClamped) {
  // Each entry holds the text to look for, the detail to report and the kind to file it under.
  const std::array<KnownBadForm, 2> invented = {{
      {"foo", "foo was made up.", IssueKind::InventedFact},
      {"bar", "bar was made up.", IssueKind::InventedFact},
  }};
  BenchmarkCase c = scripted_scoring_case("foo bar");
  c.known_bad_forms = invented;
  const RunScore twice = score_run(c, BenchmarkMode::Correction, "Foo bar");
  // Both forms are reported, yet the 5 points for invented facts are taken off once: 30 - 5 = 25.
  EXPECT_EQ(issue_kinds_of(twice), (std::vector<IssueKind>{IssueKind::InventedFact, IssueKind::InventedFact}));
  EXPECT_EQ(twice.score, 25.0f);  // 5 + 15 + 10, one penalty

  const std::array<std::string_view, 1> entities = {"Zorglub"};
  BenchmarkCase empty = scripted_scoring_case("");
  empty.entities = entities;
  empty.known_bad_forms = invented;
  // The source is empty, so both output words are insertions and the rate is 2/2, which wipes out
  // the 15 points. The missing entity costs its own 30 and the 10 for facts kept, and two
  // penalties take the remaining 5 below zero.
  const RunScore floor = score_run(empty, BenchmarkMode::Correction, "foo machin");
  EXPECT_EQ(issue_kinds_of(floor),
            (std::vector<IssueKind>{IssueKind::ProperNameChanged, IssueKind::InventedFact,
                                    IssueKind::ImportantDetailDropped, IssueKind::TooCreative}));
  EXPECT_EQ(floor.issues[2].detail, "Only 0% of tracked facts were preserved in the output");
  EXPECT_EQ(floor.issues[3].detail, "Hallucination rate 100.0% is above the conservative threshold");
  EXPECT_EQ(floor.score, 0.0f);  // 5 - 5 - 5, clamped
  // The comparison above would accept -0.0 as well, so the sign is checked on its own.
  EXPECT_FALSE(std::signbit(floor.score));
}

}  // namespace
}  // namespace brindlow::eval
