#include "eval/metrics.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/text/unicode.h"
#include "eval/eval_word.h"

namespace brindlow::eval {
namespace {

constexpr std::array<std::string_view, 50> SHORT_FUNCTION_WORDS = {
    "a",  "i",  "y",  "as", "am", "au", "ce", "de", "du", "en", "es", "et", "if",
    "in", "il", "is", "it", "je", "la", "le", "ma", "me", "ne", "ni", "of", "on",
    "or", "ou", "sa", "se", "si", "ta", "te", "to", "tu", "un", "and", "are", "aux",
    "des", "est", "for", "les", "now", "par", "pas", "son", "sur", "the", "dans"};

// Elided forms rejoined with the next word when it begins with a vowel or
// a mute h, so that "l'avion" and "l avion" compare equal to "lavion".
constexpr std::array<std::string_view, 12> ELIDING_WORDS = {
    "c", "d", "j", "l", "m", "n", "s", "t", "qu", "jusqu", "lorsqu", "puisqu"};

// Deliberately no other accented letters (not "œ", not "æ"): a word that
// starts with one is not rejoined.
constexpr std::array<char32_t, 21> ELISION_INITIALS = {
    U'a',      U'e',      U'h',      U'i',      U'o',      U'u',      U'y',
    U'\u00E0', U'\u00E2', U'\u00E4', U'\u00E8', U'\u00E9', U'\u00EA', U'\u00EB',
    U'\u00EE', U'\u00EF', U'\u00F4', U'\u00F6', U'\u00F9', U'\u00FB', U'\u00FC'};

template <class A, class V>
bool contains(const A& list, const V& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool is_eval_separator(char32_t c) {
  return c == U'\'' || c == U'\u2018' || c == U'\u2019' || c == U'\u02BC' || c == U'-' ||
         text::is_white_space(c);
}

std::string repaired(std::string_view text) {
  return text::is_valid_utf8(text) ? std::string(text) : text::to_valid_utf8(text);
}

std::u32string decode(std::string_view text) {
  std::string owned;
  if (!text::is_valid_utf8(text)) {
    owned = text::to_valid_utf8(text);
    text = owned;
  }
  std::u32string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(text::next_scalar(text, pos));
  return out;
}

bool begins_with_elision_initial(std::string_view word) {
  if (word.empty()) return false;
  std::size_t pos = 0;
  return contains(ELISION_INITIALS, text::next_scalar(word, pos));
}

// Stage 3: rejoin elided forms. Pieces are views into the mapped text.
std::string rejoin_elisions(const std::vector<std::string_view>& words) {
  std::string out;
  const std::size_t n = words.size();
  auto emit = [&out](std::string_view a, std::string_view b = {}) {
    if (!out.empty()) out.push_back(' ');
    out.append(a);
    out.append(b);
  };
  std::size_t i = 0;
  while (i < n) {
    const std::string_view w = words[i];
    if (i + 2 < n && (w == "que" || w == "lorsque" || w == "puisque") && words[i + 1] == "l" &&
        words[i + 2] == "on") {
      emit(w.substr(0, w.size() - 1), "on");
      i += 3;
      continue;
    }
    if (i + 1 < n) {
      const std::string_view next = words[i + 1];
      if ((contains(ELIDING_WORDS, w) && begins_with_elision_initial(next)) ||
          (w == "aujourd" && next == "hui")) {
        emit(w, next);
        i += 2;
        continue;
      }
    }
    emit(w);
    ++i;
  }
  return out;
}

// Unit-cost edit distance, two rows. When the answer only matters up to
// `limit`, the programme stops as soon as a whole row exceeds it and
// answers limit + 1: the joined-word rules only ever ask "at most k?".
template <class Seq>
std::size_t edit_distance(const Seq& a, const Seq& b, std::size_t limit = SIZE_MAX) {
  if (a.empty()) return b.size();
  if (b.empty()) return a.size();
  if (limit != SIZE_MAX) {
    const std::size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    if (gap > limit) return limit + 1;
  }
  std::vector<std::size_t> previous(b.size() + 1);
  std::vector<std::size_t> current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 0; i < a.size(); ++i) {
    current[0] = i + 1;
    std::size_t row_min = current[0];
    for (std::size_t j = 0; j < b.size(); ++j) {
      const std::size_t diagonal = previous[j] + (a[i] == b[j] ? 0 : 1);
      current[j + 1] = std::min({diagonal, previous[j + 1] + 1, current[j] + 1});
      row_min = std::min(row_min, current[j + 1]);
    }
    if (row_min > limit) return limit + 1;
    std::swap(previous, current);
  }
  return previous[b.size()];
}

}  // namespace

std::string normalize_eval_text(std::string_view text) {
  const std::string lower = text::to_lower_full(repaired(text));

  std::string mapped;
  mapped.reserve(lower.size());
  bool after_separator = false;
  std::size_t pos = 0;
  while (pos < lower.size()) {
    const std::size_t start = pos;
    const char32_t c = text::next_scalar(lower, pos);
    if (is_eval_separator(c)) {
      if (!after_separator) mapped.push_back(' ');
      after_separator = true;
    } else if (is_control(c)) {
      // Dropped inside a word without splitting it.
    } else {
      mapped.append(lower, start, pos - start);
      after_separator = false;
    }
  }
  return rejoin_elisions(text::split_white_space(mapped));
}

std::vector<std::string> tokenize_words(std::string_view text) {
  const std::string normalized = normalize_eval_text(text);
  std::vector<std::string> words;
  for (std::string_view piece : text::split_white_space(normalized)) {
    std::string word = text::cleaned_word_lower(piece);
    if (!word.empty()) words.push_back(std::move(word));
  }
  return words;
}

std::u32string normalize_chars(std::string_view text) {
  std::u32string chars = decode(normalize_eval_text(text));
  std::erase_if(chars, is_control);
  return chars;
}

std::size_t levenshtein(std::u32string_view a, std::u32string_view b) { return edit_distance(a, b); }

std::size_t word_levenshtein(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return edit_distance(a, b);
}

bool is_short_function_word_candidate(std::string_view word) {
  return contains(SHORT_FUNCTION_WORDS, word);
}

EvalWord make_eval_word(std::string_view bytes) {
  return EvalWord{bytes, decode(bytes), is_short_function_word_candidate(bytes)};
}

bool joined_words_match(const EvalWord& first, const EvalWord& second, const EvalWord& target) {
  if (first.bytes.empty() || second.bytes.empty()) return false;
  const std::string_view t = target.bytes;
  const std::size_t first_len = first.bytes.size();
  const std::size_t second_len = second.bytes.size();
  const std::size_t joined_len = first_len + second_len;
  if (t.size() == joined_len && t.starts_with(first.bytes) && t.ends_with(second.bytes)) return true;

  std::u32string joined;
  auto joined_chars = [&]() -> const std::u32string& {
    if (joined.empty()) {
      joined.reserve(first.chars.size() + second.chars.size());
      joined = first.chars;
      joined += second.chars;
    }
    return joined;
  };
  // Distance of the joined word to the target, exact up to `limit`.
  auto joined_distance = [&](std::size_t limit) {
    return edit_distance(joined_chars(), target.chars, limit);
  };
  const std::size_t larger = std::max(joined_len, t.size());

  auto article_rule = [&] {
    const std::string_view f = first.bytes;
    if ((f == "un" || f == "le" || f == "la" || f == "une") && t.size() >= joined_len &&
        second_len >= 4 && !second.is_short) {
      return joined_distance(3) <= 3;
    }
    return false;
  };

  if (!first.is_short) {
    if (t.size() >= 6 && joined_len >= 8 && !second.is_short) {
      // A long compound is judged here alone: when its proportional test
      // fails, the looser article rule is not tried after it (an 8-byte
      // "une" compound three edits away stays apart).
      const std::size_t d = joined_distance(3);
      return d <= 3 && 3 * d <= larger;
    }
    if (first_len >= 3 && second_len >= 3 && !second.is_short) {
      if (joined_len >= 6 && t.size() >= 5 && joined_distance(1) <= 1) return true;
      return article_rule();
    }
  }

  if (first_len == 1) {
    if (first.bytes != "a") return false;
    const std::string_view s = second.bytes;
    if (s == "elles" || s == "elle" || s == "nous" || s == "vous" || s == "moi" || s == "toi" ||
        s == "lui" || s == "eux") {
      if (!t.starts_with('a')) return false;
      const std::size_t d = joined_distance(3);
      return d <= 3 && 2 * d <= larger;
    }
    if (s == "base") return t.size() >= joined_len && joined_distance(3) <= 3;
    return false;
  }
  if (first_len == 2 && (first.bytes == "la" || first.bytes == "le") && second_len >= 5 &&
      t.starts_with('l')) {
    // The article written onto its noun: "lentreprise" for "le entreprise".
    const std::u32string_view rest = std::u32string_view(target.chars).substr(1);
    if (t.substr(1) == second.bytes) return true;
    const std::size_t d = edit_distance(std::u32string_view(second.chars), rest, 2);
    if (d <= 2 && 3 * d <= std::max(t.size() - 1, second_len)) return true;
  }
  return article_rule();
}

bool joined_words_match(std::string_view first, std::string_view second, std::string_view target) {
  return joined_words_match(make_eval_word(first), make_eval_word(second), make_eval_word(target));
}

WordCounts word_counts(const std::vector<std::string>& words) {
  WordCounts counts;
  for (const auto& w : words) ++counts[w];
  return counts;
}

std::vector<std::pair<std::string, std::uint64_t>> sorted_counts(const WordCounts& counts) {
  std::vector<std::pair<std::string, std::uint64_t>> out(counts.begin(), counts.end());
  // Ordered here whatever the map type, so that its iteration never shows.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return a.first < b.first;
  });
  return out;
}

}  // namespace brindlow::eval
