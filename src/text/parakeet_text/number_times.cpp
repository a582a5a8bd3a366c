// Clock times and years: the twelve-hour clock with its suffix, and the two
// or three number words that are a time or a year only where the words
// around them say which.

#include "text/parakeet_text/numbers_impl.h"

#include <algorithm>

namespace brindlow::text::parakeet_text::number_rules {
namespace {

std::string two_digits(std::uint64_t m) {
  return m < 10 ? "0" + std::to_string(m) : std::to_string(m);
}

// A clock time read from the words, written only once the words around it
// say it is one.
struct Clock {
  std::uint64_t hour;
  std::uint64_t minutes;
  std::size_t consumed;
  Token token() const { return Token{std::to_string(hour) + ":" + two_digits(minutes), consumed, Reading::Time}; }
};

// A clock time whose hour takes `hour_words` words from `i`.
std::optional<Clock> clock_with_hour(const Run& words, std::size_t i, std::uint64_t h, std::size_t hour_words) {
  const auto minutes = minute_sequence(words, i + hour_words);
  if (!minutes || minutes->value < 10 || minutes->value > 59) return std::nullopt;
  const std::size_t after = i + hour_words + minutes->count;
  if (after < words.size()) {
    if (is_am_pm(words->core(after)) || words->digit(after) || words->number(after, false)) return std::nullopt;
  }
  return Clock{h, minutes->value, hour_words + minutes->count};
}

std::optional<Clock> try_clock(const Run& words, std::size_t i) {
  const auto h = words->cardinal(i);
  if (!h || *h < 1 || *h > 23) return std::nullopt;
  if (auto token = clock_with_hour(words, i, *h, 1)) return token;
  // The hours 21 to 23 are spoken in two words ("at twenty three fifty
  // nine"); read alone, "twenty" would be left as a word and "three fifty
  // nine" taken for 3:59.
  if (*h != 20 || i + 1 >= words.size()) return std::nullopt;
  const auto unit = words->cardinal(i + 1);
  if (!unit || *unit < 1 || *unit > 3) return std::nullopt;
  return clock_with_hour(words, i, 20 + *unit, 2);
}

// Words before two number words that say they are a time ("at nine thirty"),
// a year ("in nineteen fifty two"), either, as the numbers decide ("by
// eleven fifteen", "by nineteen fifty"), or the second end of a range, which
// reads as the first ("from nine thirty to ten fifteen").
enum LeadKind : unsigned char { TIME_LEAD = 1, YEAR_LEAD = 2, TIME_OR_YEAR_LEAD = 4, RANGE_JOIN = 8 };
struct LeadWord {
  std::string_view word;
  unsigned char kinds;
};
constexpr auto LEAD_WORDS = std::to_array<LeadWord>({
    {"at", TIME_LEAD},
    {"in", YEAR_LEAD},
    {"of", YEAR_LEAD},
    {"during", YEAR_LEAD},
    {"circa", YEAR_LEAD},
    {"year", YEAR_LEAD},
    {"by", TIME_OR_YEAR_LEAD},
    {"until", TIME_OR_YEAR_LEAD | RANGE_JOIN},
    {"till", TIME_OR_YEAR_LEAD | RANGE_JOIN},
    {"til", TIME_OR_YEAR_LEAD},
    {"from", TIME_OR_YEAR_LEAD},
    {"since", TIME_OR_YEAR_LEAD},
    {"before", TIME_OR_YEAR_LEAD},
    {"after", TIME_OR_YEAR_LEAD},
    {"around", TIME_OR_YEAR_LEAD},
    {"between", TIME_OR_YEAR_LEAD},
    {"to", RANGE_JOIN},
    {"and", RANGE_JOIN},
    {"or", RANGE_JOIN},
    {"through", RANGE_JOIN},
});
constexpr std::size_t LONGEST_LEAD_WORD = 7;

unsigned char lead_kinds(std::string_view core) {
  if (core.size() < 2 || core.size() > LONGEST_LEAD_WORD) return 0;
  for (const auto& lead : LEAD_WORDS)
    if (lead.word.size() == core.size() && equals_ascii_ci(core, lead.word)) return lead.kinds;
  return 0;
}

// Words after two number words that say they are a time ("nine thirty
// tomorrow", "seven twenty seven p.m.", "nine thirty in the morning").
constexpr auto TIME_FOLLOWERS = std::to_array<std::string_view>({"sharp", "tonight", "tomorrow", "a.m", "p.m"});
constexpr auto DAY_PARTS = std::to_array<std::string_view>({"morning", "afternoon", "evening", "night"});

constexpr auto DAY_PART_LEADS = std::to_array<std::string_view>({"this", "tomorrow", "at"});

bool followed_by_time_words(const Run& words, std::size_t after) {
  const auto core = [&](std::size_t k) { return k < words.size() ? words->core(k) : std::string_view(); };
  const auto first = core(after);
  if (is_one_of(TIME_FOLLOWERS, first)) return true;
  if (is_one_of(DAY_PART_LEADS, first)) return is_one_of(DAY_PARTS, core(after + 1));
  constexpr auto IN = std::to_array<std::string_view>({"in"});
  constexpr auto THE = std::to_array<std::string_view>({"the"});
  return is_one_of(IN, first) && is_one_of(THE, core(after + 1)) && is_one_of(DAY_PARTS, core(after + 2));
}

}  // namespace

// A year read on its own, outside a date, takes the words after it into
// account: a count ("in nineteen twenty minutes"), a further number word, or
// the idiom "twenty twenty vision" says it is no year.
bool ends_as_year(const Run& words, std::size_t after) {
  if (after >= words.size()) return true;
  const auto core = words->core(after);
  return !words->number(after, true) && !words->digit(after) && !equals_ascii_ci(core, "vision") &&
         !is_listed(UNIT_WORDS, core) && !is_count_noun(ascii_lower(core));
}

std::optional<Token> try_twelve_hour(const Run& words, std::size_t i) {
  const auto h = words->cardinal(i);
  if (!h || *h < 1 || *h > 12) return std::nullopt;
  const auto minutes = minute_sequence(words, i + 1);
  if (!minutes) return std::nullopt;
  const std::size_t suffix_at = i + 1 + minutes->count;
  if (suffix_at >= words.size() || !is_am_pm(words->core(suffix_at))) return std::nullopt;
  const auto written = words->words()[suffix_at];
  const bool lower = std::any_of(written.begin(), written.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  std::string suffix = ascii_lower(words->core(suffix_at));
  if (!lower) suffix = suffix == "am" ? "AM" : "PM";
  return Token{std::to_string(*h) + ":" + two_digits(minutes->value) + " " + suffix, minutes->count + 2,
               Reading::Time};
}

// The years of this century spoken as a cardinal: "two thousand ten", "two
// thousand and three".
std::optional<Token> thousands_year(const Run& words, std::size_t i) {
  if (i + 2 >= words.size() || words->cardinal(i) != 2u || !words->thousand(i + 1)) return std::nullopt;
  std::size_t at = i + 2;
  if (equals_ascii_ci(words->core(at), "and")) ++at;
  const auto tens = at < words.size() ? words->cardinal(at) : std::nullopt;
  if (!tens || *tens < 1 || *tens > 90) return std::nullopt;
  std::uint64_t year = *tens;
  ++at;
  if (at < words.size() && *tens >= 20 && *tens % 10 == 0) {
    if (const auto unit = words->cardinal(at); unit && *unit >= 1 && *unit <= 9) {
      year += *unit;
      ++at;
    }
  }
  if (!ends_as_year(words, at)) return std::nullopt;
  return Token{std::to_string(2000 + year), at - i, Reading::Year};
}

// Two or three number words are a clock time or a year only where a word
// says which ("at nine thirty", "in nineteen fifty two", "nine thirty
// tomorrow"); alone they are what was said ("it was four forty nine", "the
// first twelve", "twenty twenty vision").
std::optional<Token> try_time_or_year(const Scan& scan, std::size_t i, const LastReading& last) {
  const auto words = scan.run(i);
  // Most words open no time and no year; the words around are read only
  // for those that may. Both begin with a cardinal.
  if (!words->cardinal(i)) return std::nullopt;
  const auto clock = try_clock(words, i);
  const auto time = [&clock]() -> std::optional<Token> {
    if (!clock) return std::nullopt;
    return clock->token();
  };
  const auto year_here = [&]() -> std::optional<Token> {
    if (const auto y = year_sequence(words, i); y && ends_as_year(words, i + y->count))
      return Token{std::to_string(y->value), y->count, Reading::Year};
    return thousands_year(words, i);
  };
  const auto lead = lead_kinds(scan.core_joined_before(i));
  if (lead & TIME_LEAD) return time();
  if (lead & YEAR_LEAD) return year_here();
  if ((lead & RANGE_JOIN) && last.end + 1 == i && last.reading != Reading::Other)
    return last.reading == Reading::Time ? time() : year_here();
  if (clock && followed_by_time_words(words, i + clock->consumed)) return time();
  if (!(lead & TIME_OR_YEAR_LEAD)) return std::nullopt;
  // A time of the twelve-hour clock, else a year: "until eleven thirty",
  // "since nineteen ninety".
  if (clock && clock->hour <= 12) return time();
  auto year = year_here();
  return year ? year : time();
}

}  // namespace brindlow::text::parakeet_text::number_rules
