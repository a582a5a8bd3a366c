#pragma once
// Custom word correction: rewrites a decoded text so that the user's own
// words come out as written. Each word, each run of two or three words, and
// each spelled-out acronym is compared with the word list by edit distance
// over Unicode scalar values with accents off (scaled down for equal
// Soundex codes, which only words in Latin letters have: a word of another
// script is matched by its spelling alone); the closest word under the
// threshold replaces the run, keeping its punctuation and capitalisation. A
// run is taken only when each of its words brings it closer to the word. A
// second pass restores camel-case words spoken as separate words.
//
// Pure; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/words.h"

namespace brindlow::speech {

inline constexpr std::size_t MAX_KEY_TERMS = 24;

// The user's setting capped at 0.1; 0 (nothing matches) for a value that is
// not positive or not a number.
double effective_word_correction_threshold(double setting);

// The custom words followed by each key term (in rank order) that is not
// empty after trimming and differs, ignoring ASCII case, from every word
// already listed, while fewer than 24 words are listed.
std::vector<std::string> merge_custom_words(const std::vector<std::string>& custom_words,
                                            const std::vector<std::string>& key_terms);

// `text` corrected against `words`; unchanged when `words` is empty.
// Otherwise the words of the result are joined by single spaces.
std::string apply_custom_words(std::string_view text, const std::vector<std::string>& words, double threshold);

// Published American Soundex of the ASCII letters of a lower-case word
// ("" when it has none).
std::string soundex(std::string_view word);
using text::letter_name_ngram;

}  // namespace brindlow::speech
