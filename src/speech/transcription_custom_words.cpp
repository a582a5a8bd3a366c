#include "speech/transcription_custom_words.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <utility>

#include "common/edit_distance.h"
#include "common/regex.h"
#include "common/unicode.h"

#include <unicode/uscript.h>

namespace brindlow::speech {
namespace {

constexpr double MAX_THRESHOLD = 0.1;
constexpr double SOUNDEX_BONUS = 0.3;
constexpr std::size_t MAX_CANDIDATE_BYTES = 50;

// Sized by its contents: a declared size larger than the list pads it with
// empty strings, and the empty core of a punctuation-only word ("-") would
// then count as a stop word.
constexpr std::string_view STOP_WORDS[] = {
    "a",   "an",  "as",  "at",  "be",  "by",  "de",  "du",  "en",  "et",   "il",   "in",   "is",   "je",   "la",  "le",
    "me",  "of",  "on",  "ou",  "se",  "te",  "to",  "tu",  "un",  "and",  "are",  "but",  "des",  "est",  "for", "les",
    "lui", "que", "qui", "sur", "the", "une", "from", "nous", "plus", "pour", "vous", "with"};

bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }

bool ascii_iequal(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return is_ascii_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// What a word is compared by: lower case, letters and digits only, accents
// off. The recogniser often hears "jose" for José; compared with the
// accents on, such a name is an edit away per accent and misses the cap.
std::u32string match_form(std::string_view word) {
  const std::string lowered = unicode::to_lower_full(word);
  std::u32string out;
  std::size_t pos = 0;
  while (pos < lowered.size()) {
    const char32_t c = unicode::next_scalar(lowered, pos);
    if (unicode::is_alphanumeric(c)) out.push_back(c);
  }
  return unicode::without_diacritics(out);
}

std::string utf8_of(std::u32string_view scalars) {
  std::string out;
  for (const char32_t c : scalars) unicode::append_utf8(out, c);
  return out;
}

std::string alphanumeric_only(std::string_view word) {
  std::string out;
  std::size_t pos = 0;
  while (pos < word.size()) {
    const char32_t c = unicode::next_scalar(word, pos);
    if (unicode::is_alphanumeric(c)) unicode::append_utf8(out, c);
  }
  return out;
}

bool is_stop_word(std::string_view word) {
  const std::string core = unicode::ascii_lower(unicode::word_core(word));
  return std::find(std::begin(STOP_WORDS), std::end(STOP_WORDS), core) != std::end(STOP_WORDS);
}

bool all_upper_letters(std::string_view word) {
  if (word.empty()) return false;
  std::size_t pos = 0;
  while (pos < word.size()) {
    const char32_t c = unicode::next_scalar(word, pos);
    if (!unicode::is_alphabetic(c) || !unicode::is_uppercase(c)) return false;
  }
  return true;
}

std::string cased_like(std::string_view first_word, const std::string& merged) {
  if (all_upper_letters(first_word)) return unicode::to_upper_full(merged);
  std::size_t pos = 0;
  const char32_t first = first_word.empty() ? U'\0' : unicode::next_scalar(first_word, pos);
  if (first != U'\0' && unicode::is_uppercase(first) && !merged.empty()) {
    std::size_t end = 0;
    unicode::next_scalar(merged, end);
    return unicode::to_upper_full(std::string_view(merged).substr(0, end)) + merged.substr(end);
  }
  return merged;
}

// The Soundex code of a compared form, or "" when it has no phonetic key:
// Soundex reads Latin letters only, so a word with a letter of another
// script (or with no letter at all) would otherwise get the code of its few
// Latin letters, or the empty code that every such word shares, and "sound
// the same" as words it has nothing in common with.
std::string phonetic_key(std::u32string_view compact) {
  bool any_letter = false;
  for (const char32_t c : compact) {
    if (!unicode::is_alphabetic(c)) continue;
    UErrorCode status = U_ZERO_ERROR;
    if (uscript_getScript(static_cast<UChar32>(c), &status) != USCRIPT_LATIN || U_FAILURE(status)) return {};
    any_letter = true;
  }
  if (!any_letter) return {};
  return soundex(utf8_of(compact));
}

struct CompactForm {
  std::u32string compact;
  std::string soundex;
  std::uint64_t scalar_mask = 0;  // bit (scalar & 63) of every scalar it holds
};

std::uint64_t scalar_mask_of(std::u32string_view s) {
  std::uint64_t mask = 0;
  for (const char32_t c : s) mask |= std::uint64_t{1} << (c & 63);
  return mask;
}

}  // namespace

double effective_word_correction_threshold(double setting) {
  // A settings file edited by hand can still hold a negative value; the
  // matcher turns the threshold into a distance bound, which must not be
  // negative. Nothing matches at 0.
  if (!(setting > 0.0)) return 0.0;
  return std::min(setting, MAX_THRESHOLD);
}

std::vector<std::string> merge_custom_words(const std::vector<std::string>& custom_words,
                                            const std::vector<std::string>& key_terms) {
  std::vector<std::string> merged = custom_words;
  for (const std::string& term : key_terms) {
    if (merged.size() >= MAX_KEY_TERMS) break;
    const std::string_view trimmed = unicode::trim_white_space(term);
    if (trimmed.empty()) continue;
    const bool present = std::any_of(merged.begin(), merged.end(),
                                     [trimmed](const std::string& w) { return ascii_iequal(w, trimmed); });
    if (!present) merged.emplace_back(trimmed);
  }
  return merged;
}

std::string soundex(std::string_view word) {
  auto code = [](char c) -> char {
    switch (c) {
      case 'b': case 'f': case 'p': case 'v': return '1';
      case 'c': case 'g': case 'j': case 'k': case 'q': case 's': case 'x': case 'z': return '2';
      case 'd': case 't': return '3';
      case 'l': return '4';
      case 'm': case 'n': return '5';
      case 'r': return '6';
      case 'h': case 'w': return 'h';
      default: return '0';  // vowels and y
    }
  };
  std::string out;
  char previous = 0;
  for (const char raw : word) {
    const char c = (raw >= 'A' && raw <= 'Z') ? static_cast<char>(raw - 'A' + 'a') : raw;
    if (c < 'a' || c > 'z') continue;
    const char digit = code(c);
    if (out.empty()) {
      out.push_back(static_cast<char>(c - 'a' + 'A'));
      previous = digit;
      continue;
    }
    // h and w do not separate equal codes; vowels do.
    if (digit == 'h') continue;
    if (digit != '0' && digit != previous) out.push_back(digit);
    previous = digit;
    if (out.size() == 4) break;
  }
  if (!out.empty()) out.resize(4, '0');
  return out;
}

namespace {

// Forms bucketed by byte length: the length window of a candidate rules out
// most of a long list before any distance is computed. Forms longer than the
// buckets can never be within the window of a 50-byte candidate.
constexpr std::size_t LENGTH_BUCKETS = 4 * MAX_CANDIDATE_BYTES;

// The custom words as the matching reads them, in list order.
struct CustomWordIndex {
  std::vector<CompactForm> forms;
  std::vector<std::string> acronyms;
  std::size_t longest_run = 3;
  std::vector<std::vector<std::size_t>> by_length;
};

CustomWordIndex index_custom_words(const std::vector<std::string>& words) {
  CustomWordIndex index;
  index.forms.reserve(words.size());
  for (const std::string& word : words) {
    std::u32string compact = match_form(word);
    std::string sound = phonetic_key(compact);
    const std::uint64_t mask = scalar_mask_of(compact);
    index.forms.push_back({std::move(compact), std::move(sound), mask});
    const std::string reduced = alphanumeric_only(word);
    if (reduced.size() >= 4 && reduced.size() <= 8 && std::all_of(reduced.begin(), reduced.end(), is_ascii_upper)) {
      index.acronyms.push_back(unicode::ascii_lower(reduced));
      index.longest_run = std::max(index.longest_run, reduced.size());
    }
  }
  index.by_length.resize(LENGTH_BUCKETS);
  for (std::size_t k = 0; k < index.forms.size(); ++k) {
    if (index.forms[k].compact.size() < LENGTH_BUCKETS) index.by_length[index.forms[k].compact.size()].push_back(k);
  }
  return index;
}

// The closest custom word to `heard` under the threshold, if any. Lengths
// are counted in scalar values, like the distance.
std::optional<std::size_t> best_match(const CustomWordIndex& index, const std::string& heard, double threshold) {
  const std::vector<CompactForm>& forms = index.forms;
  if (heard.empty() || heard.size() > MAX_CANDIDATE_BYTES) return std::nullopt;
  const std::u32string candidate = match_form(heard);
  if (candidate.empty()) return std::nullopt;
  if (candidate.size() < 3) {
    for (std::size_t k = 0; k < forms.size(); ++k) {
      if (forms[k].compact == candidate) return k;
    }
    return std::nullopt;
  }
  std::optional<std::size_t> best;
  double best_score = threshold;
  const std::string candidate_sound = phonetic_key(candidate);
  // Occurrences per mask bit, for a cheap lower bound of the distance:
  // every candidate scalar whose bit the form lacks needs its own edit.
  std::array<std::uint8_t, 64> bit_counts{};
  for (const char32_t ch : candidate) ++bit_counts[ch & 63];
  const std::uint64_t candidate_mask = scalar_mask_of(candidate);
  // A word of one or two characters is only ever matched exactly: one
  // edit on three with the Soundex bonus lands a rounding error under the
  // 0.1 cap, which would turn "okk" into "ok".
  const std::size_t c = candidate.size();
  const std::size_t lowest = std::max<std::size_t>(3, c - std::min(c, std::max<std::size_t>(c / 4, 2)));
  const std::size_t highest = std::min(LENGTH_BUCKETS - 1, std::max(c + 2, (c * 4 + 2) / 3));
  for (std::size_t length = lowest; length <= highest; ++length) {
    const std::size_t longer = std::max(length, candidate.size());
    const std::size_t gap = length > candidate.size() ? length - candidate.size() : candidate.size() - length;
    if (static_cast<double>(gap) > std::max(0.25 * static_cast<double>(longer), 2.0)) continue;
    // The distance is at least the length gap: skip lengths that cannot win.
    if (static_cast<double>(gap) / static_cast<double>(longer) * SOUNDEX_BONUS > best_score) continue;
    for (const std::size_t k : index.by_length[length]) {
      // Only the Soundex bonus lets a distance above threshold × length
      // through, so most forms get the tight bound and fail within a row
      // or two.
      const bool same_sound = !candidate_sound.empty() && forms[k].soundex == candidate_sound;
      const double factor = same_sound ? SOUNDEX_BONUS : 1.0;
      const auto bound = static_cast<std::size_t>(best_score / factor * static_cast<double>(longer) + 1e-9);
      std::size_t missing = 0;
      for (std::uint64_t absent = candidate_mask & ~forms[k].scalar_mask; absent != 0; absent &= absent - 1) {
        missing += bit_counts[static_cast<std::size_t>(std::countr_zero(absent))];
      }
      const auto extra = static_cast<std::size_t>(std::popcount(forms[k].scalar_mask & ~candidate_mask));
      if (std::max(missing, extra) > bound) continue;
      const std::size_t distance = unicode::levenshtein_within(candidate, forms[k].compact, bound);
      if (distance > bound) continue;
      // Under the threshold as a fraction, not as a rounded quotient: one
      // edit on three characters with the bonus is 0.0999… in binary,
      // which would slip under a 0.1 threshold it only reaches.
      const double scaled_distance = static_cast<double>(distance) * (same_sound ? 3.0 : 10.0);
      if (!(scaled_distance < threshold * 10.0 * static_cast<double>(longer) * (1.0 - 1e-12))) continue;
      const double score = static_cast<double>(distance) / static_cast<double>(longer) * factor;
      // The earliest word in list order wins a tie.
      const bool better = !best || score < best_score || (score == best_score && k < *best);
      if (better) {
        best_score = score;
        best = k;
      }
    }
  }
  return best;
}

// The dictated words with the facts the runs read, computed once instead of
// once per run that covers them.
struct HeardWords {
  std::vector<std::string_view> pieces;
  std::vector<std::string> cleaned;
  std::vector<char> stop;
  std::vector<char> letter;  // the spelled letter, or 0
};

HeardWords read_heard_words(std::string_view input) {
  HeardWords heard;
  heard.pieces = unicode::split_white_space(input);
  heard.cleaned.reserve(heard.pieces.size());
  for (const std::string_view piece : heard.pieces) {
    heard.cleaned.push_back(unicode::cleaned_word_lower(piece));
    heard.stop.push_back(is_stop_word(piece) ? 1 : 0);
    const auto spelled = letter_name_ngram({piece});
    heard.letter.push_back(spelled ? spelled->front() : 0);
  }
  return heard;
}

// A run replaces all of its words, so each must be part of what was
// heard: when the run without its first or its last word is as close to
// the chosen word, that end word is a word of its own ("brindlo now" is
// "Brindlow now", "в москве" is not "Москва") and the run is not taken.
bool needs_every_word(const HeardWords& heard, const CustomWordIndex& index, std::size_t first, std::size_t last,
                      std::size_t k) {
  auto distance = [&](std::size_t from, std::size_t to) {
    std::string joined;
    for (std::size_t j = from; j <= to; ++j) joined += heard.cleaned[j];
    return unicode::levenshtein(match_form(joined), index.forms[k].compact);
  };
  const std::size_t whole = distance(first, last);
  return whole < distance(first + 1, last) && whole < distance(first, last - 1);
}

// The text the run of words `first`..`last` offers for matching, into
// `candidate`; false when the run is not one to try. A run of spelled
// letters counts only as one of the acronyms.
bool run_candidate(const HeardWords& heard, const CustomWordIndex& index, std::size_t first, std::size_t last,
                   std::string& candidate, bool& spelled_run) {
  candidate.clear();
  spelled_run = false;
  if (first == last) {
    candidate = heard.cleaned[first];
    return true;
  }
  const auto begin = static_cast<std::ptrdiff_t>(first);
  const auto end = static_cast<std::ptrdiff_t>(last + 1);
  const bool spelled =
      std::all_of(heard.letter.begin() + begin, heard.letter.begin() + end, [](char c) { return c != 0; });
  if (spelled) {
    spelled_run = true;
    for (std::size_t j = first; j <= last; ++j) candidate.push_back(heard.letter[j]);
    return std::any_of(index.acronyms.begin(), index.acronyms.end(),
                       [&candidate](const std::string& a) { return a == candidate; });
  }
  if (last - first + 1 >= 4 ||
      std::any_of(heard.stop.begin() + begin, heard.stop.begin() + end, [](char c) { return c != 0; })) {
    return false;
  }
  for (std::size_t j = first; j <= last; ++j) candidate += heard.cleaned[j];
  return true;
}

// Each run of up to `longest_run` words, longest first, that matches a
// custom word is replaced by it, with the run's outer punctuation kept.
std::string replace_matching_runs(const HeardWords& heard, const CustomWordIndex& index,
                                  const std::vector<std::string>& words, double threshold) {
  const std::vector<std::string_view>& pieces = heard.pieces;
  std::vector<std::string> out;
  out.reserve(pieces.size());
  std::size_t i = 0;
  std::string candidate;
  while (i < pieces.size()) {
    bool replaced = false;
    for (std::size_t len = std::min(index.longest_run, pieces.size() - i); len >= 1 && !replaced; --len) {
      const std::size_t last = i + len - 1;
      bool spelled_run = false;
      if (!run_candidate(heard, index, i, last, candidate, spelled_run)) continue;
      const auto match = best_match(index, candidate, threshold);
      if (!match) continue;
      if (len >= 2 && !spelled_run && !needs_every_word(heard, index, i, last, *match)) continue;
      const auto [prefix, ignored_suffix] = text::extract_punctuation(pieces[i]);
      const auto [ignored_prefix, suffix] = text::extract_punctuation(pieces[last]);
      out.push_back(std::string(prefix) + cased_like(pieces[i], words[*match]) + std::string(suffix));
      i += len;
      replaced = true;
    }
    if (!replaced) {
      out.emplace_back(pieces[i]);
      ++i;
    }
  }
  return unicode::join_words(out);
}

// A custom word written in camel case ("DataGrid") replaces its spoken
// words ("data grid") wherever they stand.
std::string join_spoken_camel_case(std::string result, const std::vector<std::string>& words) {
  std::string lowered_result = unicode::to_lower_full(result);
  for (const std::string& word : words) {
    const std::string_view merged = unicode::trim_white_space(word);
    if (merged.size() < 4) continue;
    bool has_upper = false;
    std::size_t pos = 0;
    while (pos < merged.size()) has_upper = unicode::is_uppercase(unicode::next_scalar(merged, pos)) || has_upper;
    if (!has_upper) continue;
    std::string spoken;
    pos = 0;
    bool first = true;
    while (pos < merged.size()) {
      const char32_t c = unicode::next_scalar(merged, pos);
      if (!first && unicode::is_uppercase(c)) spoken.push_back(' ');
      first = false;
      if (c >= U'A' && c <= U'Z') {
        spoken.push_back(static_cast<char>(c - U'A' + U'a'));
      } else {
        unicode::append_utf8(spoken, c);
      }
    }
    const std::string_view spoken_trimmed = unicode::trim_white_space(spoken);
    if (spoken_trimmed.find(' ') == std::string_view::npos) continue;
    // Compiling a pattern costs far more than this scan; most words of a
    // long list never occur in one dictation.
    if (lowered_result.find(unicode::to_lower_full(spoken_trimmed)) == std::string::npos) continue;
    // Unicode word boundaries and case folding: "\b" must not fall inside
    // "Zoé", and "(?i)" must fold "É" as well as "E".
    auto pattern = unicode::Regex::compile("(?i)\\b" + unicode::escape(spoken_trimmed) + "\\b");
    if (pattern.is_err()) continue;
    result = pattern->replace_all_literal(result, merged);
    lowered_result = unicode::to_lower_full(result);
  }
  return result;
}

}  // namespace

std::string apply_custom_words(std::string_view input, const std::vector<std::string>& words, double threshold) {
  if (words.empty()) return std::string(input);
  const CustomWordIndex index = index_custom_words(words);
  const HeardWords heard = read_heard_words(input);
  return join_spoken_camel_case(replace_matching_runs(heard, index, words, threshold), words);
}

}  // namespace brindlow::speech
