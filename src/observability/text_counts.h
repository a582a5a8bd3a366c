#pragma once
// Word and character counts of dictated text, as the telemetry and the
// pipeline profile report them. Text is UTF-8; a malformed byte counts as
// one character that is neither white space nor a letter.
//
// Thread-safety: pure functions.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brindlow::observability {

// Unicode scalar values.
std::uint64_t count_unicode_scalars(std::string_view text);
// Maximal runs of characters that are not Unicode white space.
std::uint64_t count_whitespace_words(std::string_view text);
// The text's pieces between white space, each trimmed at both ends of every
// character that is neither a letter, a digit, ' nor U+2019, then fully
// lower-cased; empty pieces dropped, order and duplicates kept.
std::vector<std::string> tokenize_language_fragments(std::string_view text);

}  // namespace brindlow::observability
