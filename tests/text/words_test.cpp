/*
 * Checks three word helpers against tables of UTF-8 input: turning spoken letter names into a
 * letter string, cleaning a single word, and reporting the punctuation at its edges. The cases
 * share no state, so rows can be added in any order.
 */
#include "text/words.h"

#include <gtest/gtest.h>

namespace brindlow::text {
namespace {

TEST(LetterNameNgram, SpellsLettersAndEnglishOrFrenchNames) {
  struct Case {
    std::vector<std::string_view> words;
    std::optional<std::string> letters;
  };
  // Case and a trailing period are ignored, and a bare letter stands for itself. Each word must be
  // a letter on its own, so "double u" is not joined into w, and one unknown word voids the whole
  // sequence.
  const std::vector<Case> cases{
      {{"ay", "pee", "eye"}, "api"},
      {{"A.", "P", "I"}, "api"},
      {{"bé", "cé", "zède"}, "bcz"},
      {{"Erre", "ache", "iks"}, "rhx"},
      {{"w", "why"}, "wy"},
      {{"double", "u"}, std::nullopt},
      {{"en", "4"}, std::nullopt},
      {{"ay", "..."}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (auto w : c.words) shown += std::string(w) + " ";
    EXPECT_EQ(letter_name_ngram(c.words), c.letters) << shown;
  }
}

TEST(WordCleaning, StripsNonLettersAtTheEndsAndLowerCasesFully) {
  EXPECT_EQ(cleaned_word_lower("¿Qué?"), "qué");
  EXPECT_EQ(cleaned_word_lower("..."), "");
  EXPECT_EQ(cleaned_word_lower("«ÉTÉ»"), "été");
  // Digits at the edge stay, and so does the inner dot.
  EXPECT_EQ(cleaned_word_lower("(v2.1)"), "v2.1");
}

TEST(WordPunctuation, SplitsTheLeadingAndTrailingRuns) {
  struct Case {
    std::string_view word;
    std::string_view leading;
    std::string_view trailing;
  };
  // A word of punctuation alone is reported as both runs, so the two lengths together can exceed
  // the word's.
  const std::vector<Case> cases{
      {"(hello)", "(", ")"},  {"«bonjour»", "«", "»"}, {"plain", "", ""},
      {"...", "...", "..."}, {"", "", ""},             {"¿Qué?!", "¿", "?!"},
  };
  for (const auto& c : cases) {
    const auto [leading, trailing] = extract_punctuation(c.word);
    EXPECT_EQ(leading, c.leading) << c.word;
    EXPECT_EQ(trailing, c.trailing) << c.word;
  }
}

}  // namespace
}  // namespace brindlow::text
