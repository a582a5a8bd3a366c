#pragma once
// Spoken fillers and the spacing they leave behind, for the filler step of
// post-processing.
//
// Pure and thread-safe; never fails.

#include <string>
#include <string_view>

#include "common/text/regex.h"

namespace brindlow::processing::filler {

// Hesitation sounds that carry no meaning in French or English dictation.
inline const text::LazyRegex PURE_FILLER_RE{R"((?i)\b(euh|heu|um|uh|erm|ben|bah|hein|nan)\b)"};

// Every run of spaces and tabs (U+0020, U+0009 only) becomes one space; those
// at the start go, and so does a single space left at the very end. Line
// breaks and other white space are ordinary characters here, so a space
// before a line break stays.
std::string normalize_whitespace(std::string_view text);

// The filler step: spacing tidied, every PURE_FILLER_RE match removed, and
// the gaps closed again.
std::string remove_pure_fillers(std::string_view text);

}  // namespace brindlow::processing::filler
