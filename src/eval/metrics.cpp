#include "eval/metrics.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "common/unicode.h"
#include "eval/eval_word.h"

namespace brindlow::eval {
namespace {

constexpr auto SHORT_FUNCTION_WORDS = std::to_array<std::string_view>({
    "a",  "i",  "y",  "as", "am", "au", "ce", "de", "du", "en", "es", "et", "if",
    "in", "il", "is", "it", "je", "la", "le", "ma", "me", "ne", "ni", "of", "on",
    "or", "ou", "sa", "se", "si", "ta", "te", "to", "tu", "un", "and", "are", "aux",
    "des", "est", "for", "les", "now", "par", "pas", "son", "sur", "the", "dans"});

// Elided forms rejoined with the next word when it begins with a vowel or
// a mute h, so that "l'avion" and "l avion" compare equal to "lavion".
constexpr auto ELIDING_WORDS = std::to_array<std::string_view>({
    "c", "d", "j", "l", "m", "n", "s", "t", "qu", "jusqu", "lorsqu", "puisqu"});

// Deliberately no other accented letters (not "œ", not "æ"): a word that
// starts with one is not rejoined.
constexpr auto ELISION_INITIALS = std::to_array<char32_t>({
    U'a',      U'e',      U'h',      U'i',      U'o',      U'u',      U'y',
    U'\u00E0', U'\u00E2', U'\u00E4', U'\u00E8', U'\u00E9', U'\u00EA', U'\u00EB',
    U'\u00EE', U'\u00EF', U'\u00F4', U'\u00F6', U'\u00F9', U'\u00FB', U'\u00FC'});

template <class A, class V>
bool is_listed(const A& list, const V& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool is_eval_separator(char32_t c) {
  return c == U'\'' || c == U'\u2018' || c == U'\u2019' || c == U'\u02BC' || c == U'-' ||
         unicode::is_white_space(c);
}

std::string repaired(std::string_view text) {
  return unicode::is_valid_utf8(text) ? std::string(text) : unicode::to_valid_utf8(text);
}

std::u32string decode(std::string_view text) {
  std::string owned;
  if (!unicode::is_valid_utf8(text)) {
    owned = unicode::to_valid_utf8(text);
    text = owned;
  }
  std::u32string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(unicode::next_scalar(text, pos));
  return out;
}

bool begins_with_elision_initial(std::string_view word) {
  if (word.empty()) return false;
  std::size_t pos = 0;
  return is_listed(ELISION_INITIALS, unicode::next_scalar(word, pos));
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
      if ((is_listed(ELIDING_WORDS, w) && begins_with_elision_initial(next)) ||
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
// Rows of short sequences live on the stack: the alignment asks this for
// millions of word pairs.
template <class A, class B>
std::size_t edit_distance(const A& a, const B& b, std::size_t limit = SIZE_MAX) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  if (n == 0) return m;
  if (m == 0) return n;
  if (limit != SIZE_MAX && (n > m ? n - m : m - n) > limit) return limit + 1;
  constexpr std::size_t INLINE = 64;
  std::array<std::size_t, 2 * INLINE> inline_rows;
  std::vector<std::size_t> heap_rows;
  std::size_t* previous = inline_rows.data();
  if (m + 1 > INLINE) {
    heap_rows.resize(2 * (m + 1));
    previous = heap_rows.data();
  }
  std::size_t* current = previous + (m + 1);
  for (std::size_t j = 0; j <= m; ++j) previous[j] = j;
  for (std::size_t i = 0; i < n; ++i) {
    current[0] = i + 1;
    std::size_t row_min = current[0];
    for (std::size_t j = 0; j < m; ++j) {
      const std::size_t diagonal = previous[j] + (a[i] == b[j] ? 0 : 1);
      current[j + 1] = std::min({diagonal, previous[j + 1] + 1, current[j] + 1});
      row_min = std::min(row_min, current[j + 1]);
    }
    if (row_min > limit) return limit + 1;
    std::swap(previous, current);
  }
  return previous[m];
}

// The same distance by the bit-parallel form of the programme, in blocks of
// 64 rows: the rows of a column advance in a few word operations, so two
// long texts compare in a fraction of the cell-by-cell time. The result is
// the programme's, cell for cell; rows past the end of `a` in the last
// block only lie below the answer and never reach it.
std::size_t bit_parallel_distance(std::u32string_view a, std::u32string_view b) {
  using Word = std::uint64_t;
  constexpr std::size_t W = 64;
  const std::size_t n = a.size();
  const std::size_t blocks = (n + W - 1) / W;

  // One match mask per distinct character of `a`; characters of `b` that
  // `a` lacks match nowhere.
  std::unordered_map<char32_t, std::size_t> slot;
  std::vector<Word> masks;
  for (std::size_t i = 0; i < n; ++i) {
    auto [it, fresh] = slot.try_emplace(a[i], masks.size());
    if (fresh) masks.resize(masks.size() + blocks, 0);
    masks[it->second + i / W] |= Word{1} << (i % W);
  }
  const std::vector<Word> no_match(blocks, 0);

  std::vector<Word> pv(blocks, ~Word{0});
  std::vector<Word> mv(blocks, 0);
  const Word last_bit = Word{1} << ((n - 1) % W);
  std::size_t score = n;
  for (char32_t c : b) {
    auto found = slot.find(c);
    const Word* eq_row = found == slot.end() ? no_match.data() : masks.data() + found->second;
    // The top row counts up by one per column: every column enters with +1.
    int h_in = 1;
    for (std::size_t k = 0; k < blocks; ++k) {
      Word eq = eq_row[k];
      const Word p = pv[k];
      const Word m = mv[k];
      const Word x_v = eq | m;
      if (h_in < 0) eq |= 1;
      const Word x_h = (((eq & p) + p) ^ p) | eq;
      Word p_h = m | ~(x_h | p);
      Word m_h = p & x_h;
      const Word out_bit = k + 1 == blocks ? last_bit : Word{1} << (W - 1);
      const int h_out = (p_h & out_bit) ? 1 : (m_h & out_bit) ? -1 : 0;
      p_h <<= 1;
      m_h <<= 1;
      if (h_in < 0) {
        m_h |= 1;
      } else if (h_in > 0) {
        p_h |= 1;
      }
      pv[k] = m_h | ~(x_v | p_h);
      mv[k] = p_h & x_v;
      h_in = h_out;
    }
    score = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(score) + h_in);
  }
  return score;
}

// Two words read as one, without building the joined text.
struct JoinedChars {
  std::u32string_view first;
  std::u32string_view second;
  std::size_t size() const { return first.size() + second.size(); }
  char32_t operator[](std::size_t i) const {
    return i < first.size() ? first[i] : second[i - first.size()];
  }
};

}  // namespace

std::string normalize_eval_text(std::string_view text) {
  const std::string lower = unicode::to_lower_full(repaired(text));

  std::string mapped;
  mapped.reserve(lower.size());
  bool after_separator = false;
  std::size_t pos = 0;
  while (pos < lower.size()) {
    const std::size_t start = pos;
    const char32_t c = unicode::next_scalar(lower, pos);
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
  return rejoin_elisions(unicode::split_white_space(mapped));
}

std::vector<std::string> tokenize_words(std::string_view text) {
  const std::string normalized = normalize_eval_text(text);
  std::vector<std::string> words;
  for (std::string_view piece : unicode::split_white_space(normalized)) {
    std::string word = unicode::cleaned_word_lower(piece);
    if (!word.empty()) words.push_back(std::move(word));
  }
  return words;
}

std::u32string normalize_chars(std::string_view text) {
  std::u32string chars = decode(normalize_eval_text(text));
  std::erase_if(chars, is_control);
  return chars;
}

std::size_t levenshtein(std::u32string_view a, std::u32string_view b) {
  if (a.empty()) return b.size();
  if (b.empty()) return a.size();
  return bit_parallel_distance(a, b);
}

std::size_t word_levenshtein(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return edit_distance(a, b);
}

bool is_short_function_word_candidate(std::string_view word) {
  return is_listed(SHORT_FUNCTION_WORDS, word);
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

  // Every rule below allows at most three edits between the joined word and
  // the target (the article rule's two edits on the noun included), so a
  // larger gap in characters rules them all out before any distance.
  const JoinedChars joined{first.chars, second.chars};
  const std::size_t joined_chars = joined.size();
  const std::size_t target_chars = target.chars.size();
  if ((joined_chars > target_chars ? joined_chars - target_chars : target_chars - joined_chars) > 3) {
    return false;
  }
  // Distance of the joined word to the target, exact up to `limit`.
  auto joined_distance = [&](std::size_t limit) {
    return edit_distance(joined, std::u32string_view(target.chars), limit);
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
