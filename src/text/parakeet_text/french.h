#pragma once
// Repairs of the recogniser's French text: double-encoded letters, two common
// mishearings, targeted rewrites of phrases it renders half in English,
// accents of frequent words, elisions and question forms written as separate
// words, and the English "and" heard for "et".
//
// Pure and thread-safe; nothing fails. The only outside input is the
// environment variable "BRINDLOW_ENABLE_TARGETED_FRENCH_PARAKEET_REWRITES",
// read afresh on every call of normalize_parakeet_french_artifacts (and so of
// repair_parakeet_french_text).

#include <string>
#include <string_view>

namespace brindlow::text::parakeet_text {

// Every whole-word, case-insensitive occurrence of `wrong` replaced by
// `right` exactly as written ("Creer" becomes "créer": the case of the match
// is lost). A `wrong` that cannot make a pattern leaves the text unchanged.
std::string replace_french_word(std::string_view text, std::string_view wrong, std::string_view right);

// True when the targeted French rewrites are switched on: the variable is set,
// holds valid UTF-8 and, trimmed and ASCII lower-cased, is "1", "on", "yes" or
// "true".
bool targeted_french_rewrites_enabled();

// The French artefact pass: double-encoded letters become plain letters (the
// accents come back only for known words), two mishearings are mended, the
// targeted rewrites run when switched on, ten frequent words regain their
// accents, and runs of white space (line breaks included) become one space.
std::string normalize_parakeet_french_artifacts(std::string_view text);

// The whole French branch of the finalisation: the artefact pass above, then
// question forms, elisions, 63 accented words, two phrase repairs, "and"
// before a French word, and no space before punctuation.
std::string repair_parakeet_french_text(std::string_view text);

}  // namespace brindlow::text::parakeet_text
