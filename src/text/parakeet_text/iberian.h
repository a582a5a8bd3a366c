#pragma once
// The Spanish and Portuguese correction tables: fixed, ordered repairs of the
// recogniser's recurring misrecognitions in those languages (names, terms,
// units, number and time forms, a final "okay"), then three encoding repairs
// and no space before punctuation.
//
// Pure and thread-safe; nothing fails.

#include <string>
#include <string_view>

namespace brindlow::text::parakeet_text {

std::string correct_parakeet_spanish_text(std::string_view text);
std::string correct_parakeet_portuguese_text(std::string_view text);

}  // namespace brindlow::text::parakeet_text
