/*
 * Checks normalize_snippet_match against a table of raw strings and the exact form expected for
 * each.
 */
#include <gtest/gtest.h>

#include "text/snippet_match.h"

namespace brindlow::text {
namespace {

TEST(NormalizeSnippetMatch, DashesSpacingEdgePunctuationAndCase) {
  // Guillemets stay at the edges where straight quotes, brackets and the ellipsis go; an inner
  // comma is kept, and punctuation alone becomes an empty string.
  const std::pair<const char*, const char*> cases[] = {
      {"  Merci — à bientôt!  ", "merci à bientôt"},
      {"E-mail signature.", "e mail signature"},
      {"«Signature»", "«signature»"},
      {"(Adresse, domicile…)", "adresse, domicile"},
      {"\"Mon\tadresse\"\n", "mon adresse"},
      {"ÉTÉ–2024", "été 2024"},
      {"?!…", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_snippet_match(in), out) << in;
}

}  // namespace
}  // namespace brindlow::text
