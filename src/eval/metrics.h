#pragma once
// Text metrics of the evaluation tool: one canonical form for the reference
// and the output (letter case, apostrophe and hyphen forms, spacing and the
// French elided forms do not count as differences), the word and character
// sequences built on it, edit distances, the test that two adjacent words
// written together stand for one word of the other text, and word counts.
//
// Every function is pure and thread-safe. Texts are UTF-8; ill-formed bytes
// are read as U+FFFD rather than refused, since outputs come from outside.
// Lengths called "bytes" are UTF-8 byte lengths; distances count characters
// (Unicode scalar values).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindlow::eval {

// Lower-cased (full mapping), apostrophes, hyphens and white space turned
// into single spaces, other control characters dropped, and the elided
// forms rejoined with their word: "L'avion" and "l avion" give "lavion",
// "que l'on" gives "quon", "aujourd'hui" gives "aujourdhui".
std::string normalize_eval_text(std::string_view text);

// The words of the normalised text, each stripped at both ends of every
// character that is neither alphabetic nor numeric; empty pieces dropped.
// "Bonjour, Ilona !" gives {"bonjour", "ilona"}, "50€" gives {"50"}.
std::vector<std::string> tokenize_words(std::string_view text);

// The characters of the normalised text, spaces between words included.
std::u32string normalize_chars(std::string_view text);

// Edit distance with unit costs over characters.
std::size_t levenshtein(std::u32string_view a, std::u32string_view b);
// The same over words (equality by bytes).
std::size_t word_levenshtein(const std::vector<std::string>& a, const std::vector<std::string>& b);

// True when `word` is one of the fifty short French and English function
// words ("a", "de", "les", "dans", ...), compared byte for byte.
bool is_short_function_word_candidate(std::string_view word);

// True when `first` and `second` written as one word stand for `target`:
// equal, or close enough by rules that depend on the words' lengths and on
// whether `first` is an article or a short function word.
bool joined_words_match(std::string_view first, std::string_view second, std::string_view target);

using WordCounts = std::map<std::string, std::uint64_t, std::less<>>;

WordCounts word_counts(const std::vector<std::string>& words);

// Largest count first, equal counts in ascending byte order of the word.
std::vector<std::pair<std::string, std::uint64_t>> sorted_counts(const WordCounts& counts);

}  // namespace brindlow::eval
