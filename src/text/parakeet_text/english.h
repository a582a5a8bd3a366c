#pragma once
// Repairs of the systematic errors the on-device recogniser makes in English
// text: a split brand name, misheard units and numbers, stray letters,
// fillers, misheard phrases, missing small words, stutters, spaces before
// punctuation and spoken numbers.
//
// Pure and thread-safe; never fails. Input that is not valid UTF-8 is read
// with U+FFFD in place of each bad sequence. The only outside input is the
// environment variable "BRINDLOW_ENABLE_TARGETED_ENGLISH_PARAKEET_REWRITES",
// read afresh on every call: the phrase repairs whose pattern is also ordinary
// grammatical English ("my old place" for "my odd places", "Chen King" for
// "chunking", "open I" for the brand, "10.2 g" for a wireless standard, and
// the inserted "to", "is" and "a" of "send it the team", "it more useful
// than", "in noisy room") run only when it is on.

#include <string>
#include <string_view>

namespace brindlow::text::parakeet_text {

// The cleaned text; words come back joined by single spaces (line breaks
// included), and an empty or all-space input gives the empty text.
std::string normalize_parakeet_english_artifacts(std::string_view text);

// True when the targeted English rewrites are switched on: the variable is
// set, holds valid UTF-8 and, trimmed and ASCII lower-cased, is "1", "on",
// "yes" or "true".
bool targeted_english_rewrites_enabled();

// The stutter pass on its own: a word whose lower-cased core repeats the
// previous core is dropped, unless it is a number word ("two two five" stays
// whole) or an "oh" inside a spoken number ("two oh oh five"). A sentence
// mark (. ? ! ; :) between the two, or punctuation opening the repeat, keeps
// it; the punctuation after a dropped repeat moves to the word it repeats
// ("Really really?" gives "Really?").
std::string remove_stuttered_words(std::string_view text);

}  // namespace brindlow::text::parakeet_text
