// Runs of number words read as one value: the additive cardinal, digit words
// one by one, the minutes after an hour and a year in its two spoken parts.

#include "text/parakeet_text/numbers_impl.h"

#include <algorithm>

namespace brindlow::text::parakeet_text::number_rules {
namespace {

// Reads number words from a given position as one value, answered with the count of words taken,
// or nothing where the reading does not hold. The readers stop at the end of the `Run` they are
// given: the conversion pass hands them runs cut at punctuation, while the `parse_` functions scan
// the list themselves and pass it whole. The arithmetic helpers set `overflow` but do not clear
// it, so one flag serves a whole walk.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b, bool& overflow) {
  std::uint64_t r;
  if (__builtin_add_overflow(a, b, &r)) {
    overflow = true;
    return UINT64_MAX;
  }
  return r;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b, bool& overflow) {
  std::uint64_t r;
  if (__builtin_mul_overflow(a, b, &r)) {
    overflow = true;
    return UINT64_MAX;
  }
  return r;
}

}  // namespace

// `current` collects the group being spoken and `total` the thousands already closed: "two
// thousand five hundred three" puts 2000 in `total`, then `current` goes 5, 500, 503, giving 2503.
std::optional<Walk> walk_number_sequence(const Run& words, std::size_t start) {
  if (start >= words.size()) return std::nullopt;
  std::uint64_t total = 0, current = 0;
  bool overflow = false;
  std::size_t i = start;
  for (; i < words.size(); ++i) {
    const auto value = words->number(i, false);
    if (!value) break;
    if (words->multiplier(i)) {
      if (words->thousand(i)) {
        total = saturating_add(total, saturating_mul(std::max<std::uint64_t>(current, 1), 1000, overflow),
                               overflow);
        current = 0;
      } else {
        current = saturating_mul(std::max<std::uint64_t>(current, 1), 100, overflow);
      }
    } else {
      current = saturating_add(current, *value, overflow);
    }
  }
  if (i == start) return std::nullopt;
  // Braces evaluate left to right, so an overflow in this last addition is already in the flag
  // when it is copied.
  return Walk{{saturating_add(total, current, overflow), i - start}, overflow};
}

std::size_t digit_run_length(const Run& words, std::size_t start) {
  std::size_t n = 0;
  while (start + n < words.size() && words->digit(start + n)) ++n;
  return n;
}

// `n` must not exceed `digit_run_length` from the same start, or an empty optional is
// dereferenced.
std::string digits_of_run(const Run& words, std::size_t start, std::size_t n) {
  std::string out;
  for (std::size_t k = 0; k < n; ++k) out.push_back(static_cast<char>('0' + *words->digit(start + k)));
  return out;
}

std::optional<SequenceValue> minute_sequence(const Run& words, std::size_t start) {
  if (start >= words.size()) return std::nullopt;
  const auto first = words->minute(start);
  if (!first) return std::nullopt;
  const bool has_next = start + 1 < words.size();
  // A leading zero needs a digit after it: "oh five" is 5 from two words, "oh" alone is nothing.
  if (*first == 0) {
    if (!has_next) return std::nullopt;
    const auto d = words->digit(start + 1);
    if (!d) return std::nullopt;
    return SequenceValue{*d, 2};
  }
  const std::uint64_t c = *first;
  if (has_next) {
    const auto f = words->minute(start + 1);
    // "forty two" is 40 + 2; "fifteen two" fails the lower bound and leaves 15 from one word.
    if (f && c >= 20 && *f <= 9 && c + *f <= 59) return SequenceValue{c + *f, 2};
  }
  if (c >= 10 && c <= 59) return SequenceValue{c, 1};
  return std::nullopt;
}

// A year is spoken in two parts, the century ("ten" to "twenty") and its
// year: "ten sixty six" 1066, "nineteen forty four" 1944, "twenty twenty
// four" 2024, "nineteen oh five" 1905. "twenty" plus a single digit is a count
// ("twenty four"), not the year 2004, which is never spoken that way.
std::optional<SequenceValue> year_sequence(const Run& words, std::size_t start) {
  if (start + 1 >= words.size()) return std::nullopt;
  const auto century = words->cardinal(start);
  if (!century || *century < 10 || *century > 20) return std::nullopt;
  if (*century == 20 && words->core(start + 1) == "si") {
    if (auto inner = year_sequence(words, start + 2)) {
      inner->count += 2;
      return inner;
    }
  }
  const auto core = words->core(start + 1);
  // The length limit admits "o" and "oh" but not "zero". "nineteen oh five" is 19 * 100 + 5.
  if (words->digit(start + 1) == 0 && core.size() <= 2 && start + 2 < words.size()) {
    const auto unit = words->digit(start + 2);
    if (unit && *unit > 0) return SequenceValue{*century * 100 + *unit, 3};
  }
  auto e = words->cardinal(start + 1);
  if (!e || *e < 10 || *e >= 100) return std::nullopt;
  std::size_t count = 2;
  if (start + 2 < words.size()) {
    const auto g = words->cardinal(start + 2);
    // Only round tens from 20 take a unit: "nineteen forty four" reaches 44, while "nineteen
    // fifteen two" stays 1915 from two words.
    if (g && *g >= 1 && *g < 10 && *e >= 20 && *e % 10 == 0) {
      *e += *g;
      count = 3;
    }
  }
  return SequenceValue{*century * 100 + *e, count};
}

}  // namespace brindlow::text::parakeet_text::number_rules

namespace brindlow::text::parakeet_text {

std::optional<SequenceValue> parse_number_sequence(const Words& words, std::size_t start) {
  using namespace number_rules;
  const Scan scan(words);
  const auto walk = walk_number_sequence(Run(scan, words.size()), start);
  // An overflowed walk still carries a saturated value, which is dropped here so that it is not
  // taken for a real one.
  if (!walk || walk->overflow) return std::nullopt;
  return walk->parsed;
}

std::optional<SequenceValue> parse_minute_sequence(const Words& words, std::size_t start) {
  using namespace number_rules;
  const Scan scan(words);
  return minute_sequence(Run(scan, words.size()), start);
}

std::optional<SequenceValue> parse_year_sequence(const Words& words, std::size_t start) {
  using namespace number_rules;
  const Scan scan(words);
  // The end is that of the list, so "nineteen, ninety" still reads as 1990 here.
  return year_sequence(Run(scan, words.size()), start);
}

}  // namespace brindlow::text::parakeet_text
