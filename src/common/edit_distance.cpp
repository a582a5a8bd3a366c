/*
 * Computes edit distances over Unicode scalar values and strips accents by way of ICU. The UTF-8
 * overload decodes both texts with scalars_of, and both levenshtein overloads end in
 * levenshtein_within, which keeps a single table row. without_diacritics stands apart and returns
 * its input unchanged when ICU fails.
 */
#include "common/edit_distance.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <vector>

#include "common/unicode.h"

namespace brindlow::unicode {
namespace {

// One row of the table; words and phrases fit the stack, longer texts
// (the evaluation tool's references) get the heap.
class Row {
 public:
  explicit Row(std::size_t n) {
    if (n > small_.size()) {
      large_.resize(n);
      data_ = large_.data();
    }
  }
  std::size_t& operator[](std::size_t i) { return data_[i]; }

 private:
  std::array<std::size_t, 256> small_{};
  std::vector<std::size_t> large_;
  // Points into the object itself while small_ is in use, so a member-wise copy would still refer
  // to the original's array.
  std::size_t* data_ = small_.data();
};

}  // namespace

std::u32string scalars_of(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(next_scalar(text, pos));
  return out;
}

std::u32string without_diacritics(std::u32string_view text) {
  const bool plain = std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80; });
  if (plain) return std::u32string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status) || nfd == nullptr) return std::u32string(text);
  const auto source = icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(text.data()),
                                                    static_cast<int32_t>(text.size()));
  const icu::UnicodeString decomposed = nfd->normalize(source, status);
  if (U_FAILURE(status)) return std::u32string(text);
  std::u32string out;
  out.reserve(text.size());
  // Indexes count UTF-16 units, so a character above U+FFFF advances i by two.
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    i += U16_LENGTH(c);
    // The result stays decomposed: "é" becomes "e" plus U+0301 and loses the mark, while a letter
    // without a decomposition, such as "ø", stays.
    if (u_charType(c) != U_NON_SPACING_MARK) out.push_back(static_cast<char32_t>(c));
  }
  return out;
}

std::size_t levenshtein_within(std::u32string_view a, std::u32string_view b, std::size_t bound) {
  // The shorter text becomes b, which keeps the row small; the distance is symmetric.
  if (a.size() < b.size()) std::swap(a, b);
  // Each surplus character costs an edit: lengths 4 and 1 with bound 2 give 3 at once.
  if (a.size() - b.size() > bound) return bound + 1;
  Row row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    std::size_t row_min = row[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, since it is the diagonal of the next column.
      const std::size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
      row_min = std::min(row_min, row[j]);
    }
    // Every later row is at least this row's smallest entry.
    if (row_min > bound) return bound + 1;
  }
  // The last entry can exceed the bound even when the row's minimum does not.
  return std::min(row[b.size()], bound + 1);
}

std::size_t levenshtein(std::u32string_view a, std::u32string_view b) {
  // The distance never exceeds the longer length, so this bound never cuts the result.
  return levenshtein_within(a, b, std::max(a.size(), b.size()));
}

std::size_t levenshtein(std::string_view a, std::string_view b) {
  return levenshtein(std::u32string_view(scalars_of(a)), std::u32string_view(scalars_of(b)));
}

}  // namespace brindlow::unicode
