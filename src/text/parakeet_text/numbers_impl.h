#pragma once
// What the spoken-number rules share, and nothing else includes: the facts
// worked out once per word of a text (Scan, Run), the token a rule answers,
// the readers of number-word runs and the rules each file of the folder
// holds (number_scan.cpp, number_sequences.cpp, number_dates.cpp,
// number_times.cpp, number_counts.cpp, number_digits.cpp), which the pass in
// numbers.cpp tries in turn. numbers.h is the interface; this header is not.
//
// Pure and thread-safe, as the interface is.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/unicode.h"
#include "text/parakeet_text/numbers.h"
#include "text/parakeet_text/word_lists.h"

namespace brindlow::text::parakeet_text::number_rules {

using unicode::ascii_lower;
using unicode::word_core;

// Compared exactly, case included.
inline constexpr auto UNIT_WORDS = std::to_array<std::string_view>({
    "am",    "pm",     "app",     "apps",   "day",    "days",    "notes",  "times",
    "report", "reports", "dollar", "dollars", "minute", "minutes", "percent", "cents"});
// The units that measure: only these make "one" and "zero" a count in
// digits ("1 dollar", "0 percent"); before the others they are words ("one
// day", "zero day", "one app").
inline constexpr auto MEASURE_UNITS = std::to_array<std::string_view>({"dollar", "dollars", "percent", "cents"});

inline bool equals_ascii_ci(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    char c = a[k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[k]) return false;
  }
  return true;
}

// Whether `core` is one of the lower-case `lower_words`, ASCII case aside.
// Most words differ in length from every entry and are compared with none.
inline bool is_one_of(std::span<const std::string_view> lower_words, std::string_view core) {
  for (const auto word : lower_words)
    if (word.size() == core.size() && equals_ascii_ci(core, word)) return true;
  return false;
}

inline bool is_am_pm(std::string_view core) { return equals_ascii_ci(core, "am") || equals_ascii_ci(core, "pm"); }

// The characters around a word's core. A word without a core is all leading
// punctuation.
struct Affixes {
  std::string_view leading;
  std::string_view trailing;
};

// Whether the core is an ordinal ("first", "twenty-second", "fifth").
bool is_ordinal(std::string_view core);

class Run;

// The word list cut into runs, with what the rules ask of every word worked
// out once. Punctuation between two words ends a run, and no rule reads or
// takes words past the end of the run it starts in: the words on either side
// of a full stop, a question mark or a comma belong to different sentences or
// list items ("at nine. Thirty people", "one, two, three"), and joining them
// would change what was said.
//
// The rules try every word in turn, and each asks for the values of the words
// it reads, so a word was looked up a dozen times; the lookups were most of
// the pass on a long dictation. What is kept per word is a few small numbers:
// per-word tables holding copies made each call grow and shrink the heap (a
// page fault per page) on long texts.
class Scan {
 public:
  explicit Scan(const Words& words);

  const Words& words() const { return words_; }
  std::string_view core(std::size_t k) const {
    const auto word = words_[k];
    const auto& f = facts_[k];
    if (f.leading == word.size()) return word.substr(word.size());
    return word.substr(f.leading, word.size() - f.leading - f.trailing);
  }
  Affixes affixes(std::size_t k) const {
    const auto word = words_[k];
    return {word.substr(0, facts_[k].leading), word.substr(word.size() - facts_[k].trailing)};
  }
  // The words a rule starting at `k` may read: everything before it (for a
  // clue word) and its own run.
  Run run(std::size_t k) const;
  // How many number words follow one another from `k` inside its run.
  std::size_t number_words(std::size_t k) const { return facts_[k].number_words; }
  // True when nothing but white space stands between words `k` and `k + 1`.
  bool joint_is_open(std::size_t k) const { return facts_[k].trailing == 0 && facts_[k + 1].leading == 0; }

  // number_word_value of the core.
  std::optional<std::uint64_t> number(std::size_t k, bool allow_th) const {
    const auto v = allow_th ? facts_[k].number_th : facts_[k].number;
    if (v == NONE) return std::nullopt;
    return static_cast<std::uint64_t>(v);
  }
  // The number value of a word that is not a multiplier.
  std::optional<std::uint64_t> plain(std::size_t k, bool allow_th) const {
    if (facts_[k].multiplier) return std::nullopt;
    return number(k, allow_th);
  }
  std::optional<std::uint64_t> digit(std::size_t k) const {
    if (facts_[k].digit == NONE) return std::nullopt;
    return static_cast<std::uint64_t>(facts_[k].digit);
  }
  // Value for minute parsing: a digit word first, else a plain number word.
  std::optional<std::uint64_t> minute(std::size_t k) const {
    if (const auto d = digit(k)) return d;
    return cardinal(k);
  }
  // The value of a cardinal that is not a multiplier: no ordinal, not even
  // "first", "second" or "third", which have a value with the flag off.
  std::optional<std::uint64_t> cardinal(std::size_t k) const {
    if (facts_[k].ordinal) return std::nullopt;
    return plain(k, false);
  }
  bool multiplier(std::size_t k) const { return facts_[k].multiplier; }
  bool thousand(std::size_t k) const { return facts_[k].thousand; }
  bool ordinal(std::size_t k) const { return facts_[k].ordinal; }
  bool number_or_digit(std::size_t k) const { return facts_[k].number_th != NONE || facts_[k].digit != NONE; }
  // The core of the word before `k` when nothing but white space stands
  // between the two; empty otherwise.
  std::string_view core_joined_before(std::size_t k) const {
    if (k == 0 || !joint_is_open(k - 1)) return {};
    return core(k - 1);
  }

 private:
  static constexpr std::int16_t NONE = -1;
  struct Facts {
    std::uint32_t leading = 0;   // bytes before the core
    std::uint32_t trailing = 0;  // bytes after it
    std::uint32_t run_end = 0;
    std::uint32_t number_words = 0;
    std::int16_t number = NONE;     // number value, "th" ordinals refused
    std::int16_t number_th = NONE;  // number value, "th" ordinals admitted
    std::int8_t digit = NONE;
    bool multiplier = false;
    bool thousand = false;
    bool ordinal = false;
  };
  const Words& words_;
  std::vector<Facts> facts_;
};

// What a rule starting in a run may read: the words before the run end (the
// clue word before a run included). `size()` is the run's end; what is known
// of each word is read through `->`.
class Run {
 public:
  Run(const Scan& scan, std::size_t end) : scan_(&scan), end_(end) {}
  std::size_t size() const { return end_; }
  const Scan* operator->() const { return scan_; }

 private:
  const Scan* scan_;
  std::size_t end_;
};

inline Run Scan::run(std::size_t k) const { return Run(*this, facts_[k].run_end); }

struct Walk {
  SequenceValue parsed;
  bool overflow = false;
};

// The longest cardinal the grammar has, "nine hundred ninety nine thousand
// nine hundred ninety nine", takes eight words; a run of number words far
// longer than that is a list or noise, never one number.
inline constexpr std::size_t MAX_NUMBER_WORDS = 16;

// The additive reading of the number words from `start` (saturating, with
// the overflow told).
std::optional<Walk> walk_number_sequence(const Run& words, std::size_t start);
// How many digit words follow one another from `start`, and their digits.
std::size_t digit_run_length(const Run& words, std::size_t start);
std::string digits_of_run(const Run& words, std::size_t start, std::size_t n);
// The minutes after an hour word, and a year in its two spoken parts, as
// parse_minute_sequence and parse_year_sequence read them.
std::optional<SequenceValue> minute_sequence(const Run& words, std::size_t start);
std::optional<SequenceValue> year_sequence(const Run& words, std::size_t start);

// What a token says, for the range that may follow it ("from nine thirty to
// ten fifteen", "from nineteen ninety to twenty ten").
enum class Reading : unsigned char { Other, Time, Year };

struct Token {
  std::string text;
  std::size_t consumed;
  Reading reading = Reading::Other;
};

// Where the last time or year written ended, for a range that goes on.
struct LastReading {
  Reading reading = Reading::Other;
  std::size_t end = 0;  // the word after it
};

// The rules, each trying the words from `i`; nothing when its reading does
// not hold there. Dates (number_dates.cpp):
std::optional<Token> try_date(const Scan& scan, std::size_t i);
// Clock times and years (number_times.cpp):
std::optional<Token> try_twelve_hour(const Run& words, std::size_t i);
std::optional<Token> try_time_or_year(const Scan& scan, std::size_t i, const LastReading& last);
// The years of this century spoken as a cardinal ("two thousand ten").
std::optional<Token> thousands_year(const Run& words, std::size_t i);
// Whether the words after a year let it stand as one.
bool ends_as_year(const Run& words, std::size_t after);
// Counts before a unit word (number_counts.cpp):
bool is_cardinal_run(const Run& words, std::size_t start, std::size_t count);
std::optional<Token> try_count_before_unit(const Run& words, std::size_t i, const SequenceValue& count);
std::optional<Token> try_count_range(const Run& words, std::size_t i, const SequenceValue& first);
std::optional<Token> try_count_across_and(const Run& words, std::size_t i, const SequenceValue& whole);
// Decimals and digit strings (number_digits.cpp):
std::optional<Token> try_decimal(const Scan& scan, std::size_t i, const SequenceValue& whole);
std::optional<Token> try_digit_string(const Scan& scan, std::size_t i);

}  // namespace brindlow::text::parakeet_text::number_rules
