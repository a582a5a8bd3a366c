#include "text/parakeet_text/numbers.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "common/unicode.h"

namespace brindlow::text::parakeet_text {
namespace {

using unicode::ascii_lower;
using unicode::word_core;

struct NamedValue {
  std::string_view name;
  std::uint64_t value;
};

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

constexpr auto CONTEXT_CLUES = std::to_array<std::string_view>({
    "id",     "no",     "ref",   "apt",    "ext",     "pin",       "otp",
    "code",   "room",   "line",  "issue",  "error",   "suite",     "order",
    "ticket", "number", "status", "invoice", "reference", "apartment", "extension"});

// Compared exactly, case included.
constexpr auto UNIT_WORDS = std::to_array<std::string_view>({
    "am",    "pm",     "app",     "apps",   "day",    "days",    "notes",  "times",
    "report", "reports", "dollar", "dollars", "minute", "minutes", "percent", "cents"});
// The units that measure: only these make "one" and "zero" a count in
// digits ("1 dollar", "0 percent"); before the others they are words ("one
// day", "zero day", "one app").
constexpr auto MEASURE_UNITS = std::to_array<std::string_view>({"dollar", "dollars", "percent", "cents"});

constexpr auto MONTHS = std::to_array<std::string_view>({
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"});
constexpr auto LOWER_MONTHS = std::to_array<std::string_view>({
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"});

bool equals_ascii_ci(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    char c = a[k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[k]) return false;
  }
  return true;
}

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
static_assert(NUMBER_WORD_INDEX.first[LONGEST_NUMBER_WORD + 1] == NUMBER_WORDS.size(),
              "a number word is longer than LONGEST_NUMBER_WORD");

std::optional<std::uint64_t> look_up_number_word(std::string_view key) {
  if (key.size() > LONGEST_NUMBER_WORD) return std::nullopt;
  for (std::size_t k = NUMBER_WORD_INDEX.first[key.size()]; k < NUMBER_WORD_INDEX.first[key.size() + 1]; ++k)
    if (equals_ascii_ci(key, NUMBER_WORD_INDEX.entries[k].name)) return NUMBER_WORD_INDEX.entries[k].value;
  return std::nullopt;
}

bool contains(std::span<const std::string_view> set, std::string_view key) {
  return std::find(set.begin(), set.end(), key) != set.end();
}

// Whether `core` is one of the lower-case `lower_words`, ASCII case aside.
// Most words differ in length from every entry and are compared with none.
bool is_one_of(std::span<const std::string_view> lower_words, std::string_view core) {
  for (const auto word : lower_words)
    if (word.size() == core.size() && equals_ascii_ci(core, word)) return true;
  return false;
}

bool ends_in_th(std::string_view core) {
  return core.size() >= 2 && equals_ascii_ci(core.substr(core.size() - 2), "th");
}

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

// The characters around a word's core. A word without a core is all leading
// punctuation.
struct Affixes {
  std::string_view leading;
  std::string_view trailing;
};

Affixes affixes_of(std::string_view word) {
  const auto core = word_core(word);
  if (core.empty()) return {word, {}};
  const auto begin = static_cast<std::size_t>(core.data() - word.data());
  return {word.substr(0, begin), word.substr(begin + core.size())};
}

bool is_ordinal(std::string_view core) {
  if (core.empty()) return false;
  // Every ordinal ends in "t", "d" or "h"; most cardinals end otherwise.
  const char end = static_cast<char>(core.back() | 0x20);
  if (end != 't' && end != 'd' && end != 'h') return false;
  const auto dash = core.find('-');
  const auto last = core.substr(dash == std::string_view::npos ? 0 : dash + 1);
  return equals_ascii_ci(last, "first") || equals_ascii_ci(last, "second") || equals_ascii_ci(last, "third") ||
         (last.size() >= 2 && equals_ascii_ci(last.substr(last.size() - 2), "th"));
}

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
  explicit Scan(const Words& words) : words_(words), facts_(words.size()) {
    for (std::size_t k = 0; k < words.size(); ++k) {
      auto& f = facts_[k];
      const auto affixes = affixes_of(words[k]);
      f.leading = static_cast<std::uint32_t>(affixes.leading.size());
      f.trailing = static_cast<std::uint32_t>(affixes.trailing.size());
      const auto core = this->core(k);
      // Refusing "th" ordinals refuses exactly the words ending in "th".
      if (const auto v = number_word_value(core, true)) {
        f.number_th = static_cast<std::int16_t>(*v);
        if (!ends_in_th(core)) f.number = f.number_th;
        f.ordinal = is_ordinal(core);
      }
      if (const auto d = digit_word_value(core)) f.digit = static_cast<std::int8_t>(*d);
      // "hundred" and "thousand" act as multipliers in any case: a
      // title-cased "Two Hundred" is 200, never the corrupted 2.
      f.thousand = equals_ascii_ci(core, "thousand");
      f.multiplier = f.thousand || equals_ascii_ci(core, "hundred");
    }
    for (std::size_t k = words.size(); k-- > 0;) {
      const bool open = k + 1 < words.size() && joint_is_open(k);
      facts_[k].run_end = static_cast<std::uint32_t>(open ? facts_[k + 1].run_end : k + 1);
      if (facts_[k].number != NONE) facts_[k].number_words = 1 + (open ? facts_[k + 1].number_words : 0);
    }
  }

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

Run Scan::run(std::size_t k) const { return Run(*this, facts_[k].run_end); }

struct Walk {
  SequenceValue parsed;
  bool overflow = false;
};

// The longest cardinal the grammar has, "nine hundred ninety nine thousand
// nine hundred ninety nine", takes eight words; a run of number words far
// longer than that is a list or noise, never one number.
constexpr std::size_t MAX_NUMBER_WORDS = 16;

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
  return Walk{{saturating_add(total, current, overflow), i - start}, overflow};
}

std::size_t digit_run_length(const Run& words, std::size_t start) {
  std::size_t n = 0;
  while (start + n < words.size() && words->digit(start + n)) ++n;
  return n;
}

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
  if (*first == 0) {
    if (!has_next) return std::nullopt;
    const auto d = words->digit(start + 1);
    if (!d) return std::nullopt;
    return SequenceValue{*d, 2};
  }
  const std::uint64_t c = *first;
  if (has_next) {
    const auto f = words->minute(start + 1);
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
  if (words->digit(start + 1) == 0 && core.size() <= 2 && start + 2 < words.size()) {
    const auto unit = words->digit(start + 2);
    if (unit && *unit > 0) return SequenceValue{*century * 100 + *unit, 3};
  }
  auto e = words->cardinal(start + 1);
  if (!e || *e < 10 || *e >= 100) return std::nullopt;
  std::size_t count = 2;
  if (start + 2 < words.size()) {
    const auto g = words->cardinal(start + 2);
    if (g && *g >= 1 && *g < 10 && *e >= 20 && *e % 10 == 0) {
      *e += *g;
      count = 3;
    }
  }
  return SequenceValue{*century * 100 + *e, count};
}

bool is_range_word(std::string_view core) { return equals_ascii_ci(core, "or") || equals_ascii_ci(core, "to"); }

bool is_am_pm(std::string_view core) { return equals_ascii_ci(core, "am") || equals_ascii_ci(core, "pm"); }

std::string two_digits(std::uint64_t m) {
  return m < 10 ? "0" + std::to_string(m) : std::to_string(m);
}

// What a token says, for the range that may follow it ("from nine thirty to
// ten fifteen", "from nineteen ninety to twenty ten").
enum class Reading : unsigned char { Other, Time, Year };

struct Token {
  std::string text;
  std::size_t consumed;
  Reading reading = Reading::Other;
};

// The words of the output, joined by single spaces as they come.
class WordWriter {
 public:
  explicit WordWriter(std::size_t capacity) { out_.reserve(capacity); }
  void add(std::string_view leading, std::string_view core, std::string_view trailing) {
    if (!out_.empty()) out_.push_back(' ');
    out_.append(leading);
    out_.append(core);
    out_.append(trailing);
  }
  void add(std::string_view word) { add({}, word, {}); }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// A year read on its own, outside a date, takes the words after it into
// account: a count ("in nineteen twenty minutes"), a further number word, or
// the idiom "twenty twenty vision" says it is no year.
bool ends_as_year(const Run& words, std::size_t after) {
  if (after >= words.size()) return true;
  const auto core = words->core(after);
  return !words->number(after, true) && !words->digit(after) && !equals_ascii_ci(core, "vision") &&
         !contains(UNIT_WORDS, core) && !is_count_noun(ascii_lower(core));
}

std::optional<Token> thousands_year(const Run& words, std::size_t i);

// The words before a date that make a lower-case "march" the month rather
// than the verb ("on march third", but "they march three miles").
constexpr auto DATE_LEADS = std::to_array<std::string_view>({
    "on",   "in",     "of",   "since", "until", "till", "by",   "from", "before",
    "after", "during", "early", "late", "mid",  "last", "next", "this"});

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
  if (i + 2 < words.size() && (words->multiplier(i + 2) || contains(UNIT_WORDS, words->core(i + 2)) ||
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

// Where the last time or year written ended, for a range that goes on.
struct LastReading {
  Reading reading = Reading::Other;
  std::size_t end = 0;  // the word after it
};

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

std::optional<Token> try_count_before_unit(const Run& words, std::size_t i, const SequenceValue& count) {
  const std::size_t unit_at = i + count.count;
  if (unit_at >= words.size()) return std::nullopt;
  const auto unit = words->core(unit_at);
  if (!contains(UNIT_WORDS, unit)) return std::nullopt;
  // What idioms count stays in words: "a thousand times", "a hundred
  // percent", "one day" (some day), "one minute he was there", "nine times
  // out of ten".
  if (words->multiplier(i)) return std::nullopt;
  if (count.value < 2 && !is_am_pm(unit) && !contains(MEASURE_UNITS, unit)) return std::nullopt;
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
  if (unit_at >= words.size() || !contains(UNIT_WORDS, words->core(unit_at)) || words->multiplier(i)) return std::nullopt;
  if (std::max(first.value, pair.value) < 2 && !contains(MEASURE_UNITS, words->core(unit_at))) return std::nullopt;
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

}  // namespace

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

bool is_count_noun(std::string_view lower_core) { return contains(COUNT_NOUNS, lower_core); }

std::optional<std::uint64_t> number_word_value(std::string_view word, bool allow_th) {
  const auto core = word_core(word);
  // The longest number words ("seventeenth", "ninety-ninth") are short.
  if (core.size() < 3 || core.size() > 16) return std::nullopt;
  if (const auto dash = core.find('-'); dash != std::string_view::npos) {
    const auto tens = number_word_value(core.substr(0, dash), false);
    const auto unit = number_word_value(core.substr(dash + 1), allow_th);
    if (tens && *tens >= 20 && unit && *unit >= 1 && *unit <= 9) return *tens + *unit;
  }
  const auto value = look_up_number_word(core);
  if (!value) return std::nullopt;
  if (!allow_th && ends_in_th(core)) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> digit_word_value(std::string_view word) {
  const auto core = word_core(word);
  if (core.size() > 5) return std::nullopt;
  const auto value = look_up(DIGIT_WORDS, core);
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

std::optional<SequenceValue> parse_number_sequence(const Words& words, std::size_t start) {
  const Scan scan(words);
  const auto walk = walk_number_sequence(Run(scan, words.size()), start);
  if (!walk || walk->overflow) return std::nullopt;
  return walk->parsed;
}

std::optional<SequenceValue> parse_minute_sequence(const Words& words, std::size_t start) {
  const Scan scan(words);
  return minute_sequence(Run(scan, words.size()), start);
}

std::optional<SequenceValue> parse_year_sequence(const Words& words, std::size_t start) {
  const Scan scan(words);
  return year_sequence(Run(scan, words.size()), start);
}

bool is_numeral(std::string_view word) {
  const auto core = word_core(word);
  bool digit = false;
  for (std::size_t pos = 0; pos < core.size();) {
    const char32_t c = unicode::next_scalar(core, pos);
    if (unicode::is_numeric(c))
      digit = true;
    else if (c != U'.' && c != U',' && c != U':' && c != U'/' && c != U'-')
      return false;
  }
  return digit;
}

bool is_numeric_context_clue(std::string_view lower_core) {
  return contains(CONTEXT_CLUES, lower_core);
}

std::string convert_spoken_numbers(std::string_view input) {
  const Words words = unicode::split_white_space(input);
  const Scan scan(words);
  WordWriter tokens(input.size() + 16);
  LastReading last;
  std::size_t i = 0;
  while (i < words.size()) {
    const auto run = scan.run(i);
    std::optional<Token> token = try_date(scan, i);
    // Every other rule starts at a number word or a digit word; most words
    // are neither.
    if (!token && !scan.number_or_digit(i)) {
      tokens.add(words[i]);
      ++i;
      continue;
    }
    if (!token) token = try_twelve_hour(run, i);
    if (!token) token = try_time_or_year(scan, i, last);
    if (!token) {
      // A run of number words too long to be one number gives no sequence
      // here; its last words are still read when the walk reaches them. This
      // bounds the work per word: walking every long run from each of its
      // words made the pass quadratic.
      const auto walk = scan.number_words(i) <= MAX_NUMBER_WORDS ? walk_number_sequence(run, i) : std::nullopt;
      if (walk && walk->overflow) {
        // Too large to write as digits: the whole run stays as spoken.
        for (std::size_t k = 0; k < walk->parsed.count; ++k) tokens.add(words[i + k]);
        i += walk->parsed.count;
        continue;
      }
      const bool cardinal = walk && is_cardinal_run(run, i, walk->parsed.count);
      if (cardinal) token = try_decimal(scan, i, walk->parsed);
      if (!token) token = try_digit_string(scan, i);
      if (!token && cardinal) token = try_count_across_and(run, i, walk->parsed);
      if (!token && cardinal) token = try_count_range(run, i, walk->parsed);
      if (!token && walk) {
        if (cardinal) {
          token = try_count_before_unit(run, i, walk->parsed);
        } else if (try_count_before_unit(run, i, walk->parsed)) {
          // Keep the whole list before the unit as spoken, so that its tail
          // is not taken for the count instead ("two three times").
          for (std::size_t k = 0; k < walk->parsed.count; ++k) tokens.add(words[i + k]);
          i += walk->parsed.count;
          continue;
        }
      }
    }
    if (token) {
      // Only the words' cores make up the token; the punctuation before the
      // first word and after the last one is the sentence's own and stays.
      const auto last_word = i + token->consumed - 1;
      tokens.add(scan.affixes(i).leading, token->text, scan.affixes(last_word).trailing);
      i += token->consumed;
      last = {token->reading, i};
    } else {
      tokens.add(words[i]);
      ++i;
    }
  }
  return tokens.take();
}

}  // namespace brindlow::text::parakeet_text
