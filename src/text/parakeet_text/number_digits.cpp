// Numbers read digit by digit: decimals ("three point one four") and the
// digit strings of codes ("room one two", "my pin is one two three four").

#include "text/parakeet_text/numbers_impl.h"

namespace brindlow::text::parakeet_text::number_rules {
namespace {

// Digit words that count up one by one ("five six seven eight") are counting
// aloud, unless a code is announced just before ("my pin is one two three
// four"); a run of zeros alone is the exclamation ("oh oh oh").
bool counts_aloud(const Scan& scan, const Run& words, std::size_t i, std::size_t n) {
  bool zeros = true, ascending = true;
  for (std::size_t k = 0; k < n; ++k) {
    zeros = zeros && *words->digit(i + k) == 0 && words->core(i + k).size() <= 2;
    if (k > 0) ascending = ascending && *words->digit(i + k) == *words->digit(i + k - 1) + 1;
  }
  if (zeros) return true;
  if (!ascending) return false;
  for (std::size_t back = 1; back <= 2 && back <= i; ++back)
    if (is_numeric_context_clue(ascii_lower(scan.core(i - back)))) return false;
  return true;
}

}  // namespace

std::optional<Token> try_decimal(const Scan& scan, std::size_t i, const SequenceValue& whole) {
  const auto words = scan.run(i);
  const std::size_t point_at = i + whole.count;
  if (point_at >= words.size() || words->core(point_at) != "point") return std::nullopt;
  // "At one point" is a moment: "at one point three people left".
  if (whole.count == 1 && equals_ascii_ci(words->core(i), "one") && i > 0 &&
      equals_ascii_ci(scan.core_joined_before(i), "at"))
    return std::nullopt;
  const std::size_t frac_at = point_at + 1;
  if (frac_at >= words.size()) return std::nullopt;
  // Single digit words after "point" are read one digit each ("three point
  // one four" is 3.14); adding them up would corrupt the number.
  const std::size_t digit_run = digit_run_length(words, frac_at);
  const auto additive = walk_number_sequence(words, frac_at);
  const std::size_t additive_count = additive ? additive->parsed.count : 0;
  std::string fraction;
  std::size_t frac_words;
  if (digit_run > 0 && digit_run >= additive_count) {
    fraction = digits_of_run(words, frac_at, digit_run);
    frac_words = digit_run;
  } else {
    if (!additive || additive->overflow) return std::nullopt;
    fraction = std::to_string(additive->parsed.value);
    frac_words = additive->parsed.count;
  }
  return Token{std::to_string(whole.value) + "." + fraction, whole.count + 1 + frac_words};
}

std::optional<Token> try_digit_string(const Scan& scan, std::size_t i) {
  const auto words = scan.run(i);
  const std::size_t n = digit_run_length(words, i);
  if (n >= 3) {
    if (counts_aloud(scan, words, i, n)) return std::nullopt;
    return Token{digits_of_run(words, i, n), n};
  }
  if (n != 2 || i == 0 || !is_numeric_context_clue(ascii_lower(words->core(i - 1)))) return std::nullopt;
  // A clue announces the code that follows it, as in "room one two" or "pin:
  // one two"; one that ends a sentence announces nothing.
  const auto& clue = scan.affixes(i - 1);
  if (!(clue.trailing.empty() || clue.trailing == ":") || !scan.affixes(i).leading.empty())
    return std::nullopt;
  return Token{digits_of_run(words, i, n), n};
}

}  // namespace brindlow::text::parakeet_text::number_rules

namespace brindlow::text::parakeet_text {

constexpr auto CONTEXT_CLUES = std::to_array<std::string_view>({
    "id",     "no",     "ref",   "apt",    "ext",     "pin",       "otp",
    "code",   "room",   "line",  "issue",  "error",   "suite",     "order",
    "ticket", "number", "status", "invoice", "reference", "apartment", "extension"});

bool is_numeric_context_clue(std::string_view lower_core) {
  return is_listed(CONTEXT_CLUES, lower_core);
}

}  // namespace brindlow::text::parakeet_text
