#pragma once
// Unicode helpers for the text rules: UTF-8 repair, code-point walking,
// character properties, White_Space splitting and full case mappings.
//
// All functions are pure and thread-safe. Functions taking text expect valid
// UTF-8 unless they say otherwise; rule entry points repair their input once
// with to_valid_utf8 and work on the result.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brindlow::unicode {

constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';

// True when `text` is well-formed UTF-8 (no surrogates, no overlongs, nothing
// above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `text` with every ill-formed sequence replaced by U+FFFD, one replacement per
// maximal ill-formed subpart (the usual practice of decoders). Valid text is
// returned unchanged.
std::string to_valid_utf8(std::string_view text);

// Valid UTF-8 `text` in Unicode Normalization Form C: a letter typed or
// received as a base and a combining mark ("e" + U+0301) becomes the one
// precomposed character ("é"), so the same word has the same bytes whatever
// its source. Text already in NFC (all ASCII text is) comes back unchanged.
std::string to_nfc(std::string_view text);
bool is_nfc(std::string_view text);
// to_valid_utf8, then to_nfc: the form in which text enters the rules.
std::string to_valid_nfc(std::string_view text);

// Decodes the code point starting at byte `pos` of valid UTF-8 and moves `pos`
// past it. `pos` must be below text.size().
char32_t next_scalar(std::string_view text, std::size_t& pos);
// Decodes the code point ending just before byte `pos` and moves `pos` to its
// first byte. `pos` must be above 0.
char32_t previous_scalar(std::string_view text, std::size_t& pos);
void append_utf8(std::string& out, char32_t scalar);

// Number of Unicode scalar values (code points) in valid UTF-8.
std::size_t scalar_count(std::string_view text);

bool is_white_space(char32_t c);   // White_Space property
bool is_alphabetic(char32_t c);    // Alphabetic property
bool is_numeric(char32_t c);       // general category Nd, Nl or No
bool is_alphanumeric(char32_t c);  // is_alphabetic || is_numeric
bool is_uppercase(char32_t c);     // Uppercase property
bool is_lowercase(char32_t c);     // Lowercase property

// `text` without leading and trailing White_Space.
std::string_view trim_white_space(std::string_view text);
// The maximal runs of non-White_Space characters, in order; views into `text`.
std::vector<std::string_view> split_white_space(std::string_view text);
// The words of `text` joined by single spaces.
std::string join_words(const std::vector<std::string_view>& words);
std::string join_words(const std::vector<std::string>& words);

// Full (context-free of locale, root locale) Unicode case mappings: "ß"
// upper-cases to "SS", "İ" lower-cases to "i̇", final sigma is handled.
std::string to_lower_full(std::string_view text);
std::string to_upper_full(std::string_view text);
// Only A-Z and a-z change; every other byte is kept.
std::string ascii_lower(std::string_view text);
// Equal once A-Z and a-z are folded; other bytes compare as they are.
bool ascii_iequal(std::string_view a, std::string_view b);

// The word without its leading and trailing characters that are neither
// alphabetic nor numeric: "Hello," gives "Hello", "..." the empty text.
std::string_view word_core(std::string_view word);

// word_core lower-cased by the full mapping; "" for a word with no letter or
// digit. The comparison key of word-level passes ("¿Qué?" gives "qué").
std::string cleaned_word_lower(std::string_view word);

}  // namespace brindlow::unicode
