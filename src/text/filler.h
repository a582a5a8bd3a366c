#pragma once
// Spoken fillers and the spacing they leave behind, for the filler step of
// post-processing.
//
// Pure and thread-safe; never fails.

#include <string>
#include <string_view>

#include "text/parakeet_text/text_vocabulary.h"

namespace brindlow::text::filler {

using text::parakeet_text::TextLanguage;

// Every run of spaces and tabs (U+0020, U+0009 only) becomes one space; those
// at the start go, and so does a single space left at the very end. Line
// breaks and other white space are ordinary characters here, so a space
// before a line break stays.
std::string normalize_whitespace(std::string_view text);

// The filler step: spacing tidied, and every hesitation of `language` (the
// shared vocabulary's list) removed with the punctuation that belonged to it.
// A word that is a filler in another language stays ("um" in Portuguese).
std::string remove_pure_fillers(std::string_view text, TextLanguage language);

}  // namespace brindlow::text::filler
