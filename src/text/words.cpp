/*
 * Compares recognised words by their bare lower-case form and joins spelled-out letters into one
 * word. The letter lookup cleans each word first, then takes it as a single letter or finds it in
 * a fixed table of names. Cleaning and finding a word's core are left to the common Unicode
 * helpers, and no state is kept between calls.
 */
#include "text/words.h"

#include <algorithm>
#include <array>

#include "common/unicode.h"

namespace brindlow::text {
namespace {

// English and French spoken names of the letters, as a recogniser writes a
// spelled-out acronym.
constexpr auto LETTER_NAMES = std::to_array<std::pair<std::string_view, char>>({
    {"ay", 'a'},   {"be", 'b'},    {"bee", 'b'},  {"bé", 'b'},   {"ce", 'c'},   {"cé", 'c'},    {"see", 'c'},
    {"sea", 'c'},  {"de", 'd'},    {"dé", 'd'},   {"dee", 'd'},  {"ee", 'e'},   {"ef", 'f'},    {"eff", 'f'},
    {"effe", 'f'}, {"ge", 'g'},    {"gé", 'g'},   {"gee", 'g'},  {"ache", 'h'}, {"eye", 'i'},   {"ji", 'j'},
    {"jay", 'j'},  {"ka", 'k'},    {"kay", 'k'},  {"el", 'l'},   {"em", 'm'},   {"en", 'n'},    {"oh", 'o'},
    {"eau", 'o'},  {"pe", 'p'},    {"pé", 'p'},   {"pee", 'p'},  {"qu", 'q'},   {"cue", 'q'},   {"queue", 'q'},
    {"er", 'r'},   {"err", 'r'},   {"air", 'r'},  {"are", 'r'},  {"erre", 'r'}, {"ess", 's'},   {"esse", 's'},
    {"te", 't'},   {"té", 't'},    {"tee", 't'},  {"you", 'u'},  {"ve", 'v'},   {"vé", 'v'},    {"vee", 'v'},
    {"ex", 'x'},   {"ix", 'x'},    {"iks", 'x'},  {"why", 'y'},  {"zed", 'z'},  {"zee", 'z'},   {"zede", 'z'},
    {"zède", 'z'},
});

}  // namespace

// Each word adds exactly one letter, in order, and the first word that is no letter ends the whole
// attempt. For example "Pé," "D" "eff" clean to "pé", "d" and "eff", which gives "pdf".
std::optional<std::string> letter_name_ngram(const std::vector<std::string_view>& words) {
  if (words.empty()) return std::nullopt;
  std::string letters;
  for (const std::string_view word : words) {
    const std::string core = cleaned_word_lower(word);
    // The size counts bytes, so an accented letter such as "é" (two bytes in UTF-8) does not pass
    // here. It goes on to the table, as do a digit and an empty core, and finding no entry there
    // gives none.
    if (core.size() == 1 && core[0] >= 'a' && core[0] <= 'z') {
      letters.push_back(core[0]);
      continue;
    }
    const auto named = std::find_if(LETTER_NAMES.begin(), LETTER_NAMES.end(),
                                    [&core](const auto& entry) { return entry.first == core; });
    if (named == LETTER_NAMES.end()) return std::nullopt;
    letters.push_back(named->second);
  }
  return letters;
}

std::string cleaned_word_lower(std::string_view word) { return brindlow::unicode::cleaned_word_lower(word); }

std::pair<std::string_view, std::string_view> extract_punctuation(std::string_view word) {
  const std::string_view core = brindlow::unicode::word_core(word);
  if (core.empty()) return {word, word};
  // The subtraction is valid only because the core is a slice of `word` and not a copy. For
  // "(hello)," the core starts at 1 and has 5 bytes, so the result is "(" and "),".
  const std::size_t start = static_cast<std::size_t>(core.data() - word.data());
  return {word.substr(0, start), word.substr(start + core.size())};
}

}  // namespace brindlow::text
