/*
 * Checks how key terms for a session are scored, filtered and ranked. Words from several sources
 * go into one table under a case-folded key, where their weights add up, and the table is then cut
 * to a ranked list. Process names and window titles are also split into parts, which must pass a
 * value filter that depends on category and language. The helpers are tested first, then the
 * complete path through session_key_terms.
 */
#include "text/vocabulary/session_keyterms.h"

#include <gtest/gtest.h>

namespace brindlow::text::vocabulary {
namespace {

using Words = std::vector<std::string>;

TEST(KeyTermScoring, TrimsQuotesCollapsesBlanksAndAddsUpAcrossCase) {
  KeyTermTable table;
  score_term(table, "  \"Kubernetes\" ", 8);
  score_term(table, "kubernetes", 14);
  ASSERT_EQ(table.size(), 1u);
  // Both spellings share one key, 8 + 14 = 22, and the one that came later with the larger weight
  // is displayed.
  EXPECT_EQ(table.at("kubernetes").display, "kubernetes");
  EXPECT_EQ(table.at("kubernetes").score, 22);

  score_term(table, " ' \"  ' ", 5);
  score_term(table, "", 5);
  EXPECT_EQ(table.size(), 1u) << "quotes and blanks only change nothing";

  score_term(table, "New   York", 1);
  EXPECT_EQ(table.at("new york").display, "New York");
  score_term(table, "'\"O'Neil\"'", 1);
  EXPECT_EQ(table.at("o'neil").display, "O'Neil") << "inner quotes stay";

  score_term(table, "wrap", 2'147'483'647);
  score_term(table, "wrap", 1);
  // The minimum is written as a subtraction because 2147483648 does not fit an int before its sign
  // is applied.
  EXPECT_EQ(table.at("wrap").score, -2'147'483'647 - 1) << "the 32-bit sum wraps";
}

TEST(KeyTermScoring, RanksByScoreLengthThenBytesAndKeeps24) {
  KeyTermTable table;
  for (int i = 0; i < 30; ++i) score_term(table, "t" + std::to_string(i), 1);
  score_term(table, "bb", 3);
  score_term(table, "aa", 3);
  score_term(table, "ccc", 3);
  // Of 33 terms, the three with score 3 lead: ccc is longest, and aa precedes bb by bytes. Among
  // the ones with score 1, t10 to t29 are longer than t0 to t9, so t10 comes fourth.
  const Words ranked = ranked_key_terms(table);
  ASSERT_EQ(ranked.size(), MAX_SESSION_KEY_TERMS);
  EXPECT_EQ((Words{ranked[0], ranked[1], ranked[2], ranked[3]}), (Words{"ccc", "aa", "bb", "t10"}));
}

TEST(IdentifierSplitting, CutsAtHumpsAndSeparators) {
  struct Case {
    const char* text;
    Words parts;
  };
  // A hump is a lower-case letter followed by a capital. A run of capitals is not cut, so
  // JSONParser stays whole, and neither is a digit before a capital, as in v2Alpha.
  const std::vector<Case> cases{
      {"camelCase", {"camel", "Case"}},
      {"snake_case_name", {"snake", "case", "name"}},
      {"kebab-case", {"kebab", "case"}},
      {"myJSONParser", {"my", "JSONParser"}},
      {"file.rs", {"file", "rs"}},
      {"---", {}},
      {"v2Alpha", {"v2Alpha"}},
      {"étéÉcole", {"été", "École"}},
      {"Notes • Été", {"Notes", "Été"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_identifier_like(c.text), c.parts) << c.text;
}

TEST(ValuableTerms, FollowStopListsMarksAndLength) {
  using C = context::AppContextCategory;
  struct Case {
    const char* term;
    C category;
    const char* language;
    bool valuable;
  };
  // Many rows differ in one input: kube passes for code but not for chat, and Les is stopped in
  // French but not in English.
  const std::vector<Case> cases{
      {"api", C::Code, "en", false},     {"API", C::Code, "en", true},      {"kube", C::Code, "en", true},
      {"kube", C::Chat, "en", false},    {"deploy", C::Chat, "en", true},   {"deploy", C::Code, "fr", true},
      {"because", C::Code, "en", false}, {"toutes", C::Chat, "fr", false},  {"Les", C::Chat, "fr", false},
      {"Les", C::Chat, "en", true},      {"Être", C::Chat, "fr", true},     {"my_var", C::Chat, "en", true},
      {"2fa", C::Chat, "en", true},      {"Your", C::Chat, "en", false},    {"Your", C::Chat, "fr-ca", true},
      {"ab", C::Code, "en", false},      {"Dans", C::Chat, "en", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(looks_valuable(c.term, c.category, c.language), c.valuable) << c.term << " in " << c.language;
  }
}

TEST(SessionKeyTerms, WeighTheSourcesAndTheFocusedApplication) {
  KeyTermSources sources;
  sources.custom_words = {"Quorbit"};
  sources.profile_terms = {"Vexlon"};
  sources.learned_terms = {"Kubernetes", "kubernetes"};  // in both learned lists: scored twice
  sources.glossary_terms = {"Sprint Review"};
  context::AppTranscriptionContext context;
  // The stem ends at the last dot, so DeployTool itself earns no score.
  context.process_name = "com.acme.DeployTool";
  context.window_title = "deploy_plan.md — Notes | api";
  context.category = context::AppContextCategory::Document;
  sources.context = context;
  sources.language = "en";
  const Words terms = session_key_terms(sources);
  // kubernetes 16, Quorbit 14, Vexlon 10, Notes 6 + 4 (segment and part),
  // Sprint Review 8, the segment deploy_plan.md 6, the stem com.acme 6, the
  // part deploy 4. Too short for a document: com, acme, plan, md, api.
  const Words expected{"kubernetes", "Quorbit", "Vexlon", "Notes", "Sprint Review", "deploy_plan.md", "com.acme",
                       "deploy"};
  // Ties fall to length: Vexlon (6) precedes Notes (5) at 10 points, and deploy_plan.md precedes
  // com.acme at 6.
  EXPECT_EQ(terms, expected);
}

TEST(SessionKeyTerms, AProcessNameWithoutADotIsScoredWholeAndUnfiltered) {
  KeyTermSources sources;
  context::AppTranscriptionContext context;
  context.process_name = "kubectlHelper";
  context.category = context::AppContextCategory::Code;
  sources.context = context;
  sources.language = "en";
  // The stem scores 6; its parts 5 each when they look valuable.
  EXPECT_EQ(session_key_terms(sources), (Words{"kubectlHelper", "kubectl", "Helper"}));
  context.process_name = "ab";
  sources.context = context;
  // As a part, ab would fail looks_valuable for code; the stem skips that filter.
  EXPECT_EQ(session_key_terms(sources), Words{"ab"});
}

}  // namespace
}  // namespace brindlow::text::vocabulary
