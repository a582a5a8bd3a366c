#pragma once
// The form in which the voice-snippet step compares a dictated text with a
// snippet's trigger phrase: dashes read as spaces, single spaces, no
// surrounding punctuation, lower case. Equal forms are a match.
//
// Pure and thread-safe.

#include <string>
#include <string_view>

namespace brindlow::text {

// "  Merci — à bientôt!  " gives "merci à bientôt"; "E-mail signature." gives
// "e mail signature".
std::string normalize_snippet_match(std::string_view text);

}  // namespace brindlow::text
