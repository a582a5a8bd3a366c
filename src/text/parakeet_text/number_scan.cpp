// The number words and the digit words, and what the rules ask of every word
// of a text, worked out once per text.

#include "text/parakeet_text/numbers_impl.h"

namespace brindlow::text::parakeet_text::number_rules {
namespace {

// Works out, once per text, the facts that the number rules ask of each word. A `Scan` is built in
// two passes: a forward one measures the characters around each core and stores its values and
// flags, and a backward one links neighbours into runs. The values come from two constant tables,
// the number words through an index by length and the digit words by a plain search. A `Scan`
// keeps a reference to the word list, so the list must outlive it.
struct NamedValue {
  std::string_view name;
  std::uint64_t value;
};

// "hundred" and "thousand" carry 0, so code that adds values must test `multiplier` first.
// Ordinals share the value of their cardinal and are told apart by `ordinal` and the "th" test.
constexpr auto NUMBER_WORDS = std::to_array<NamedValue>({
    {"zero", 0},         {"hundred", 0},       {"thousand", 0},      {"one", 1},
    {"two", 2},          {"three", 3},         {"four", 4},          {"five", 5},
    {"six", 6},          {"seven", 7},         {"eight", 8},         {"nine", 9},
    {"ten", 10},         {"first", 1},         {"second", 2},        {"third", 3},
    {"fourth", 4},       {"fifth", 5},         {"sixth", 6},         {"seventh", 7},
    {"eighth", 8},       {"ninth", 9},         {"tenth", 10},        {"eleven", 11},
    {"twelve", 12},      {"thirteen", 13},     {"fourteen", 14},     {"fifteen", 15},
    {"sixteen", 16},     {"seventeen", 17},    {"eighteen", 18},     {"nineteen", 19},
    {"eleventh", 11},    {"twelfth", 12},      {"thirteenth", 13},   {"fourteenth", 14},
    {"fifteenth", 15},   {"sixteenth", 16},    {"seventeenth", 17},  {"eighteenth", 18},
    {"nineteenth", 19},  {"twenty", 20},       {"thirty", 30},       {"forty", 40},
    {"fifty", 50},       {"sixty", 60},        {"seventy", 70},      {"eighty", 80},
    {"ninety", 90},      {"twentieth", 20},    {"thirtieth", 30},    {"fortieth", 40},
    {"fiftieth", 50},    {"sixtieth", 60},     {"seventieth", 70},   {"eightieth", 80},
    {"ninetieth", 90},
});

constexpr auto DIGIT_WORDS = std::to_array<NamedValue>({
    {"o", 0}, {"oh", 0}, {"zero", 0}, {"one", 1}, {"two", 2}, {"three", 3},
    {"four", 4}, {"five", 5}, {"six", 6}, {"seven", 7}, {"eight", 8}, {"nine", 9},
});

template <std::size_t N>
std::optional<std::uint64_t> look_up(const std::array<NamedValue, N>& table, std::string_view key) {
  for (const auto& entry : table)
    if (equals_ascii_ci(key, entry.name)) return entry.value;
  return std::nullopt;
}

// NUMBER_WORDS ordered by the length of their names, and where the names of
// each length begin: every word of a text is looked up several times, and
// most are compared with none of the entries.
constexpr std::size_t LONGEST_NUMBER_WORD = 11;
struct NumberWordIndex {
  std::array<NamedValue, NUMBER_WORDS.size()> entries{};
  // One slot for each length from 0 to 11 and one for the end, so `first[size + 1]` can be read
  // even for the longest name.
  std::array<std::size_t, LONGEST_NUMBER_WORD + 2> first{};
};

constexpr NumberWordIndex make_number_word_index() {
  NumberWordIndex index;
  std::size_t at = 0;
  for (std::size_t length = 0; length <= LONGEST_NUMBER_WORD; ++length) {
    index.first[length] = at;
    for (const auto& entry : NUMBER_WORDS)
      if (entry.name.size() == length) index.entries[at++] = entry;
  }
  index.first[LONGEST_NUMBER_WORD + 1] = at;
  return index;
}

constexpr NumberWordIndex NUMBER_WORD_INDEX = make_number_word_index();
// A longer name would match no pass of the loop and leave the count short of the table size.
static_assert(NUMBER_WORD_INDEX.first[LONGEST_NUMBER_WORD + 1] == NUMBER_WORDS.size(),
              "a number word is longer than LONGEST_NUMBER_WORD");

std::optional<std::uint64_t> look_up_number_word(std::string_view key) {
  // A longer key would index past the end of `first`. An empty key needs no test, as its range is
  // empty.
  if (key.size() > LONGEST_NUMBER_WORD) return std::nullopt;
  for (std::size_t k = NUMBER_WORD_INDEX.first[key.size()]; k < NUMBER_WORD_INDEX.first[key.size() + 1]; ++k)
    if (equals_ascii_ci(key, NUMBER_WORD_INDEX.entries[k].name)) return NUMBER_WORD_INDEX.entries[k].value;
  return std::nullopt;
}

bool ends_in_th(std::string_view core) {
  return core.size() >= 2 && equals_ascii_ci(core.substr(core.size() - 2), "th");
}

Affixes affixes_of(std::string_view word) {
  const auto core = word_core(word);
  if (core.empty()) return {word, {}};
  // Holds only while `word_core` returns a view into `word` itself, not a copy.
  const auto begin = static_cast<std::size_t>(core.data() - word.data());
  return {word.substr(0, begin), word.substr(begin + core.size())};
}

}  // namespace

bool is_ordinal(std::string_view core) {
  if (core.empty()) return false;
  // Every ordinal ends in "t", "d" or "h"; most cardinals end otherwise.
  const char end = static_cast<char>(core.back() | 0x20);
  if (end != 't' && end != 'd' && end != 'h') return false;
  const auto dash = core.find('-');
  const auto last = core.substr(dash == std::string_view::npos ? 0 : dash + 1);
  // Any core ending in "th" passes, "month" included; the `Scan` constructor asks only about words
  // that already have a number value.
  return equals_ascii_ci(last, "first") || equals_ascii_ci(last, "second") || equals_ascii_ci(last, "third") ||
         (last.size() >= 2 && equals_ascii_ci(last.substr(last.size() - 2), "th"));
}

Scan::Scan(const Words& words) : words_(words), facts_(words.size()) {
  for (std::size_t k = 0; k < words.size(); ++k) {
    auto& f = facts_[k];
    const auto affixes = affixes_of(words[k]);
    f.leading = static_cast<std::uint32_t>(affixes.leading.size());
    f.trailing = static_cast<std::uint32_t>(affixes.trailing.size());
    const auto core = this->core(k);
    // Refusing "th" ordinals refuses exactly the words ending in "th".
    if (const auto v = number_word_value(core, true)) {
      f.number_th = static_cast<std::int16_t>(*v);
      // "fifth" keeps its 5 in `number_th` alone, but "third" gets 3 in both fields, so `cardinal`
      // needs the `ordinal` flag to refuse it.
      if (!ends_in_th(core)) f.number = f.number_th;
      f.ordinal = is_ordinal(core);
    }
    if (const auto d = digit_word_value(core)) f.digit = static_cast<std::int8_t>(*d);
    // "hundred" and "thousand" act as multipliers in any case: a
    // title-cased "Two Hundred" is 200, never the corrupted 2.
    f.thousand = equals_ascii_ci(core, "thousand");
    f.multiplier = f.thousand || equals_ascii_ci(core, "hundred");
  }
  // Each word takes its run end from the next one, so the walk goes from last to first. In "at
  // nine. Thirty people" the full stop closes the joint, giving run ends 2, 2, 4, 4.
  for (std::size_t k = words.size(); k-- > 0;) {
    const bool open = k + 1 < words.size() && joint_is_open(k);
    facts_[k].run_end = static_cast<std::uint32_t>(open ? facts_[k + 1].run_end : k + 1);
    // In "twenty five minutes" the counts are 2, 1 and 0. A "th" ordinal has no `number` and ends
    // the count.
    if (facts_[k].number != NONE) facts_[k].number_words = 1 + (open ? facts_[k + 1].number_words : 0);
  }
}

}  // namespace brindlow::text::parakeet_text::number_rules

namespace brindlow::text::parakeet_text {

std::optional<std::uint64_t> number_word_value(std::string_view word, bool allow_th) {
  using namespace number_rules;
  const auto core = word_core(word);
  // The longest number words ("seventeenth", "ninety-ninth") are short.
  if (core.size() < 3 || core.size() > 16) return std::nullopt;
  if (const auto dash = core.find('-'); dash != std::string_view::npos) {
    const auto tens = number_word_value(core.substr(0, dash), false);
    const auto unit = number_word_value(core.substr(dash + 1), allow_th);
    // "twenty-five" is 20 + 5. The lower bound on the unit refuses "twenty-hundred", whose second
    // part is worth 0. A pair that fails goes on to the lookup, where no name has a dash.
    if (tens && *tens >= 20 && unit && *unit >= 1 && *unit <= 9) return *tens + *unit;
  }
  const auto value = look_up_number_word(core);
  if (!value) return std::nullopt;
  // The table holds "fifth" as 5, so it has to be refused here; "first", "second" and "third"
  // pass.
  if (!allow_th && ends_in_th(core)) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> digit_word_value(std::string_view word) {
  using namespace number_rules;
  const auto core = word_core(word);
  if (core.size() > 5) return std::nullopt;
  const auto value = look_up(DIGIT_WORDS, core);
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

}  // namespace brindlow::text::parakeet_text
