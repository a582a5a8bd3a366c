#pragma once
// Small text helpers the secret and script code needs on UTF-8 input.

#include <string>
#include <string_view>

namespace brindlow::security {

// Removes leading and trailing characters with the Unicode White_Space
// property. Input that is not valid UTF-8 is trimmed of ASCII white space only
// at the ends where the bytes cannot be decoded.
std::string_view trim_unicode_whitespace(std::string_view text);

bool is_valid_utf8(std::string_view bytes);

// Bytes that are not valid UTF-8 become U+FFFD, one per maximal bad sequence.
std::string utf8_lossy(std::string_view bytes);

// Full Unicode upper-casing (one character may become several).
std::string to_upper_unicode(std::string_view text);

}  // namespace brindlow::security
