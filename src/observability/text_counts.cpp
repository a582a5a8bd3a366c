/*
 * Decodes UTF-8 text one character at a time and derives character counts, word counts and
 * lower-cased fragments from that walk. Each public function hands its own visitor to
 * for_each_scalar, so all three agree on where characters begin and how malformed bytes are
 * treated. No state outlives a call.
 */
#include "observability/text_counts.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace brindlow::observability {
namespace {

constexpr UChar32 MALFORMED = -1;

// Calls `visit(code_point, begin, end)` for each character; malformed bytes
// come one at a time as MALFORMED.
template <class Visit>
void for_each_scalar(std::string_view text, Visit visit) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::int32_t length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    std::int32_t begin = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      // U8_NEXT may step over several bytes of a broken sequence; going back to one byte past the
      // start makes each count. A text ending in the bytes E2 82 gives two visits, not one.
      i = begin + 1;
      c = MALFORMED;
    }
    visit(c, static_cast<std::size_t>(begin), static_cast<std::size_t>(i));
  }
}

bool is_white_space(UChar32 c) { return c != MALFORMED && u_isUWhiteSpace(c); }

bool is_fragment_char(UChar32 c) { return c != MALFORMED && (u_isalnum(c) || c == U'\'' || c == 0x2019); }

}  // namespace

std::uint64_t count_unicode_scalars(std::string_view text) {
  std::uint64_t count = 0;
  for_each_scalar(text, [&](UChar32, std::size_t, std::size_t) { ++count; });
  return count;
}

std::uint64_t count_whitespace_words(std::string_view text) {
  std::uint64_t count = 0;
  bool in_word = false;
  for_each_scalar(text, [&](UChar32 c, std::size_t, std::size_t) {
    bool space = is_white_space(c);
    // A word is counted at its first character, so a last word without trailing white space is
    // included.
    if (!space && !in_word) ++count;
    in_word = !space;
  });
  return count;
}

std::vector<std::string> tokenize_language_fragments(std::string_view text) {
  std::vector<std::string> fragments;
  // Byte range of the current piece's kept characters (first and last
  // fragment character seen so far).
  bool in_piece = false;
  std::size_t keep_begin = 0;
  std::size_t keep_end = 0;
  bool has_keep = false;
  auto finish_piece = [&] {
    if (in_piece && has_keep) {
      const auto kept = text.substr(keep_begin, keep_end - keep_begin);
      std::string lowered;
      // Lower-casing ASCII needs no round trip through UTF-16; it gives what
      // the root locale's rules give.
      if (std::all_of(kept.begin(), kept.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; })) {
        lowered.assign(kept);
        for (char& ch : lowered)
          if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
      } else {
        icu::UnicodeString::fromUTF8(kept).toLower(icu::Locale::getRoot()).toUTF8String(lowered);
      }
      if (!lowered.empty()) fragments.push_back(std::move(lowered));
    }
    in_piece = false;
    has_keep = false;
  };
  for_each_scalar(text, [&](UChar32 c, std::size_t begin, std::size_t end) {
    if (is_white_space(c)) {
      finish_piece();
      return;
    }
    in_piece = true;
    if (is_fragment_char(c)) {
      if (!has_keep) keep_begin = begin;
      // Moves on with each fragment character, so punctuation inside a piece survives: "(Re-do)!"
      // keeps bytes 1 up to 6 and becomes "re-do".
      keep_end = end;
      has_keep = true;
    }
  });
  // The last piece may have no white space after it, so it is closed here; after trailing white
  // space this does nothing.
  finish_piece();
  return fragments;
}

}  // namespace brindlow::observability
