#pragma once
// Spoken numbers, dates and clock times written as digits: the word-level
// parsers and the conversion pass that ends the English clean-up.
//
// Every function is pure and thread-safe. Words are the White_Space-separated
// pieces of a text; each function looks only at a word's core (the word
// without leading and trailing characters that are neither alphabetic nor
// numeric) and lower-cases it by ASCII rules where case does not matter.
//
// Arithmetic saturates in 64 bits; a sequence whose value would not fit has
// no value, and the conversion leaves such a run as words.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlow::text::parakeet_text {

using Words = std::vector<std::string_view>;

struct SequenceValue {
  std::uint64_t value = 0;
  std::size_t count = 0;  // words consumed, at least one
  bool operator==(const SequenceValue&) const = default;
};

// Value of a number word, judged by its core ("seven," 7, "twenty-one" 21, "hundred" and
// "thousand" 0). `allow_th` admits ordinals ending in "th" ("fifth",
// "twenty-fifth"); "first", "second" and "third" count either way.
std::optional<std::uint64_t> number_word_value(std::string_view word, bool allow_th);

// 0 to 9 for "o", "oh", "zero", "one" ... "nine"; nothing for anything else,
// written digits included.
std::optional<std::uint32_t> digit_word_value(std::string_view word);

// The additive reading of the number words from `start` ("two hundred fifty
// three" 253, "one two" 3); nothing when the first word is not a number word,
// `start` is past the end, or the value does not fit in 64 bits.
std::optional<SequenceValue> parse_number_sequence(const Words& words, std::size_t start);

// Minutes after an hour word: "thirty" (30, 1), "oh five" (5, 2), "forty two"
// (42, 2); nothing below ten unless spoken as "oh"/"zero" plus a digit.
std::optional<SequenceValue> parse_minute_sequence(const Words& words, std::size_t start);

// A year 1000 to 2099 spoken as its century ("ten" to "twenty") and a number
// of ten or more, or "oh" and a digit: "twenty nineteen" (2019, 2), "twenty
// twenty four" (2024, 3), "nineteen oh five" (1905, 3). Ordinals take no
// part ("twenty first" is no year).
std::optional<SequenceValue> parse_year_sequence(const Words& words, std::size_t start);

// True for a word whose core is written in digits, with at most the
// separators ".,:/-" between them ("7", "06", "10:30", "1,000"): a numeral.
// Repeated numerals are digits of a code or a phone number, never a stutter.
bool is_numeral(std::string_view word);

// True for the lower-cased cores that announce a code ("room", "pin", ...),
// after which even two digit words are read as digits.
bool is_numeric_context_clue(std::string_view lower_core);

// Whether a lower-cased core names what a number counts ("times", "days",
// "semaines", "veces", "anos"), in any of the four languages.
bool is_count_noun(std::string_view lower_core);

// The word-level conversion: dates, twelve-hour and clock times, years,
// decimals, digit strings and counts before unit words become digits.
// Returns the words joined by single spaces (the empty text when there are
// none).
//
// Two or three number words are a clock time only where a word says so
// ("at", "am"/"pm", "tomorrow", "in the morning", or a range begun by a
// time: "from nine thirty to ten fifteen") and a year only after a word that
// leads one ("in nineteen fifty two", "since", "from ... to"); alone they stay
// as spoken ("it was four forty nine", "the first twelve", "twenty twenty
// vision"). Idioms that count stay words ("one day", "a thousand times",
// "nine times out of ten", "at one point"), and a lower-case "march" before a
// cardinal is the verb.
//
// Punctuation between two words keeps them apart: no rule joins words across
// it ("at nine. Thirty people" and "one, two, three" stay as spoken), save the
// comma before a date's year, which stays in the date ("June 30, 2019"). The
// punctuation before and after the words a rule takes is kept around the
// digits it writes ("at nine thirty." gives "at 9:30.").
std::string convert_spoken_numbers(std::string_view text);

}  // namespace brindlow::text::parakeet_text
