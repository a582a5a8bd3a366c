/*
 * Pins the built-in benchmark table as data, so that an edit to its order, counts or wording shows
 * up as a failure. The cases are reached both by index and by id through find_builtin_case, which
 * gives an optional. The size check pairs cases with expected counts by position, so it leans on
 * the order that the lookup test fixes. The last test ties the numeric values of the issue kinds
 * to their report names.
 */
#include "eval/benchmark_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindlow::eval {
namespace {

TEST(EvalBuiltinCases, FixedOrderAndExactLookup) {
  std::vector<std::string> ids;
  for (const auto& c : BUILTIN_BENCHMARK_CASES) ids.emplace_back(c.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"ilona_base", "ilona_fillers", "ilona_actor",
                                           "teodor_nodejs", "teodor_followup", "wilma_tools",
                                           "ilona_short"}));
  ASSERT_TRUE(find_builtin_case("wilma_tools").has_value());
  EXPECT_EQ(find_builtin_case("wilma_tools")->entities.front(), "Wilma Brask");
  // A capital letter, a trailing space or an empty id finds nothing; there is no fallback to a
  // near match.
  EXPECT_FALSE(find_builtin_case("Ilona_base").has_value());
  EXPECT_FALSE(find_builtin_case("ilona_base ").has_value());
  EXPECT_FALSE(find_builtin_case("").has_value());
}

// A faithful output that repeats the source must keep every fact and raise
// no known-bad form; the counts pin the table against a dropped entry.
TEST(EvalBuiltinCases, EveryFactOccursInItsOwnTextAndNoBadFormDoes) {
  struct Sizes {
    std::size_t entities, numeric, actions, markers, bad_forms;
  };
  // Rows belong to cases by position alone, so moving a case means moving its row: {8, 5, 1, 1, 2}
  // at index 3 is teodor_nodejs.
  const std::vector<Sizes> sizes = {{7, 7, 2, 3, 3}, {7, 7, 2, 2, 0}, {8, 7, 2, 1, 0},
                                    {8, 5, 1, 1, 2}, {7, 7, 2, 1, 0}, {6, 6, 1, 1, 0},
                                    {7, 7, 2, 2, 0}};
  ASSERT_EQ(BUILTIN_BENCHMARK_CASES.size(), sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const BenchmarkCase& c = BUILTIN_BENCHMARK_CASES[i];
    SCOPED_TRACE(std::string(c.id));
    EXPECT_EQ(c.entities.size(), sizes[i].entities);
    EXPECT_EQ(c.numeric_facts.size(), sizes[i].numeric);
    EXPECT_EQ(c.action_facts.size(), sizes[i].actions);
    EXPECT_EQ(c.section_markers.size(), sizes[i].markers);
    EXPECT_EQ(c.known_bad_forms.size(), sizes[i].bad_forms);
    // Section markers are counted above but not searched for in the text. The braced list compiles
    // only while the three members share one type.
    for (auto list : {c.entities, c.numeric_facts, c.action_facts}) {
      for (std::string_view fact : list) {
        EXPECT_NE(c.text.find(fact), std::string_view::npos) << fact;
      }
    }
    for (const KnownBadForm& form : c.known_bad_forms) {
      EXPECT_EQ(c.text.find(form.bad_text), std::string_view::npos) << form.bad_text;
    }
    // One line of plain ASCII spaces and apostrophes.
    EXPECT_EQ(c.text.find('\n'), std::string_view::npos);
    EXPECT_EQ(c.text.find("\u2019"), std::string_view::npos);
    EXPECT_EQ(c.text.find("\u00A0"), std::string_view::npos);
  }
}

TEST(EvalBuiltinCases, TextsAndSharedFacts) {
  const BenchmarkCase base = *find_builtin_case("ilona_base");
  const BenchmarkCase shortest = *find_builtin_case("ilona_short");
  EXPECT_TRUE(base.text.starts_with("Note pour le candidat Ilona Ostrevani, entretien du 6 mai."));
  EXPECT_TRUE(base.text.ends_with("faire un suivi vendredi à 14 h."));
  // This counts bytes, not characters: in UTF-8 the "à" near the end takes two.
  EXPECT_EQ(base.text.size(), 667u);
  EXPECT_EQ(shortest.text.find("Prochaine action"), std::string_view::npos);
  EXPECT_EQ(base.text.find("Situation"), std::string_view::npos);
  // The three Ilona interviews share one fact table.
  EXPECT_EQ(base.entities.data(), shortest.entities.data());
  // Comparing data() asks for the same storage, so a separate list with equal strings would fail.
  EXPECT_EQ(base.numeric_facts.data(), find_builtin_case("ilona_fillers")->numeric_facts.data());
  EXPECT_EQ(base.known_bad_forms[2].bad_text, "dev, Ops");
  EXPECT_EQ(base.known_bad_forms[2].kind, IssueKind::ToolTranslatedOrModified);
  const BenchmarkCase teodor = *find_builtin_case("teodor_nodejs");
  EXPECT_EQ(teodor.known_bad_forms[1].reason, "fintech was paraphrased into a different fact.");
  EXPECT_EQ(teodor.known_bad_forms[1].kind, IssueKind::InventedFact);
}

TEST(EvalIssueKind, ReportNamesInIndexOrder) {
  const std::vector<std::string> expected = {
      "proper_name_changed", "company_changed",          "tool_translated_or_modified",
      "salary_date_availability_changed", "action_dropped", "invented_fact",
      "important_detail_dropped", "mode_mismatch", "too_creative"};
  // Stops the test on a mismatch, since the loop below indexes expected up to ISSUE_KIND_COUNT.
  ASSERT_EQ(expected.size(), ISSUE_KIND_COUNT);
  for (std::size_t i = 0; i < ISSUE_KIND_COUNT; ++i) {
    EXPECT_EQ(issue_kind_name(static_cast<IssueKind>(i)), expected[i]);
  }
}

}  // namespace
}  // namespace brindlow::eval
