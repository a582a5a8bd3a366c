#include <gtest/gtest.h>

#include "common/unicode.h"
#include "text/parakeet_text/numbers.h"

namespace brindlow::text::parakeet_text {
namespace {

Words words_of(const std::string& text) { return unicode::split_white_space(text); }

TEST(SpokenNumbers, WordValues) {
  struct Case {
    const char* word;
    bool allow_th;
    std::optional<std::uint64_t> value;
  };
  const Case cases[] = {
      {"seven", false, 7},          {"Seven", false, 7},        {"hundred", false, 0},
      {"thousand", false, 0},       {"ninety", false, 90},      {"twenty-one", false, 21},
      {"ninety-nine", false, 99},   {"twenty-first", false, 21}, {"twenty-first", true, 21},
      {"twenty-one", true, 21},     {"seven,", false, 7},       {"(Ninety-Nine)", false, 99},
      {"twenty-fifth", true, 25},   {"twenty-fifth", false, std::nullopt},
      {"fifth", true, 5},           {"fifth", false, std::nullopt},
      {"first", false, 1},          {"second", false, 2},       {"third", false, 3},
      {"twentieth", true, 20},      {"ten-five", false, std::nullopt},
      {"twenty-ten", false, std::nullopt}, {"oh", false, std::nullopt},
      {"5", false, std::nullopt},   {"", false, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(number_word_value(c.word, c.allow_th), c.value) << c.word << " " << c.allow_th;

  EXPECT_EQ(digit_word_value("oh"), 0u);
  EXPECT_EQ(digit_word_value("(oh)."), 0u);
  EXPECT_EQ(digit_word_value("O"), 0u);
  EXPECT_EQ(digit_word_value("zero"), 0u);
  EXPECT_EQ(digit_word_value("nine"), 9u);
  EXPECT_EQ(digit_word_value("ten"), std::nullopt);
  EXPECT_EQ(digit_word_value("3"), std::nullopt);

  EXPECT_TRUE(is_numeric_context_clue("pin"));
  EXPECT_TRUE(is_numeric_context_clue("extension"));
  EXPECT_FALSE(is_numeric_context_clue("Pin"));
  EXPECT_FALSE(is_numeric_context_clue("need"));
}

TEST(SpokenNumbers, SequenceParsers) {
  using Parser = std::optional<SequenceValue> (*)(const Words&, std::size_t);
  struct Case {
    Parser parse;
    const char* name;
    std::string text;
    std::size_t start;
    std::optional<SequenceValue> expected;
  };
  const Case cases[] = {
      {parse_number_sequence, "number", "two hundred fifty three", 0, SequenceValue{253, 4}},
      {parse_number_sequence, "number", "three thousand four hundred", 0, SequenceValue{3400, 4}},
      {parse_number_sequence, "number", "one two", 0, SequenceValue{3, 2}},
      {parse_number_sequence, "number", "a hundred", 1, SequenceValue{100, 1}},
      {parse_number_sequence, "number", "Two Hundred.", 0, SequenceValue{200, 2}},
      {parse_number_sequence, "number", "three hundred and five", 0, SequenceValue{300, 2}},
      {parse_number_sequence, "number", "and five", 0, std::nullopt},
      {parse_number_sequence, "number", "five", 1, std::nullopt},
      // Nine multipliers of a hundred still fit in 64 bits; ten do not.
      {parse_number_sequence, "number",
       "nine hundred hundred hundred hundred hundred hundred hundred hundred hundred", 0,
       SequenceValue{9'000'000'000'000'000'000ULL, 10}},
      {parse_number_sequence, "number",
       "one hundred hundred hundred hundred hundred hundred hundred hundred hundred hundred", 0,
       std::nullopt},

      {parse_minute_sequence, "minute", "thirty", 0, SequenceValue{30, 1}},
      {parse_minute_sequence, "minute", "oh five", 0, SequenceValue{5, 2}},
      {parse_minute_sequence, "minute", "zero nine", 0, SequenceValue{9, 2}},
      {parse_minute_sequence, "minute", "forty two", 0, SequenceValue{42, 2}},
      {parse_minute_sequence, "minute", "fifty nine", 0, SequenceValue{59, 2}},
      {parse_minute_sequence, "minute", "fifty ten", 0, SequenceValue{50, 1}},
      {parse_minute_sequence, "minute", "five", 0, std::nullopt},
      {parse_minute_sequence, "minute", "oh", 0, std::nullopt},
      {parse_minute_sequence, "minute", "oh ten", 0, std::nullopt},
      {parse_minute_sequence, "minute", "sixty", 0, std::nullopt},
      {parse_minute_sequence, "minute", "hundred", 0, std::nullopt},

      {parse_year_sequence, "year", "twenty twenty four", 0, SequenceValue{2024, 3}},
      {parse_year_sequence, "year", "twenty nineteen", 0, SequenceValue{2019, 2}},
      {parse_year_sequence, "year", "twenty twenty-four", 0, SequenceValue{2024, 2}},
      {parse_year_sequence, "year", "twenty si twenty twenty one", 0, SequenceValue{2021, 5}},
      {parse_year_sequence, "year", "nineteen ninety", 0, SequenceValue{1990, 2}},
      {parse_year_sequence, "year", "nineteen oh five", 0, SequenceValue{1905, 3}},
      {parse_year_sequence, "year", "ten sixty six", 0, SequenceValue{1066, 3}},
      {parse_year_sequence, "year", "nine fifty", 0, std::nullopt},
      {parse_year_sequence, "year", "first twelve", 0, std::nullopt},
      {parse_year_sequence, "year", "twenty", 0, std::nullopt},
      {parse_year_sequence, "year", "twenty hundred", 0, std::nullopt},
      // "twenty four" is a count, never the year 2004.
      {parse_year_sequence, "year", "twenty four", 0, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto words = words_of(c.text);
    EXPECT_EQ(c.parse(words, c.start), c.expected) << c.name << ": " << c.text;
  }
}

TEST(SpokenNumbers, WordLevelConversion) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      // Digit strings: three or more digit words, or two after a clue word.
      {"my pin is one two three four.", "my pin is 1234."},
      {"pin: one two", "pin: 12"},
      {"room. One two", "room. One two"},
      {"room one two", "room 12"},
      {"need one two", "need one two"},
      {"one two three", "one two three"},
      {"nine one one", "911"},
      {"call extension four oh two now", "call extension 402 now"},
      // Times.
      {"at three thirty pm", "at 3:30 pm"},
      {"at three thirty PM", "at 3:30 PM"},
      {"at seven oh five pm", "at 7:05 pm"},
      {"at fifteen thirty", "at 15:30"},
      {"seven oh five", "705"},
      // The hours 21 to 23 take two words.
      {"at twenty three fifty nine", "at 23:59"},
      {"twenty two twenty two tonight", "22:22 tonight"},
      {"at twenty one thirty", "at 21:30"},
      {"at twenty-three fifteen", "at 23:15"},
      {"at eighteen twenty five", "at 18:25"},
      {"twenty one", "twenty one"},
      // Counts before unit words; nothing else takes a count.
      {"three hundred and five", "three hundred and five"},
      // A count said with "and" is taken whole, or not at all.
      {"one hundred and forty dollars", "140 dollars"},
      {"three hundred and forty five percent", "345 percent"},
      {"two thousand and five dollars", "2005 dollars"},
      {"a hundred and forty dollars", "a hundred and forty dollars"},
      {"one hundred and two hundred dollars", "one hundred and two hundred dollars"},
      {"twenty five apps", "25 apps"},
      {"one hundred dollars", "100 dollars"},
      {"Two Hundred dollars", "200 dollars"},
      {"five Dollars", "five Dollars"},
      {"two thousand five hundred twenty one dollars", "2521 dollars"},
      // A list or an ordinal is not a count.
      {"say it two three times", "say it two three times"},
      {"the second day", "the second day"},
      {"the twenty first report", "the twenty first report"},
      {"one two point five", "one 2.5"},
      // Decimals: digit words after "point" are read one digit each.
      {"two point four", "2.4"},
      {"five point zero", "5.0"},
      {"three point one four", "3.14"},
      {"pi is three point one four one five nine", "pi is 3.14159"},
      {"zero point oh five", "0.05"},
      {"one point twenty five", "1.25"},
      {"ten point two n", "10.2 n"},
      {"ten point", "ten point"},
      // Dates.
      {"march fifth", "March 5"},
      {"March 5", "March 5"},
      {"fifth", "fifth"},
      {"march twenty first twenty twenty four", "March 21 2024"},
      {"on june thirtieth, twenty nineteen.", "on June 30, 2019."},
      {"on june fifth, twenty people came", "on June 5, twenty people came"},
      {"march forty", "march forty"},
      {"march twenty twenty four", "March 2024"},
      // The modal verb is not the month.
      {"we may two", "we may two"},
      {"May two", "May two"},
      {"on May two", "on May 2"},
      // Too large to write as digits: the run stays as spoken.
      {"one hundred hundred hundred hundred hundred hundred hundred hundred hundred hundred dollars",
       "one hundred hundred hundred hundred hundred hundred hundred hundred hundred hundred dollars"},
      // Runs of number words far longer than any number are kept as spoken,
      // however long; their last words are still read.
      {"thousand thousand thousand thousand thousand thousand thousand thousand thousand thousand thousand "
       "thousand thousand thousand thousand thousand thousand thousand thousand thousand two thousand dollars",
       "thousand thousand thousand thousand thousand thousand thousand thousand thousand thousand thousand "
       "thousand thousand thousand thousand thousand thousand thousand thousand thousand 2000 dollars"},
      {"twenty twenty twenty twenty twenty twenty twenty twenty twenty twenty twenty twenty twenty twenty "
       "twenty twenty twenty twenty twenty twenty tonight",
       "twenty twenty twenty twenty twenty twenty twenty twenty twenty twenty twenty twenty twenty twenty "
       "twenty twenty twenty twenty 20:20 tonight"},
      // Layout: words are rejoined with single spaces.
      {"", ""},
      {" \n ", ""},
      {"Line one\nLine two", "Line one Line two"},
  };
  for (const auto& c : cases) EXPECT_EQ(convert_spoken_numbers(c.in), c.out) << c.in;
}

// Two or three number words are a clock time or a year only where the words
// around them say so; a price, an ordinal, an idiom or a verb stays as said.
TEST(SpokenNumbers, ReadAsWhatTheWordsAroundThemSay) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      // A year reads as a year, after a word that leads one or in a range.
      {"he was born in nineteen fifty two", "he was born in 1952"},
      {"she moved here in nineteen eighty seven.", "she moved here in 1987."},
      {"back in twenty twenty five we met", "back in 2025 we met"},
      {"the summer of nineteen sixty nine", "the summer of 1969"},
      {"the battle in ten sixty six", "the battle in 1066"},
      {"it opened in nineteen oh five", "it opened in 1905"},
      {"since nineteen ninety", "since 1990"},
      {"from nineteen ninety to twenty ten", "from 1990 to 2010"},
      {"between nineteen fifty and nineteen fifty two", "between 1950 and 1952"},
      {"she moved to Lyon in two thousand ten", "she moved to Lyon in 2010"},
      {"born in two thousand and three.", "born in 2003."},
      {"in two thousand twenty one", "in 2021"},
      {"in two thousand years", "in two thousand years"},
      {"in twenty twenty five minutes", "in twenty twenty five minutes"},
      // An amount is no clock time.
      {"it was four forty nine", "it was four forty nine"},
      {"the ticket cost seven fifty", "the ticket cost seven fifty"},
      {"a burger for twelve ninety nine", "a burger for twelve ninety nine"},
      {"five thirty", "five thirty"},
      {"twenty twenty four", "twenty twenty four"},
      // An idiom stays words.
      {"she has twenty twenty vision", "she has twenty twenty vision"},
      {"in twenty twenty vision tests", "in twenty twenty vision tests"},
      // A time needs a word that says it is one.
      {"meet me at eleven fifteen", "meet me at 11:15"},
      {"wait until eleven thirty", "wait until 11:30"},
      {"we open nine thirty tomorrow", "we open 9:30 tomorrow"},
      {"at six forty five in the morning", "at 6:45 in the morning"},
      {"she left nine fifteen this evening", "she left 9:15 this evening"},
      {"from nine thirty to ten fifteen", "from 9:30 to 10:15"},
      {"call me at five thirty pm", "call me at 5:30 pm"},
      {"landed seven twenty seven p.m.", "landed 7:27 p.m."},
      // An ordinal before a number is no hour, and no minute.
      {"the first twelve", "the first twelve"},
      {"at first twelve people came", "at first twelve people came"},
      {"the second thirty minutes", "the second thirty minutes"},
      {"the third fifteen", "the third fifteen"},
      // Idioms that count: some day, a thousand times, nine times in ten.
      {"one day I will go there", "one day I will go there"},
      {"we should go one day", "we should go one day"},
      {"just one minute", "just one minute"},
      {"we asked a thousand times", "we asked a thousand times"},
      {"I told you a hundred times", "I told you a hundred times"},
      {"a hundred percent sure", "a hundred percent sure"},
      {"nine times out of ten", "nine times out of ten"},
      {"three times a day", "3 times a day"},
      {"it took two days", "it took 2 days"},
      // "At one point" is a moment, not a decimal.
      {"at one point three people left", "at one point three people left"},
      {"at one point five guests waited", "at one point five guests waited"},
      {"it rose to one point five", "it rose to 1.5"},
      // The verb "march" is no month.
      {"they march three miles", "they march three miles"},
      {"soldiers march twenty five miles", "soldiers march twenty five miles"},
      {"on march three", "on March 3"},
      // A date's year is written whole, whatever its century.
      {"June nineteen forty four", "June 1944"},
      {"on May eighth nineteen forty five", "on May 8 1945"},
      {"born on July fourth seventeen seventy six", "born on July 4 1776"},
      {"in October ten sixty six", "in October 1066"},
      {"November nineteen eighty nine", "November 1989"},
  };
  for (const auto& c : cases) EXPECT_EQ(convert_spoken_numbers(c.in), c.out) << c.in;
}

// A number word becomes digits only as a number: idioms that count, counting
// aloud and lists of counted words stay words, the two numbers of a range
// take one form, and a number is written whole or not at all.
TEST(SpokenNumbers, OnlyNumbersBecomeDigits) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      // Idioms.
      {"May one day bring peace.", "May one day bring peace."},
      {"one day we will go", "one day we will go"},
      {"a zero day exploit", "a zero day exploit"},
      {"one way or another", "one way or another"},
      {"zero times", "zero times"},
      {"one app for all", "one app for all"},
      {"it costs one dollar", "it costs 1 dollar"},
      {"zero percent interest", "0 percent interest"},
      {"two days later", "2 days later"},
      // Counting aloud.
      {"five six seven eight", "five six seven eight"},
      {"and one two three four", "and one two three four"},
      {"oh oh oh", "oh oh oh"},
      {"my pin is one two three four.", "my pin is 1234."},
      {"call nine one one", "call 911"},
      {"the code is two four six eight", "the code is 2468"},
      // Ranges.
      {"seven or eight times", "7 or 8 times"},
      {"two to three days", "2 to 3 days"},
      {"one or two days", "1 or 2 days"},
      {"twenty or thirty minutes", "20 or 30 minutes"},
      // Whole or none.
      {"in December two thousand eleven", "in December 2011"},
      {"May two thousand and nine", "May 2009"},
      {"on May two", "on May 2"},
      {"June two thousand twenty", "June 2020"},
      {"twenty dollars and fifty cents", "20 dollars and 50 cents"},
      {"ninety nine cents", "99 cents"},
  };
  for (const auto& c : cases) EXPECT_EQ(convert_spoken_numbers(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace brindlow::text::parakeet_text
