#pragma once
// Edit distance between texts, counted in Unicode scalar values: "josé" is
// one edit from "jose", not two, however many bytes its accent takes. The
// one implementation every fuzzy match of the product uses.
//
// Pure; any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace brindlow::unicode {

// The scalar values of valid UTF-8, in order.
std::u32string scalars_of(std::string_view text);

// `text` with its combining marks taken off after canonical decomposition:
// "Hélène" gives "Helene", "Jérôme" "Jerome". For comparing what a recogniser
// heard (it often drops accents) with how a name is written.
std::u32string without_diacritics(std::u32string_view text);

// Levenshtein distance: insertions, deletions and substitutions of one
// scalar value each.
std::size_t levenshtein(std::u32string_view a, std::u32string_view b);
// The same over UTF-8 texts.
std::size_t levenshtein(std::string_view a, std::string_view b);
// The distance when it is at most `bound`, else bound + 1; gives up as soon
// as it cannot come back under the bound, which is where most pairs of a
// long word list part ways.
std::size_t levenshtein_within(std::u32string_view a, std::u32string_view b, std::size_t bound);

}  // namespace brindlow::unicode
