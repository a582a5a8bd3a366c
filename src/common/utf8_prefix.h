#pragma once
// Cutting UTF-8 text to a byte bound without splitting a character. Kept
// apart from unicode.h so that the few bounded writers need not pull in the
// character-property helpers. Pure and thread-safe.

#include <cstddef>
#include <string_view>

namespace brindlow::unicode {

// The longest prefix of `text` of at most `max_bytes` bytes that does not
// end inside a multi-byte sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

}  // namespace brindlow::unicode
