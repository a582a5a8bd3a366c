/*
 * Pins the text metrics of the evaluation tools with tables of inputs and expected results. Text
 * is normalised first (case, separators, elisions), then cut into words or characters, and the
 * edit distances and the joined-word rules work on such pieces. A failing table row prints its
 * input, so a broken rule can be traced to one case. The character distance is also compared with
 * a simple reference written here, on generated texts whose lengths surround multiples of 64.
 */
#include "eval/metrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace brindlow::eval {
namespace {

struct NormalizeRow {
  std::string input;
  std::string expected;
};

TEST(EvalNormalizeText, FoldsCaseSeparatorsAndElisions) {
  // The final word decides the three-word rule: "que l'on" shrinks to "quon", but "que l'autre"
  // only becomes "que lautre". Tabs, line ends, U+0085 and U+00A0 turn into a single space, while
  // NUL, U+0007 and U+009F vanish without leaving one, so the halves of "mot" meet. The NUL row
  // passes its length of 4 because a plain literal would end at the NUL.
  const std::vector<NormalizeRow> rows = {
      {"", ""},
      {"  - ' \u2019 -- ", ""},
      {"L'avion", "lavion"},
      {"l avion", "lavion"},
      {"l\u2019avion", "lavion"},
      {"L \u02BCavion", "lavion"},
      {"l\u2018 - avion", "lavion"},
      {"Qu'on", "quon"},
      {"qu on", "quon"},
      {"que l'on", "quon"},
      {"lorsque l'on", "lorsquon"},
      {"puisque l'on", "puisquon"},
      {"que l'autre", "que lautre"},
      {"aujourd'hui", "aujourdhui"},
      {"jusqu'à", "jusquà"},
      {"d'habitude", "dhabitude"},
      {"L'Été", "lété"},
      {"l'œuvre", "l œuvre"},
      {"c'est-à-dire", "cest à dire"},
      {"peut-être", "peut être"},
      {"il dit l'", "il dit l"},
      {"j'l'avion", "j lavion"},
      // A rejoined word is not examined again: "que" made of "qu" + "e"
      // does not start the three-word rule.
      {"qu'e l'on", "que lon"},
      {"Bonjour,\n\nSuite", "bonjour, suite"},
      {"un\tdeux\r\ntrois\u0085quatre\u00A0cinq", "un deux trois quatre cinq"},
      {std::string("mo\0t", 4), "mot"},
      {"mo\u0007t p\u009Fas", "mot pas"},
      {"ÉCOLE İ", "école i\u0307"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(normalize_eval_text(row.input), row.expected) << "input: " << row.input;
  }
}

TEST(EvalNormalizeText, ReadsIllFormedBytesAsReplacementCharacters) {
  // The literal is split in two because a hex escape takes every hex digit that follows, and "b"
  // is one.
  EXPECT_EQ(normalize_eval_text("a\xFF" "b"), "a\uFFFDb");
  // A lead byte with nothing after it yields no word at all: its replacement character is stripped
  // like punctuation and the empty rest is dropped.
  EXPECT_EQ(tokenize_words("x \xC3"), (std::vector<std::string>{"x"}));
}

struct TokenizeRow {
  std::string input;
  std::vector<std::string> expected;
};

// Punctuation inside a word survives ("3,5", "node.js"), and a word made only of punctuation gives
// no entry rather than an empty one. A space inside a number still splits it, so "82 000" counts
// as two words.
TEST(EvalTokenizeWords, StripsPunctuationAtWordEdgesOnly) {
  const std::vector<TokenizeRow> rows = {
      {"Bonjour, Ilona !", {"bonjour", "ilona"}},
      {"50€", {"50"}},
      {"--", {}},
      {"", {}},
      {"3,5 et 15h30", {"3,5", "et", "15h30"}},
      {"(ok) «décolle».", {"ok", "décolle"}},
      {"L'avion de l'entreprise", {"lavion", "de", "lentreprise"}},
      {"Node.js, 82 000 dollars", {"node.js", "82", "000", "dollars"}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(tokenize_words(row.input), row.expected) << "input: " << row.input;
  }
}

TEST(EvalNormalizeChars, CountsCharactersAndTheSpacesBetweenWords) {
  // The double space counts once, so the result has 6 + 1 + 3 = 10 characters.
  EXPECT_EQ(normalize_chars("L'avion  Été"), U"lavion été");
  EXPECT_EQ(normalize_chars(" \n"), U"");
}

TEST(EvalLevenshtein, CountsCharactersNotBytes) {
  EXPECT_EQ(levenshtein(U"", U"abc"), 3u);
  EXPECT_EQ(levenshtein(U"abc", U""), 3u);
  EXPECT_EQ(levenshtein(U"chat", U"chats"), 1u);
  // One substitution, although "é" takes two bytes in UTF-8; a distance over bytes would give 2.
  EXPECT_EQ(levenshtein(U"é", U"e"), 1u);
  EXPECT_EQ(levenshtein(U"kitten", U"sitting"), 3u);
  // Whole words are the units here: drop "deux", append "quatre", 2 edits whatever their lengths.
  EXPECT_EQ(word_levenshtein({"un", "deux", "trois"}, {"un", "trois", "quatre"}), 2u);
  EXPECT_EQ(word_levenshtein({}, {"un", "deux"}), 2u);
}

// The long-text distance takes a faster road; it must agree with the plain
// cell-by-cell programme on every length around its 64-row blocks.
std::size_t plain_edit_distance(const std::u32string& a, const std::u32string& b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b. Row 0 and
  // column 0 stand for an empty prefix, where the distance is the other prefix's length, hence the
  // extra row and column.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The cheapest of three steps: match or substitute, delete from a, insert from b. The
      // neighbours above and to the left are already final because both loops run upwards.
      d[i][j] = std::min({d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1), d[i - 1][j] + 1,
                          d[i][j - 1] + 1});
    }
  }
  return d[a.size()][b.size()];
}

TEST(EvalLevenshtein, LongTextsAgreeWithThePlainProgramme) {
  const std::u32string alphabet = U"abcé ü\u4E2D";
  // A fixed seed gives the same texts on every run, so a failure can be repeated.
  std::uint32_t state = 7;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    // Arithmetic wraps modulo 2^32, and the low 8 bits are dropped because they repeat quickly in
    // such a generator. The first call moves the state from 7 to 1025555898 and returns 4006077;
    // modulo the 7 letters that is 5, so the first character is "ü".
    return state >> 8;
  };
  auto random_text = [&](std::size_t length) {
    std::u32string t;
    for (std::size_t i = 0; i < length; ++i) t.push_back(alphabet[next() % alphabet.size()]);
    return t;
  };
  const std::vector<std::size_t> lengths = {1, 2, 63, 64, 65, 127, 128, 129, 200};
  for (std::size_t la : lengths) {
    for (std::size_t lb : lengths) {
      const std::u32string a = random_text(la);
      std::u32string b = random_text(lb);
      EXPECT_EQ(levenshtein(a, b), plain_edit_distance(a, b)) << la << " x " << lb;
      // A near copy: long runs of matches exercise the carries between blocks.
      std::u32string near = a;
      // Steps of 1 to 20 place the changes, and index 0 is always changed. "z" is not in the
      // alphabet, so every replacement is a real mismatch.
      for (std::size_t i = 0; i < near.size(); i += 1 + next() % 20) near[i] = U'z';
      // Removing two characters shifts the second half against the original, and 65 against 63 or
      // 129 against 127 then straddles a block edge. Texts of 1 or 2 characters are left at their
      // length.
      if (near.size() > 3) near.erase(near.size() / 2, 2);
      EXPECT_EQ(levenshtein(a, near), plain_edit_distance(a, near)) << la << " near";
    }
  }
}

struct JoinRow {
  const char* first;
  const char* second;
  const char* target;
  bool expected;
  const char* why;
};

// The size of the words chooses the rule. "de" + "mains" is one edit from "demain" and still
// refused, while "un" + "fichier" may differ by three added letters because "un" is an article.
TEST(EvalJoinedWordsMatch, EveryRuleAndItsLimits) {
  const std::vector<JoinRow> rows = {
      {"porte", "feuille", "portefeuille", true, "written together exactly"},
      {"post", "traitement", "posttraitment", true, "long compound, one edit"},
      {"mot", "cle", "motclé", true, "six-byte compound, one edit"},
      {"mot", "cle", "mitcla", false, "two edits and mot is no article"},
      {"le", "entreprise", "lentreprise", true, "article elided onto its noun"},
      {"la", "vocats", "lavocat", true, "article onto a noun two edits away"},
      {"a", "vous", "avou", true, "a + pronoun"},
      {"a", "vous", "evous", false, "a + pronoun must begin with a"},
      {"a", "base", "abases", true, "a + base, longer target"},
      {"a", "base", "aba", false, "a + base, target shorter than joined"},
      {"un", "fichier", "unfichiers", true, "article rule"},
      {"un", "fichier", "unfiche", false, "article rule needs a target as long"},
      {"un", "fichier", "unfichierxyz", true, "article rule, three edits"},
      {"un", "fichier", "unfichierwxyz", false, "article rule, four edits"},
      {"x", "yz", "xyy", false, "one-letter first other than a"},
      {"de", "mains", "demain", false, "short non-article first gets no near match"},
      {"les", "amis", "lesami", false, "short non-article first gets no near match"},
      {"", "avion", "avion", false, "empty first"},
      {"porte", "", "porte", false, "empty second"},
      // A long compound is decided by its proportional test alone: "une" +
      // "table" is 8 bytes, three edits fail 3 x 3 <= 8, and the article
      // rule (three edits allowed) is not tried after it.
      {"une", "table", "unetaxxx", false, "long compound decides alone"},
      {"une", "table", "unetables", true, "long compound, one edit"},
      // Below the long-compound sizes the article rule does apply to "une".
      {"une", "tabl", "unetabxx", true, "article rule after a failed near match"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(joined_words_match(row.first, row.second, row.target), row.expected)
        << row.first << " + " << row.second << " vs " << row.target << ": " << row.why;
  }
}

TEST(EvalShortFunctionWords, ExactLowerCaseFormsOnly) {
  for (const char* word : {"a", "i", "y", "de", "un", "les", "the", "dans"}) {
    EXPECT_TRUE(is_short_function_word_candidate(word)) << word;
  }
  // The caller has to fold case beforehand, since "Le" is refused although "les" passes. "une" is
  // refused here too, even though joined_words_match treats it as an article.
  for (const char* word : {"À", "Le", "pour", "x", "", "une", "à"}) {
    EXPECT_FALSE(is_short_function_word_candidate(word)) << word;
  }
}

TEST(EvalWordCounts, SortedByCountThenWord) {
  const WordCounts counts = word_counts({"b", "c", "a", "c", "b", "c", "a", "c", "c"});
  using Pairs = std::vector<std::pair<std::string, std::uint64_t>>;
  // "b" comes first in the input but after "a" here, so equal counts are ordered by the word and
  // not by arrival.
  EXPECT_EQ(sorted_counts(counts), (Pairs{{"c", 5}, {"a", 2}, {"b", 2}}));
  EXPECT_TRUE(sorted_counts({}).empty());
}

}  // namespace
}  // namespace brindlow::eval
