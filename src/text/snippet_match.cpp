/*
 * Reduces a phrase to its comparison form in a fixed order: malformed UTF-8 is repaired, dashes
 * become spaces, white space collapses, edge punctuation goes and the rest is lower-cased.
 * Punctuation inside the phrase stays.
 */
#include "text/snippet_match.h"

#include "common/unicode.h"

namespace brindlow::text {
namespace {

bool is_edge_character(char32_t c) {
  if (unicode::is_white_space(c)) return true;
  switch (c) {
    case U'!': case U'"': case U'\'': case U'(': case U')': case U',': case U'.': case U':':
    case U';': case U'?': case U'[': case U']': case U'`': case U'{': case U'}': case U'\u2026':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string normalize_snippet_match(std::string_view input) {
  const std::string repaired = unicode::to_valid_utf8(input);
  std::string dashes_as_spaces;
  dashes_as_spaces.reserve(repaired.size());
  std::size_t pos = 0;
  while (pos < repaired.size()) {
    const std::size_t begin = pos;
    const char32_t c = unicode::next_scalar(repaired, pos);
    if (c == U'-' || c == U'\u2013' || c == U'\u2014') {
      dashes_as_spaces += ' ';
    } else {
      dashes_as_spaces.append(repaired, begin, pos - begin);
    }
  }
  // Splitting after the dash step absorbs the blanks a dash leaves, so "a - b" gives "a b".
  const std::string joined = unicode::join_words(unicode::split_white_space(dashes_as_spaces));
  std::string_view view = joined;
  // Blanks count as edge characters too, so "( hi )" ends as "hi" and punctuation alone as the
  // empty form.
  while (!view.empty()) {
    std::size_t next = 0;
    if (!is_edge_character(unicode::next_scalar(view, next))) break;
    view.remove_prefix(next);
  }
  while (!view.empty()) {
    std::size_t prev = view.size();
    if (!is_edge_character(unicode::previous_scalar(view, prev))) break;
    view.remove_suffix(view.size() - prev);
  }
  return unicode::to_lower_full(view);
}

}  // namespace brindlow::text
