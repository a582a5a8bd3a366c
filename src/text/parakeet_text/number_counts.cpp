// Counts: a cardinal before the word it counts ("seven times", "one hundred
// and forty dollars", "two to three days"); the idioms that count stay words.

#include "text/parakeet_text/numbers_impl.h"

#include <algorithm>

namespace brindlow::text::parakeet_text::number_rules {
namespace {

bool is_range_word(std::string_view core) { return equals_ascii_ci(core, "or") || equals_ascii_ci(core, "to"); }

}  // namespace

// Whether the run reads as one cardinal number. The additive walk also sums
// lists ("two three times" would become "5 times") and takes ordinals as
// counts ("the second day" would become "the 2 day"); such runs are not
// written as a count or a whole number part. A word may follow another
// non-multiplier only as the unit after a ten ("twenty five").
bool is_cardinal_run(const Run& words, std::size_t start, std::size_t count) {
  // Not an optional: GCC cannot prove one set here and warns.
  constexpr std::uint64_t NONE = UINT64_MAX;
  std::uint64_t previous = NONE;
  for (std::size_t k = 0; k < count; ++k) {
    if (is_ordinal(words->core(start + k))) return false;
    if (words->multiplier(start + k)) {
      previous = NONE;
      continue;
    }
    const auto value = words->number(start + k, false);
    if (!value) return false;
    if (previous != NONE) {
      const bool ten_then_unit = previous >= 20 && previous % 10 == 0 && *value >= 1 && *value <= 9;
      if (!ten_then_unit) return false;
    }
    previous = *value;
  }
  return true;
}

std::optional<Token> try_count_before_unit(const Run& words, std::size_t i, const SequenceValue& count) {
  const std::size_t unit_at = i + count.count;
  if (unit_at >= words.size()) return std::nullopt;
  const auto unit = words->core(unit_at);
  if (!is_listed(UNIT_WORDS, unit)) return std::nullopt;
  // What idioms count stays in words: "a thousand times", "a hundred
  // percent", "one day" (some day), "one minute he was there", "nine times
  // out of ten".
  if (words->multiplier(i)) return std::nullopt;
  if (count.value < 2 && !is_am_pm(unit) && !is_listed(MEASURE_UNITS, unit)) return std::nullopt;
  // The second of "seven or eight times" is written as the first was: in
  // words, when the pair was not taken whole (try_count_range).
  if (i >= 2 && words->joint_is_open(i - 2) && words->joint_is_open(i - 1) && is_range_word(words->core(i - 1)) &&
      words->number(i - 2, false))
    return std::nullopt;
  if (unit == "times" && unit_at + 2 < words.size() && equals_ascii_ci(words->core(unit_at + 1), "out") &&
      equals_ascii_ci(words->core(unit_at + 2), "of"))
    return std::nullopt;
  // The last part of "one hundred and forty dollars" is no count of its
  // own: written alone it would read "one hundred and 40 dollars".
  if (i >= 2 && equals_ascii_ci(words->core_joined_before(i), "and") && words->multiplier(i - 2) &&
      words->joint_is_open(i - 2))
    return std::nullopt;
  return Token{std::to_string(count.value), count.count};
}

// "seven or eight times", "two to three days": both numbers of the pair as
// digits, or (by try_count_before_unit) neither.
std::optional<Token> try_count_range(const Run& words, std::size_t i, const SequenceValue& first) {
  const std::size_t join_at = i + first.count;
  if (join_at + 1 >= words.size() || !is_range_word(words->core(join_at))) return std::nullopt;
  const auto second = walk_number_sequence(words, join_at + 1);
  if (!second || second->overflow || !is_cardinal_run(words, join_at + 1, second->parsed.count)) return std::nullopt;
  const SequenceValue pair{second->parsed.value, second->parsed.count};
  const std::size_t unit_at = join_at + 1 + pair.count;
  if (unit_at >= words.size() || !is_listed(UNIT_WORDS, words->core(unit_at)) || words->multiplier(i)) return std::nullopt;
  if (std::max(first.value, pair.value) < 2 && !is_listed(MEASURE_UNITS, words->core(unit_at))) return std::nullopt;
  return Token{std::to_string(first.value) + " " + std::string(words->core(join_at)) + " " +
                   std::to_string(pair.value),
               first.count + 1 + pair.count};
}

// A count said with "and" after its hundreds or thousands, before a unit:
// "one hundred and forty dollars", "two thousand and five euros". Without a
// unit it stays as spoken, as every count does ("three hundred and five").
std::optional<Token> try_count_across_and(const Run& words, std::size_t i, const SequenceValue& whole) {
  const std::size_t and_at = i + whole.count;
  if (and_at + 1 >= words.size() || !words->multiplier(and_at - 1) || !equals_ascii_ci(words->core(and_at), "and"))
    return std::nullopt;
  const auto tens = words->cardinal(and_at + 1);
  if (!tens || *tens >= 100) return std::nullopt;
  SequenceValue total{whole.value + *tens, whole.count + 2};
  if (*tens >= 20 && *tens % 10 == 0 && and_at + 2 < words.size()) {
    if (const auto unit = words->cardinal(and_at + 2); unit && *unit >= 1 && *unit <= 9) {
      total.value += *unit;
      ++total.count;
    }
  }
  // "one hundred and two hundred": the part after "and" is a number of its
  // own.
  if (total.count + i < words.size() && words->multiplier(i + total.count)) return std::nullopt;
  return try_count_before_unit(words, i, total);
}

}  // namespace brindlow::text::parakeet_text::number_rules

namespace brindlow::text::parakeet_text {

// What a number counts, in the four languages: a letter before a number
// followed by one of these is a word of the sentence ("vitamin D two times",
// "il y a six semaines"), not a code. Paper and products are left out ("A4
// sheets", "B2 bombers").
constexpr auto COUNT_NOUNS = std::to_array<std::string_view>({
    "time",     "times",    "day",      "days",      "week",      "weeks",    "month",    "months",
    "year",     "years",    "hour",     "hours",     "minute",    "minutes",  "second",   "seconds",
    "night",    "nights",   "people",   "persons",   "percent",   "dollars",  "euros",    "pounds",
    "miles",    "meters",   "metres",   "kilometers", "kilometres", "fois",   "jour",     "jours",
    "semaine",  "semaines", "mois",     "an",        "ans",       "année",    "années",   "heure",
    "heures",   "secondes", "nuits",    "personnes", "vez",       "veces",    "día",      "días",
    "dia",      "dias",     "semana",   "semanas",   "mes",       "meses",    "año",      "años",
    "hora",     "horas",    "minuto",   "minutos",   "segundo",   "segundos", "noche",    "noches",
    "personas", "vezes",    "mês",      "ano",       "anos",      "noite",    "noites",   "pessoas",
    "reais",    "pesos",    "kilos",    "quilos",    "litros",    "litres",   "liters",   "mètres",
    "metros",   "quilômetros", "kilómetros", "kilomètres"});

bool is_count_noun(std::string_view lower_core) { return is_listed(COUNT_NOUNS, lower_core); }

}  // namespace brindlow::text::parakeet_text
