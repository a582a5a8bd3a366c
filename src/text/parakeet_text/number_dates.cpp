// Dates: a month name with its day, its year or both ("June thirtieth",
// "December two thousand eleven"), and the verbs that look like months.

#include "text/parakeet_text/numbers_impl.h"

#include <utility>

namespace brindlow::text::parakeet_text::number_rules {
namespace {

constexpr auto MONTHS = std::to_array<std::string_view>({
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"});
constexpr auto LOWER_MONTHS = std::to_array<std::string_view>({
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"});

std::optional<std::string_view> month_name(std::string_view core) {
  // Every word is asked; the lengths of the names turn nearly all away.
  if (core.size() < 3 || core.size() > 9) return std::nullopt;
  for (std::size_t k = 0; k < MONTHS.size(); ++k) {
    if (core.size() != LOWER_MONTHS[k].size() || !equals_ascii_ci(core, LOWER_MONTHS[k])) continue;
    // "may" is far more often the verb than the month; only the written
    // capital marks the month ("we may one day" stays a sentence).
    if (MONTHS[k] == "May" && core == "may") return std::nullopt;
    return MONTHS[k];
  }
  return std::nullopt;
}

// The words before a date that make a lower-case "march" the month rather
// than the verb ("on march third", but "they march three miles").
constexpr auto DATE_LEADS = std::to_array<std::string_view>({
    "on",   "in",     "of",   "since", "until", "till", "by",   "from", "before",
    "after", "during", "early", "late", "mid",  "last", "next", "this"});

}  // namespace

std::optional<Token> try_date(const Scan& scan, std::size_t i) {
  const auto words = scan.run(i);
  // Every word is asked whether it opens a date; only a month name goes on.
  const auto month = month_name(words->core(i));
  if (!month || i + 1 >= words.size()) return std::nullopt;
  // "march" and "May" are also a verb ("they march three miles", "May one
  // day bring peace").
  const bool verb_form = words->core(i) == "march" || equals_ascii_ci(words->core(i), "may");
  const bool after_date_lead = is_one_of(DATE_LEADS, scan.core_joined_before(i));
  // "June nineteen forty four" is June 1944; reading a day first would leave
  // "June 19 forty four".
  if (const auto year = year_sequence(words, i + 1); year && ends_as_year(words, i + 1 + year->count))
    return Token{std::string(*month) + " " + std::to_string(year->value), 1 + year->count};
  // "December two thousand eleven": the whole year, or none of it.
  if (const auto year = thousands_year(words, i + 1))
    return Token{std::string(*month) + " " + year->text, 1 + year->consumed};
  const auto day = words->plain(i + 1, true);
  if (!day || *day < 1 || *day > 31) return std::nullopt;
  // A number that goes on ("two thousand", "five hundred") or counts the
  // word after it ("one day") is no day of the month.
  if (i + 2 < words.size() && (words->multiplier(i + 2) || is_listed(UNIT_WORDS, words->core(i + 2)) ||
                               is_count_noun(ascii_lower(words->core(i + 2)))))
    return std::nullopt;
  std::uint64_t d = *day;
  std::size_t day_words = 1;
  if (i + 2 < words.size()) {
    const auto g = words->plain(i + 2, true);
    if (g && *g < 10 && d > 19 && d + *g < 32) {
      d += *g;
      day_words = 2;
    }
  }
  std::string token = std::string(*month) + " " + std::to_string(d);
  std::size_t consumed = 1 + day_words;
  const std::size_t year_at = i + consumed;
  bool with_year = false;
  if (const auto year = year_sequence(words, year_at)) {
    token += " " + std::to_string(year->value);
    consumed += year->count;
    with_year = true;
  } else if (year_at == words.size() && year_at < scan.words().size() &&
             scan.affixes(year_at - 1).trailing == "," && scan.affixes(year_at).leading.empty()) {
    // The one comma a date spans is the one that is written there anyway
    // ("June 30, 2019"); it stays in the token, so nothing is lost.
    if (const auto year = year_sequence(scan.run(year_at), year_at)) {
      token += ", " + std::to_string(year->value);
      consumed += year->count;
      with_year = true;
    }
  }
  // The verb "march" takes a count ("they march three miles"); the month
  // takes an ordinal day, a year or a word that leads a date.
  const bool ordinal_day = words->ordinal(i + day_words);
  if (verb_form && !ordinal_day && !with_year && !after_date_lead) return std::nullopt;
  return Token{std::move(token), consumed};
}

}  // namespace brindlow::text::parakeet_text::number_rules
