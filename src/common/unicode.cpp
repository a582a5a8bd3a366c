/*
 * Checks, repairs, walks and splits UTF-8 text, deciding ASCII by hand where it can and asking ICU
 * for other properties, normalization and case. `well_formed_length` carries both validation and
 * repair; the scalar walkers do no such checking, so text has to be repaired before it reaches
 * them. Trimming, splitting and word cores step over whole scalars and return views, which last
 * only as long as the caller's text.
 */
#include "common/unicode.h"
#include "common/utf8_prefix.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unicode/bytestream.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace brindlow::unicode {
namespace {

// Length of the well-formed sequence starting at `pos`, or 0 when the bytes
// there start an ill-formed one; `bad_len` is then the maximal subpart to
// replace (at least one byte). Table 3-7 of the Unicode standard.
std::size_t well_formed_length(std::string_view s, std::size_t pos, std::size_t& bad_len) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(pos);
  bad_len = 1;
  if (b0 < 0x80) return 1;
  std::size_t need;
  // `lo` and `hi` bound the second byte only; later bytes may be anything from 0x80 to 0xBF.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    // A lower second byte would encode a value that fits in two bytes.
    if (b0 == 0xE0) lo = 0xA0;
    // ED A0 and above would encode the surrogates, U+D800 to U+DFFF.
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    // The low bound shuts out overlong forms, and the high one for F4 shuts out values above
    // U+10FFFF.
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // A stray continuation byte, C0, C1 or F5 to FF: one byte is replaced.
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (pos + k >= s.size()) return 0;
    const unsigned char b = byte(pos + k);
    const unsigned char l = k == 1 ? lo : 0x80;
    const unsigned char h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) return 0;
    // Counts the bytes accepted so far. For E2 82 41 the third byte fails with `bad_len` at 2, so
    // one replacement covers E2 82 and the "A" is read afresh. For ED A0 80 it stays at 1, and
    // each of the three bytes is replaced.
    bad_len = k + 1;
  }
  return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  std::size_t pos = 0, bad = 0;
  // Every rule call validates its subject, and dictated text is mostly
  // ASCII: skip ASCII eight bytes at a time.
  while (pos < text.size()) {
    while (pos + 8 <= text.size()) {
      std::uint64_t chunk;
      // memcpy because `pos` need not be aligned for a 64-bit read.
      std::memcpy(&chunk, text.data() + pos, 8);
      // The mask tests the top bit of each byte, so byte order does not matter. The single steps
      // below then find the non-ASCII byte, or finish a tail shorter than eight.
      if (chunk & 0x8080808080808080ULL) break;
      pos += 8;
    }
    if (pos >= text.size()) break;
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const auto n = well_formed_length(text, pos, bad);
    if (n == 0) return false;
    pos += n;
  }
  return true;
}

std::string to_valid_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  // A replacement takes three bytes, so a lone bad byte grows the text by two; the spare eight
  // cover four of those without another allocation.
  out.reserve(text.size() + 8);
  std::size_t pos = 0, bad = 0;
  while (pos < text.size()) {
    const auto n = well_formed_length(text, pos, bad);
    if (n == 0) {
      append_utf8(out, REPLACEMENT_CHARACTER);
      pos += bad;
    } else {
      out.append(text.substr(pos, n));
      pos += n;
    }
  }
  return out;
}

char32_t next_scalar(std::string_view text, std::size_t& pos) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : 1;
  // The mask keeps the payload of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three further
  // bytes. For "é" (C3 A9), C3 gives 3, and 3 * 64 + 0x29 is 0xE9. The loop also stops at the end
  // of the text, so a cut sequence is not read past it.
  char32_t c = b0 & (0x3F >> extra);
  ++pos;
  for (; extra > 0 && pos < text.size(); --extra, ++pos)
    c = (c << 6) | (static_cast<unsigned char>(text[pos]) & 0x3F);
  return c;
}

// Steps back over continuation bytes to a lead byte, then decodes forward from there. At `pos` 0
// the subtraction would wrap round, hence the precondition.
char32_t previous_scalar(std::string_view text, std::size_t& pos) {
  std::size_t start = pos - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  std::size_t p = start;
  const char32_t c = next_scalar(text, p);
  pos = start;
  return c;
}

// Spreads the value over six-bit groups behind a lead byte that tells the length: U+20AC becomes
// E2 82 AC. `c` must be a scalar value, since a surrogate would come out as ill-formed bytes.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // text[end] is the first byte dropped. If it is a continuation byte the cut falls inside a
  // character, so it moves back to the lead byte: "aé" cut to 2 bytes gives "a".
  std::size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::size_t scalar_count(std::string_view text) {
  std::size_t n = 0;
  // Each character has exactly one byte that is not a continuation byte, so counting those needs
  // no decoding.
  for (const char ch : text)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  return n;
}

namespace {
// The ASCII part of White_Space, decided without the property tables.
constexpr bool is_ascii_white_space(char32_t c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
}  // namespace

bool is_white_space(char32_t c) {
  if (c < 0x80) return is_ascii_white_space(c);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_alphabetic(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_numeric(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  const auto type = u_charType(static_cast<UChar32>(c));
  // Letter numbers and other numbers count too, so "Ⅷ" and "½" are numeric as well as decimal
  // digits.
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }

bool is_uppercase(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool is_lowercase(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    // The walk moves a copy, and `begin` follows only once the character proves to be white space.
    std::size_t next = begin;
    if (!is_white_space(next_scalar(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  // Stopping at `begin` keeps the two walks from crossing: text of white space alone gives an
  // empty view.
  while (end > begin) {
    std::size_t prev = end;
    if (!is_white_space(previous_scalar(text, prev))) break;
    end = prev;
  }
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  // Every word-level pass splits the whole text; growing the list from empty
  // copied it a dozen times on a long dictation. Words average over five
  // bytes with their space.
  words.reserve(text.size() / 6 + 1);
  std::size_t pos = 0;
  std::size_t word_start = std::string_view::npos;
  while (pos < text.size()) {
    // `pos` moves past the character before it is judged, so its start is kept: a word ends where
    // the space begins, not after it.
    const std::size_t at = pos;
    const auto byte = static_cast<unsigned char>(text[pos]);
    // ASCII, most of any dictation, is decided without decoding.
    bool space;
    if (byte < 0x80) {
      space = is_ascii_white_space(byte);
      ++pos;
    } else {
      space = is_white_space(next_scalar(text, pos));
    }
    // In "a  bc" the first space closes "a", the second finds no open word and adds nothing, and
    // "bc" opens at 3. The push after the loop adds it, as no space follows.
    if (space && word_start != std::string_view::npos) {
      words.push_back(text.substr(word_start, at - word_start));
      word_start = std::string_view::npos;
    } else if (!space && word_start == std::string_view::npos) {
      word_start = at;
    }
  }
  if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
  return words;
}

namespace {
template <class Words>
std::string join_impl(const Words& words) {
  std::string out;
  std::size_t total = 0;
  for (const auto& w : words) total += w.size() + 1;
  out.reserve(total);
  for (const auto& w : words) {
    // The test is on the output, not the index, so an empty first word leaves no leading space.
    if (!out.empty()) out.push_back(' ');
    out.append(w);
  }
  return out;
}
}  // namespace

std::string join_words(const std::vector<std::string_view>& words) { return join_impl(words); }
std::string join_words(const std::vector<std::string>& words) { return join_impl(words); }

namespace {
bool is_ascii(std::string_view text) {
  for (const char ch : text)
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  return true;
}
}  // namespace

bool is_nfc(std::string_view text) {
  if (is_ascii(text)) return true;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  // When ICU fails the answer is true, which makes `to_nfc` hand the text back as it came.
  if (U_FAILURE(status)) return true;
  const bool normalized =
      nfc->isNormalizedUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), status);
  return U_FAILURE(status) || normalized;
}

std::string to_nfc(std::string_view text) {
  if (is_nfc(text)) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::string(text);
  const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
  std::string out;
  out.reserve(text.size());
  icu::StringByteSink<std::string> sink(&out);
  nfc->normalizeUTF8(0, piece, sink, nullptr, status);
  // The composition data is built into the library; should it ever be
  // missing, the text as it came is still the right words.
  if (U_FAILURE(status)) return std::string(text);
  return out;
}

// Repair has to come first, because normalization expects valid UTF-8. Testing validity here
// spares sound text the copy that `to_valid_utf8` would make.
std::string to_valid_nfc(std::string_view text) {
  if (is_valid_utf8(text)) return to_nfc(text);
  return to_nfc(to_valid_utf8(text));
}

std::string to_lower_full(std::string_view text) {
  if (is_ascii(text)) return ascii_lower(text);
  auto s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale keeps results independent of the system's language; under Turkish rules "I"
  // would become a dotless "ı". The byte length may change, so offsets into `text` do not carry
  // over.
  s.toLower(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::string to_upper_full(std::string_view text) {
  if (is_ascii(text)) {
    std::string out(text);
    for (char& ch : out)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return out;
  }
  auto s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  s.toUpper(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  // Bytes of multi-byte characters are all 0x80 or above, so they fall outside A-Z and stay whole.
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  const auto fold = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
  // Sizes are compared first because std::equal reads as many bytes from `b` as `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

std::string_view word_core(std::string_view word) {
  // Most words begin and end with an ASCII letter or digit and are their own
  // core; the rules ask for the cores of every word several times.
  const auto ascii_alphanumeric = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  if (!word.empty() && ascii_alphanumeric(word.front()) && ascii_alphanumeric(word.back())) return word;
  // Only the ends are trimmed, so "(don't)" gives "don't" with its apostrophe. With no letter or
  // digit at all, `begin` reaches the end and the view is empty.
  std::size_t begin = 0;
  while (begin < word.size()) {
    std::size_t next = begin;
    if (is_alphanumeric(next_scalar(word, next))) break;
    begin = next;
  }
  std::size_t end = word.size();
  while (end > begin) {
    std::size_t prev = end;
    if (is_alphanumeric(previous_scalar(word, prev))) break;
    end = prev;
  }
  return word.substr(begin, end - begin);
}

// "(École)," gives "école". Trimming first means only the core is mapped, and the result owns its
// bytes, unlike the view from `word_core`.
std::string cleaned_word_lower(std::string_view word) { return to_lower_full(word_core(word)); }

}  // namespace brindlow::unicode
