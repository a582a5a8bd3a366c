#pragma once
// Word operations shared by the custom-word correction and the text
// finaliser. A "letter or digit" is a Unicode alphabetic or numeric
// character throughout.
//
// Pure; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindlow::text {

// The lower-case word a run of words spells letter by letter, each word
// (cleaned as below) being one ASCII letter or the English or French name of
// one ("bee", "pé", "zède", ...; "w" only as itself); none when any word is
// something else, or for an empty run.
std::optional<std::string> letter_name_ngram(const std::vector<std::string_view>& words);

// The word without its leading and trailing non-letters-or-digits, in full
// Unicode lower case; "" for a word without letters or digits.
std::string cleaned_word_lower(std::string_view word);

// The leading and the trailing run of non-letters-or-digits, as slices of
// `word`. A word without letters or digits gives the whole word twice.
std::pair<std::string_view, std::string_view> extract_punctuation(std::string_view word);

}  // namespace brindlow::text
