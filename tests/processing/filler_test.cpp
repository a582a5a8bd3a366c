/*
 * Checks whitespace clean-up and the removal of filler words, in English and French.
 */
#include <gtest/gtest.h>

#include "processing/filler.h"

namespace brindlow::processing::filler {
namespace {

TEST(NormalizeWhitespace, CollapsesSpacesAndTabsOnly) {
  // A line break and a no-break space (U+00A0) are kept, and so is the blank before a line break.
  const std::pair<const char*, const char*> cases[] = {
      {" a \t b ", "a b"},
      {"a \nb", "a \nb"},
      {"\t\tx", "x"},
      {"x  ", "x"},
      {"a\u00a0 b", "a\u00a0 b"},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_whitespace(in), out) << in;
}

TEST(PureFillers, RemovedWithTheirGaps) {
  EXPECT_EQ(normalize_whitespace(PURE_FILLER_RE->replace_all_literal("euh je pense hein que oui", "")),
            "je pense que oui");
  // Fillers match in either case but as whole words: "umami" survives, and the comma after "Um"
  // stays behind.
  const std::pair<const char*, const char*> cases[] = {
      {"Um, so UH we ship", ", so we ship"},
      {"il a bu du umami", "il a bu du umami"},
      {"bah   voilà\tbon", "voilà bon"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(remove_pure_fillers(in), out) << in;
}

}  // namespace
}  // namespace brindlow::processing::filler
