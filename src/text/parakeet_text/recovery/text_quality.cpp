/*
 * Turns transcripts into lowercase word tokens and judges them: how much of one text another
 * keeps, and whether a text shows the marks of a bad English seam. with_valid_utf8 repairs the
 * input before token_of cuts it into tokens, and the detectors look for patterns in the resulting
 * list. The sentence tail detector reads the raw text instead, because tokens have lost their
 * punctuation. text_after_overlap_cutoff stands apart and works on timed segments to remove words
 * already covered by the previous piece.
 */
#include "text/parakeet_text/recovery/text_quality.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

#include "common/unicode.h"
#include "text/parakeet_text/text_vocabulary.h"

namespace brindlow::text::parakeet_text::recovery {
namespace {

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

constexpr auto LIGHT_FUNCTION_WORDS = std::to_array<std::string_view>({
    "a",  "an", "as",  "at",  "be",  "by",  "in",   "is",   "it",   "of",   "on",  "or",
    "to", "and", "are", "for", "the", "was", "from", "that", "this", "were", "with"});
constexpr auto LINKING_GERUNDS = std::to_array<std::string_view>({"going",   "feeling", "getting", "looking",
                                                                  "turning", "becoming", "sounding"});
constexpr auto MODALS = std::to_array<std::string_view>({"can",   "may",   "must",  "will",  "could",
                                                         "might", "shall", "would", "should"});
constexpr auto DETERMINERS = std::to_array<std::string_view>({
    "a", "an", "my", "the", "his", "her", "its", "our", "this", "that", "your", "these", "those", "their"});
constexpr auto ORPHAN_FOLLOWERS = std::to_array<std::string_view>({
    "so", "and", "but", "that", "then", "when", "with", "there", "where", "while", "because", "without"});
// Real two-letter words are no stutter; "at" is deliberately absent.
constexpr auto COMMON_TWO_LETTER_WORDS = std::to_array<std::string_view>({
    "am", "an", "as", "be", "by", "do", "go", "he", "if", "in", "is", "it",
    "me", "my", "no", "of", "on", "or", "so", "to", "up", "us", "we"});
constexpr auto GERUND_EXCEPTIONS = std::to_array<std::string_view>({"during", "morning", "evening"});
constexpr auto PLURAL_EXCEPTIONS = std::to_array<std::string_view>({
    "sales", "thanks", "process", "business", "progress"});
constexpr auto SENTENCE_TAIL_MARKERS = std::to_array<std::string_view>({" with.", " to.",   " from.", " for.", " by.",
                                                                        " about.", " into.", " on.",   " at."});

// Drops punctuation without splitting at it, so "Don't" becomes "dont" and a lone dash becomes an
// empty token, which callers skip. The piece must be valid UTF-8, since bytes from 0x80 up are
// decoded as whole characters.
std::string token_of(std::string_view piece) {
  std::string out;
  std::size_t pos = 0;
  while (pos < piece.size()) {
    const auto byte = static_cast<unsigned char>(piece[pos]);
    if (byte < 0x80) {
      ++pos;
      if (byte >= 'A' && byte <= 'Z') {
        out += static_cast<char>(byte + ('a' - 'A'));
      } else if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) {
        out += static_cast<char>(byte);
      }
      continue;
    }
    const std::size_t begin = pos;
    const char32_t c = unicode::next_scalar(piece, pos);
    // Each character maps on its own (no final-sigma context).
    if (unicode::is_alphanumeric(c)) out += unicode::to_lower_full(piece.substr(begin, pos - begin));
  }
  return out;
}

// Runs `body` over valid UTF-8 in NFC, repairing the input only when it needs
// it: a word must give the same token whether its accents came precomposed
// or as combining marks.
template <class F>
auto with_valid_utf8(std::string_view text, F&& body) {
  // The body must return owned data or numbers: repaired is destroyed when this function returns,
  // and a view into it would dangle.
  if (unicode::is_valid_utf8(text) && unicode::is_nfc(text)) return body(text);
  const std::string repaired = unicode::to_valid_nfc(text);
  return body(std::string_view(repaired));
}

// True for an empty token as well, so callers check the length first.
bool is_ascii_letters(std::string_view token) {
  return std::all_of(token.begin(), token.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// Tokens with every trailing filler word removed, wherever it stands.
std::vector<std::string> tokens_without_fillers(std::string_view text) {
  std::vector<std::string> tokens = normalized_word_tokens(text);
  std::erase_if(tokens, [](const std::string& t) { return is_trailing_filler_word(t); });
  return tokens;
}

}  // namespace

bool is_english_light_function_word(std::string_view token) { return contains(LIGHT_FUNCTION_WORDS, token); }
// The detectors read English text; its fillers and letter words are the
// finalisation's own.
bool is_trailing_filler_word(std::string_view token) {
  return parakeet_text::is_hesitation(token, parakeet_text::TextLanguage::English);
}
bool is_english_linking_gerund(std::string_view token) { return contains(LINKING_GERUNDS, token); }
bool is_spelled_letter_context(std::string_view token) {
  return parakeet_text::is_letter_context(token, parakeet_text::TextLanguage::English);
}

std::vector<std::string> normalized_word_tokens(std::string_view input) {
  return with_valid_utf8(input, [](std::string_view text) {
    std::vector<std::string> tokens;
    for (const std::string_view piece : unicode::split_white_space(text)) {
      std::string token = token_of(piece);
      if (!token.empty()) tokens.push_back(std::move(token));
    }
    return tokens;
  });
}

std::size_t word_count(std::string_view input) {
  // Counts pieces between white space, punctuation included: "well - yes" has three words here but
  // two normalised tokens. Counts from the two functions are not interchangeable.
  return with_valid_utf8(input, [](std::string_view text) { return unicode::split_white_space(text).size(); });
}

std::vector<WordPair> normalized_word_pairs(std::string_view input) {
  return with_valid_utf8(input, [](std::string_view text) {
    std::vector<WordPair> pairs;
    const std::vector<std::string_view> pieces = unicode::split_white_space(text);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      std::string token = token_of(pieces[i]);
      // The index counts every white-space piece, skipped ones too: "well - yes" gives the indices
      // 0 and 2, so it still points into the original split.
      if (!token.empty()) pairs.push_back({std::string(pieces[i]), std::move(token), i});
    }
    return pairs;
  });
}

// The share of the reference's tokens found in the candidate in the same order, by longest common
// subsequence. "we ship on friday" against "we ship it friday" shares three of four tokens and
// gives 0.75. Extra words in the candidate do not lower the result, so swapping the arguments
// changes it.
float normalized_lcs_coverage(std::string_view reference, std::string_view candidate) {
  const std::vector<std::string> ref = normalized_word_tokens(reference);
  const std::vector<std::string> cand = normalized_word_tokens(candidate);
  // Also keeps the division at the end away from an empty reference.
  if (ref.empty() || cand.empty()) return 0.0f;

  // Token texts become small integers first, so the quadratic loop compares
  // numbers instead of strings.
  std::unordered_map<std::string_view, std::uint32_t> ids;
  ids.reserve(ref.size() + cand.size());
  const auto id_of = [&](const std::string& token) {
    // The map's size is read before the insertion, so new tokens get 0, 1, 2 and so on, and a
    // known token keeps its number. The keys are views into ref and cand, which must stay
    // unchanged while the map is in use.
    return ids.try_emplace(token, static_cast<std::uint32_t>(ids.size())).first->second;
  };
  std::vector<std::uint32_t> ref_ids;
  ref_ids.reserve(ref.size());
  for (const std::string& t : ref) ref_ids.push_back(id_of(t));
  std::vector<std::uint32_t> cand_ids;
  cand_ids.reserve(cand.size());
  for (const std::string& t : cand) cand_ids.push_back(id_of(t));

  // Two rows are enough, because a row depends only on the one before it. The extra column at
  // index 0 stands for an empty candidate and stays 0.
  std::vector<std::uint32_t> previous(cand_ids.size() + 1, 0);
  std::vector<std::uint32_t> current(cand_ids.size() + 1, 0);
  for (const std::uint32_t r : ref_ids) {
    current[0] = 0;
    for (std::size_t j = 0; j < cand_ids.size(); ++j) {
      // A match extends the diagonal; otherwise the better of dropping the reference token or the
      // candidate token is carried on.
      current[j + 1] = r == cand_ids[j] ? previous[j] + 1 : std::max(previous[j + 1], current[j]);
    }
    // After the swap previous holds the finished row, which is why the result is read from there.
    // The old values left in current are overwritten in the next round.
    std::swap(previous, current);
  }
  return static_cast<float>(previous.back()) / static_cast<float>(ref_ids.size());
}

// Walks back over light function words to the last word with content, then accepts it at any place
// in the candidate. For "send it to the office for" that word is "office".
bool preserves_last_content_token(std::string_view reference, std::string_view candidate) {
  const std::vector<std::string> ref = normalized_word_tokens(reference);
  const auto last = std::find_if(ref.rbegin(), ref.rend(),
                                 [](const std::string& t) { return !is_english_light_function_word(t); });
  // A reference that is empty or made only of light words has nothing to lose.
  if (last == ref.rend()) return true;
  const std::vector<std::string> cand = normalized_word_tokens(candidate);
  return std::find(cand.begin(), cand.end(), *last) != cand.end();
}

// Looks for two to five tokens followed at once by the same tokens, as in "i think i think so". A
// single doubled word is not enough, but four equal words in a row match as a repeated pair.
bool has_adjacent_repeated_phrase(std::string_view text) {
  const std::vector<std::string> tokens = normalized_word_tokens(text);
  const std::size_t n = tokens.size();
  if (n <= 3) return false;
  // A phrase can fill at most half the tokens: with 7 tokens the limit is 3, and from 10 on it
  // stays at 5.
  const std::size_t max_len = n < 10 ? n / 2 : 5;
  for (std::size_t k = 2; k <= max_len; ++k) {
    for (std::size_t s = 0; s + 2 * k <= n; ++s) {
      if (std::equal(tokens.begin() + s, tokens.begin() + s + k, tokens.begin() + s + k)) return true;
    }
  }
  return false;
}

bool has_stranded_english_modal_determiner(std::string_view text) {
  const std::vector<std::string> t = normalized_word_tokens(text);
  // Starting at 1 leaves out a modal that opens the text, as in the question "Could the team
  // come".
  for (std::size_t i = 1; i + 1 < t.size(); ++i) {
    if (contains(MODALS, t[i]) && contains(DETERMINERS, t[i + 1])) return true;
  }
  return false;
}

bool has_orphan_english_word_fragment(std::string_view text) {
  const std::vector<std::string> t = normalized_word_tokens(text);
  for (std::size_t i = 1; i + 1 < t.size(); ++i) {
    const std::string& letter = t[i];
    // "a" and "i" are real words. The loop bounds also leave out a letter at either end of the
    // text, since both neighbours are needed.
    if (letter.size() != 1 || !is_ascii_letters(letter) || letter == "a" || letter == "i") continue;
    // After a word that announces spelling, a single letter is meant as a letter and does not
    // count.
    if (!is_spelled_letter_context(t[i - 1]) && contains(ORPHAN_FOLLOWERS, t[i + 1])) return true;
  }
  return false;
}

// Finds one or two stray letters before an -ing word, such as "ru" in "they were ru running late".
// The fragment need not match the start of the word that follows.
bool has_english_stutter_fragment_before_gerund(std::string_view text) {
  const std::vector<std::string> t = normalized_word_tokens(text);
  for (std::size_t i = 1; i + 1 < t.size(); ++i) {
    const std::string& fragment = t[i];
    if (fragment.empty() || fragment.size() > 2 || !is_ascii_letters(fragment)) continue;
    if (fragment == "a" || fragment == "i" || contains(COMMON_TWO_LETTER_WORDS, fragment)) continue;
    if (is_spelled_letter_context(t[i - 1])) continue;
    const std::string& next = t[i + 1];
    // Six letters or more keeps short words such as "thing", "bring" and "going" from counting as
    // gerunds.
    if (next.size() >= 6 && next.ends_with("ing") && !contains(GERUND_EXCEPTIONS, next)) return true;
  }
  return false;
}

// Finds a preposition closed by a full stop anywhere in the text, not just at its end. The leading
// space in each marker demands a whole word, so "therewith." does not match " with.", and neither
// does a marker word that opens the text.
bool has_stranded_english_sentence_tail(std::string_view text) {
  const std::string lowered = unicode::ascii_lower(text);
  for (const std::string_view marker : SENTENCE_TAIL_MARKERS) {
    if (lowered.find(marker) != std::string::npos) return true;
  }
  return false;
}

bool has_terminal_english_linking_plural_artifact(std::string_view text) {
  const std::vector<std::string> t = tokens_without_fillers(text);
  if (t.size() < 2) return false;
  const std::string& last = t.back();
  // The length limit lets short words such as "this" pass: "getting walls" matches, "getting this"
  // does not. The length is in bytes, so an accented letter counts more than once.
  return is_english_linking_gerund(t[t.size() - 2]) && last.size() >= 5 && last.ends_with('s') &&
         !contains(PLURAL_EXCEPTIONS, last);
}

// Only the last two tokens left after the fillers count, so "going straight" matches and "going
// straight ahead" does not.
bool has_terminal_english_linking_confusion_artifact(std::string_view text) {
  const std::vector<std::string> t = tokens_without_fillers(text);
  if (t.size() < 2) return false;
  return is_english_linking_gerund(t[t.size() - 2]) && t.back() == "straight";
}

// Rebuilds the text from the segments that start at or after the cutoff. With a cutoff of 1.0 s, a
// segment starting at 0.95 s is dropped even if it ends later. Where the cut cannot be made or
// would lose too much, the full text comes back, overlap included.
std::string text_after_overlap_cutoff(TranscriptionOutput output, std::string_view language, float cutoff_secs) {
  if (cutoff_secs <= 0.0f || !output.segments) return std::move(output.text);

  std::string built;
  for (const TranscriptSegment& segment : *output.segments) {
    if (segment.start_secs < cutoff_secs) continue;
    // A segment that is a single punctuation mark joins the word before it without a space, so
    // "oui" and "." give "oui." and not "oui .".
    const bool glued_mark = segment.text.size() == 1 && std::string_view("!),.:;?").find(segment.text[0]) != std::string_view::npos;
    if (!glued_mark && !built.empty()) built += ' ';
    built += segment.text;
  }
  const std::string valid_built = unicode::to_valid_utf8(built);
  const std::string_view kept = unicode::trim_white_space(valid_built);
  // An empty result would lose the whole piece, so repeated words are preferred to none. This also
  // guarantees a first character for the French check below.
  if (kept.empty()) return std::move(output.text);

  const bool french = language.size() >= 2 && language.starts_with("fr");
  if (french && !unicode::trim_white_space(unicode::to_valid_utf8(output.text)).empty()) {
    std::size_t pos = 0;
    const char32_t first = unicode::next_scalar(kept, pos);
    // The second test covers accented letters such as "é", which lie outside a to z. A digit or a
    // punctuation mark is not a lowercase start, so the cut text is then kept.
    const bool lower_start = (first >= U'a' && first <= U'z') || unicode::is_lowercase(first);
    // A cut that starts in mid-sentence loses the words that open it.
    if (lower_start && word_count(valid_built) < word_count(output.text)) return std::move(output.text);
  }
  // Returned as joined, without repair or trimming; the French fallback does both when it merges
  // the pieces.
  return built;
}

}  // namespace brindlow::text::parakeet_text::recovery
