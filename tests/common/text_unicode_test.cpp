/*
 * Checks UTF-8 repair and validation, white-space trimming and splitting, case mapping, character
 * properties, word cleaning and edit distance against fixed inputs and answers. Three of the tests
 * walk a local table of cases and run two checks on each row, so a new row is tested both ways at
 * once. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "common/edit_distance.h"
#include "common/unicode.h"

namespace brindlow::unicode {
namespace {

TEST(TextUnicode, RepairsInvalidUtf8PerMaximalSubpart) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain café", "plain café"},
      {"a\xFF" "b", "a\uFFFD" "b"},
      // A truncated three-byte sequence is one replacement, not two.
      {"\xE2\x82" "x", "\uFFFD" "x"},
      {"\xE2\x82", "\uFFFD"},
      // Overlong encodings and surrogates are ill-formed byte by byte.
      {"\xC0\xAF", "\uFFFD\uFFFD"},
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xF0\x9F\x98\x80", "\U0001F600"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_valid_utf8(c.in), c.out);
    // Valid text is exactly the text that repair leaves unchanged, so one table serves both
    // functions.
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
  }
}

TEST(TextUnicode, WhiteSpaceTrimAndSplit) {
  // U+00A0, U+2003, U+3000 and line breaks are all White_Space.
  const std::string text = "\u3000 Line\u00A0one\n\tLine\u2003two \r\n";
  EXPECT_EQ(trim_white_space(text), "Line\u00A0one\n\tLine\u2003two");
  const std::vector<std::string_view> words = {"Line", "one", "Line", "two"};
  // The no-break space separates words here, although trimming kept it as inner text. The run of
  // newline and tab gives no empty word between "one" and "Line".
  EXPECT_EQ(split_white_space(text), words);
  EXPECT_EQ(join_words(split_white_space(text)), "Line one Line two");
  EXPECT_TRUE(split_white_space(" \n ").empty());
  EXPECT_EQ(trim_white_space(" \n "), "");
  // A zero-width space is not White_Space.
  EXPECT_EQ(split_white_space("a\u200Bb").size(), 1u);
}

TEST(TrimWhiteSpace, TrimsUnicodeBlanksAndKeepsInnerText) {
  EXPECT_EQ(trim_white_space("\u2003 a\u00a0b \n"), "a\u00a0b");
  EXPECT_EQ(trim_white_space(" \t "), "");
  EXPECT_EQ(trim_white_space("\xff x"), "\xff x");  // a stray byte is text, not a blank
}

TEST(TextUnicode, FullCaseMappings) {
  // Full mappings may change the length: ß becomes two letters, and İ becomes i followed by a
  // combining dot.
  EXPECT_EQ(to_upper_full("straße"), "STRASSE");
  EXPECT_EQ(to_lower_full("İ"), "i\u0307");
  // A capital sigma that ends a word takes the final form ς, so the mapping depends on the letters
  // around it.
  EXPECT_EQ(to_lower_full("ΟΔΟΣ"), "οδος");
  EXPECT_EQ(to_lower_full("ÀÉÎ Ünd ABC"), "àéî ünd abc");
  EXPECT_EQ(ascii_lower("ÀB"), "Àb");
}

TEST(TextUnicode, PropertiesAndCounts) {
  EXPECT_TRUE(is_alphabetic(U'é'));
  EXPECT_TRUE(is_alphabetic(U'中'));
  EXPECT_FALSE(is_alphabetic(U'1'));
  EXPECT_TRUE(is_numeric(U'\u0663'));  // Arabic-Indic three
  EXPECT_TRUE(is_numeric(U'½'));
  EXPECT_TRUE(is_numeric(U'Ⅻ'));
  EXPECT_FALSE(is_numeric(U'x'));
  EXPECT_TRUE(is_uppercase(U'É'));
  EXPECT_FALSE(is_uppercase(U'é'));
  EXPECT_TRUE(is_white_space(U'\u2028'));
  // Four scalar values in 1 + 2 + 3 + 4 = 10 bytes.
  EXPECT_EQ(scalar_count("aé中\U0001F600"), 4u);
}

TEST(TextUnicode, WordCoreAndCleanedLowerKey) {
  struct Case {
    const char* word;
    const char* core;
    const char* key;
  };
  const Case cases[] = {
      {"Hello,", "Hello", "hello"},
      {"...", "", ""},
      {"¿Qué?", "Qué", "qué"},
      {"(Œuvre)", "Œuvre", "œuvre"},
      {"\"don't\"", "don't", "don't"},
      {"½!", "½", "½"},
      {"İstanbul.", "İstanbul", "i\u0307stanbul"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    // Only the ends are stripped, so the apostrophe in "don't" stays. A numeric sign such as ½
    // counts as part of the word, and a word of pure punctuation leaves "".
    EXPECT_EQ(word_core(c.word), c.core) << c.word;
    EXPECT_EQ(cleaned_word_lower(c.word), c.key) << c.word;
  }
}

TEST(TextEditDistance, CountsScalarValuesNotBytes) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t distance;
  };
  const Case cases[] = {
      {"kitten", "sitting", 3}, {"", "abc", 3},        {"abc", "", 3},
      {"jose", "josé", 1},      {"été", "ete", 2},     {"hélène", "helene", 2},
      {"zoé", "zoe", 1},        {"中文", "中", 1},     {"\U0001F600a", "a", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(levenshtein(std::string_view(c.a), std::string_view(c.b)), c.distance) << c.a << " / " << c.b;
    // The distance must not depend on which text comes first.
    EXPECT_EQ(levenshtein(std::string_view(c.b), std::string_view(c.a)), c.distance) << c.b << " / " << c.a;
  }
  // The bounded form is exact up to the bound and says "more" past it.
  EXPECT_EQ(levenshtein_within(U"kitten", U"sitting", 3), 3u);
  // Past the bound the answer is the bound plus one, not the distance: 2 gives 3 here, and below a
  // real distance of 5 with bound 1 gives 2.
  EXPECT_EQ(levenshtein_within(U"kitten", U"sitting", 2), 3u);
  EXPECT_EQ(levenshtein_within(U"a", U"abcdef", 1), 2u);
  // Longer than the row kept on the stack.
  const std::u32string long_a(300, U'a');
  std::u32string long_b = long_a;
  // The change has 150 equal characters before it and 149 after it.
  long_b[150] = U'é';
  EXPECT_EQ(levenshtein(long_a, long_b), 1u);
}

}  // namespace
}  // namespace brindlow::unicode
