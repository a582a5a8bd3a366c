/*
 * Text rules for a dictated transcript: converting between Chinese scripts, removing fillers,
 * repairing punctuation, applying vocabulary and matching voice snippets. They keep no state
 * between calls; settings, audio and the user's dictionary come in as arguments. Filler removal
 * repeats a chain of small steps until the text stops changing. Snippet matching normalizes both
 * sides and then tolerates small spelling differences, word by word. When the Chinese converter
 * cannot be used, the text comes back as it came in.
 */
#include "processing/post_processing_rules.h"

#include <opencc/opencc.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "common/logging/log.h"
#include "common/text/edit_distance.h"
#include "common/text/unicode.h"
#include "processing/filler.h"
#include "processing/punctuation.h"
#include "processing/snippet_match.h"

namespace brindlow::processing::post_processing {

namespace {

const logging::Logger LOG("brindlow_app_lib::processing::post_processing");

// The trailing space makes a marker end at a word boundary, so "enfin," is no match. List order,
// not position in the text, decides which marker is tried first.
constexpr std::array<std::string_view, 6> SELF_CORRECTION_MARKERS = {
    "je veux dire ", "veux dire ", "I mean ", "i mean ", "wait ", "enfin "};
constexpr std::array<std::string_view, 6> LEADING_DISCOURSE_WORDS = {
    "actually ", "basically ", "voil\xC3\xA0 ", "voila ", "genre ", "ouais "};
constexpr int MAX_FILLER_PASSES = 5;

struct OpenccCloser {
  void operator()(void* handle) const {
    if (handle) opencc_close(static_cast<opencc_t>(handle));
  }
};

char ascii_fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_fold(a[i]) != ascii_fold(b[i])) return false;
  return true;
}

std::string_view trim_leading_white_space(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    if (!text::is_white_space(text::next_scalar(text, next))) break;
    pos = next;
  }
  return text.substr(pos);
}

// Offset of the first white-space character at or after `from`, and the
// offset just past it; npos when there is none.
std::pair<std::size_t, std::size_t> find_white_space(std::string_view text, std::size_t from) {
  std::size_t pos = from;
  while (pos < text.size()) {
    std::size_t next = pos;
    if (text::is_white_space(text::next_scalar(text, next))) return {pos, next};
    pos = next;
  }
  return {std::string_view::npos, std::string_view::npos};
}

std::string drop_repeated_opening_word(std::string_view t) {
  const std::string_view s = trim_leading_white_space(t);
  const auto [end1, after1] = find_white_space(s, 0);
  if (end1 == std::string_view::npos) return std::string(t);
  const auto [end2, after2] = find_white_space(s, after1);
  if (end2 == std::string_view::npos) return std::string(t);
  const std::string_view w1 = s.substr(0, end1);
  const std::string_view w2 = s.substr(after1, end2 - after1);
  if (!ascii_iequal(w1, w2)) return std::string(t);
  return std::string(trim_leading_white_space(s.substr(after2)));
}

bool is_word_character(char32_t c) { return c == U'_' || text::is_alphanumeric(c); }

// The first occurrence of `marker` (ASCII, compared without ASCII case) that
// starts a word: at the start, or after a character that is not a letter, a
// digit or "_". "we await your answer" holds no "wait ".
std::size_t find_marker(std::string_view text, std::string_view marker) {
  // A marker begins with an ASCII letter, which never occurs inside a multi-byte UTF-8 character,
  // so a match starts on a character boundary and previous_scalar can step back from it.
  if (marker.empty() || text.size() < marker.size()) return std::string_view::npos;
  for (std::size_t i = 0; i + marker.size() <= text.size(); ++i) {
    if (!ascii_iequal(text.substr(i, marker.size()), marker)) continue;
    if (i == 0) return i;
    std::size_t before = i;
    if (!is_word_character(text::previous_scalar(text, before))) return i;
  }
  return std::string_view::npos;
}

std::string cut_self_correction(const std::string& t1) {
  for (std::string_view marker : SELF_CORRECTION_MARKERS) {
    const std::size_t at = find_marker(t1, marker);
    if (at == std::string_view::npos) continue;
    const std::string_view rest = trim_leading_white_space(std::string_view(t1).substr(at + marker.size()));
    if (!rest.empty()) return filler::normalize_whitespace(rest);
  }
  return filler::normalize_whitespace(t1);
}

// Lower-casing can change the byte length, so the prefix is cut from the original by character
// count and only then compared: "Voilà " is 6 characters but 7 bytes. At most one word goes per
// call; a second one falls on the next pass of remove_fillers.
std::string drop_leading_discourse_word(const std::string& t3) {
  for (std::string_view word : LEADING_DISCOURSE_WORDS) {
    const std::size_t n_chars = text::scalar_count(word);
    std::size_t end = 0;
    std::size_t taken = 0;
    while (taken < n_chars && end < t3.size()) {
      text::next_scalar(t3, end);
      ++taken;
    }
    if (taken < n_chars) continue;
    if (text::to_lower_full(std::string_view(t3).substr(0, end)) == word) {
      return filler::normalize_whitespace(std::string_view(t3).substr(end));
    }
  }
  return filler::normalize_whitespace(t3);
}

std::size_t word_tolerance(std::size_t n_chars) {
  if (n_chars < 5) return 0;
  if (n_chars <= 8) return 1;
  if (n_chars <= 14) return 2;
  return 3;
}

// `normalized_text` must be the output of normalize_snippet_match and `text_words` its split; the
// trigger gets the same treatment here. Words are compared by position, so an added or missing
// word rules out a match.
bool trigger_matches(std::string_view trigger, const std::string& normalized_text,
                     const std::vector<std::string_view>& text_words) {
  const std::string ng = normalize_snippet_match(trigger);
  if (ng == normalized_text) return true;
  const std::vector<std::string_view> trigger_words = text::split_white_space(ng);
  if (trigger_words.empty() || trigger_words.size() != text_words.size()) return false;
  std::size_t differing = 0;
  std::size_t distance_sum = 0;
  for (std::size_t i = 0; i < trigger_words.size(); ++i) {
    const std::string_view a = trigger_words[i];
    const std::string_view b = text_words[i];
    if (a == b) continue;
    const std::size_t len_a = text::scalar_count(a);
    const std::size_t len_b = text::scalar_count(b);
    // The longer word sets the tolerance: "mail" (4) against "email" (5) gets max(0, 1) = 1, and
    // its distance of 1 passes.
    const std::size_t tolerance = std::max(word_tolerance(len_a), word_tolerance(len_b));
    if (tolerance == 0) return false;
    const std::size_t d = text::levenshtein(a, b);
    if (d > tolerance) return false;
    const double similarity = 1.0 - static_cast<double>(d) / static_cast<double>(std::max(len_a, len_b));
    if (similarity < 0.72) return false;
    ++differing;
    distance_sum += d;
  }
  // Limits for the whole phrase, so small slips cannot add up: in up to three words one may
  // differ, by 2 edits at most; in four or more, two may differ with 3 edits between them.
  if (trigger_words.size() < 4) return differing <= 1 && distance_sum <= 2;
  return differing <= 2 && distance_sum <= 3;
}

}  // namespace

std::string convert_chinese_variant(std::string_view text, const settings::AppSettings& settings) {
  const std::string& language = settings.selected_language;
  if (language != "zh-Hans" && language != "zh-Hant") {
    LOG.debug("selected_language is not Simplified or Traditional Chinese; skipping translation");
    return std::string(text);
  }
  LOG.debug("Starting Chinese translation using OpenCC for language: {}", language);
  const char* config = language == "zh-Hans" ? "tw2sp.json" : "s2twp.json";
  opencc_t opened = opencc_open(config);
  // OpenCC signals a failed open with the value -1, not null, so a null test would let a bad
  // handle through.
  if (opened == reinterpret_cast<opencc_t>(-1)) {
    const char* why = opencc_error();
    LOG.error("Failed to initialize OpenCC converter: {}. Falling back to original transcription.",
              why ? why : "unknown error");
    return std::string(text);
  }
  std::unique_ptr<void, OpenccCloser> converter(opened);
  char* converted = opencc_convert_utf8(static_cast<opencc_t>(converter.get()), text.data(), text.size());
  if (!converted) {
    const char* why = opencc_error();
    LOG.error("Failed to initialize OpenCC converter: {}. Falling back to original transcription.",
              why ? why : "unknown error");
    return std::string(text);
  }
  // Copied before the buffer goes back: OpenCC made the allocation, and opencc_convert_utf8_free
  // is the call that releases it.
  std::string out(converted);
  opencc_convert_utf8_free(converted);
  LOG.debug("OpenCC translation completed. Input length: {}, Output length: {}", text.size(), out.size());
  return out;
}

std::string remove_fillers(std::string_view text) {
  if (text::trim_white_space(text).empty()) return std::string(text);
  std::string t = text::to_valid_utf8(text);
  std::size_t first_end = 0;
  // Noted before anything is removed, because the capital may go with a dropped word: "Genre on y
  // va" becomes "on y va" and gets its capital back at the end.
  const bool starts_upper = text::is_uppercase(text::next_scalar(t, first_end));
  std::string t4;
  // One removal can expose the next. "genre ouais on y va" loses "genre" in the first pass and
  // "ouais" in the second; the third changes nothing and ends the loop. The pass limit bounds the
  // work on text that keeps changing.
  for (int pass = 0; pass < MAX_FILLER_PASSES; ++pass) {
    const std::string t1 = filler::normalize_whitespace(drop_repeated_opening_word(t));
    const std::string t2 = cut_self_correction(t1);
    const std::string t3 = filler::remove_pure_fillers(t2);
    t4 = drop_leading_discourse_word(t3);
    if (t4 == t) break;
    t = t4;
  }
  if (starts_upper && !t4.empty()) return punctuation::capitalize_first(t4);
  return t4;
}

std::string repair_punctuation(std::string_view text, const std::optional<runtime::AppTranscriptionContext>& context,
                               std::span<const float> samples) {
  const runtime::AppContextCategory category = context ? context->category : runtime::AppContextCategory::Unknown;
  return punctuation::fix_punctuation_with_audio(text, category,
                                                 punctuation::punctuation_audio_cue(text, category, samples));
}

std::string apply_dictionary(std::string_view text, const dictionary::CompiledDictionarySource* user_dictionary) {
  // Holding the shared pointer keeps this set of entries alive until the call ends, even if the
  // user edits the dictionary meanwhile.
  std::shared_ptr<const dictionary::CompiledDictionary> entries;
  if (user_dictionary) entries = user_dictionary->compiled_entries();
  if (text.empty()) return std::string(text);
  // In NFC, as the terms are (build_pattern), so the encoding of an accent never decides a match.
  std::string r = dictionary::apply_developer_vocabulary(text::to_valid_nfc(text));
  // The user's entries run last, so they see and can replace what the developer vocabulary wrote.
  if (entries) r = dictionary::apply_compiled_dictionary(r, *entries);
  return r;
}

std::optional<std::string> match_voice_snippet(std::string_view text, const settings::AppSettings& settings) {
  const std::string nt = normalize_snippet_match(text);
  if (nt.empty()) return std::nullopt;
  const std::vector<std::string_view> words = text::split_white_space(nt);
  // The first matching snippet wins, even when a later trigger would match exactly.
  for (const auto& snippet : settings.voice_snippets) {
    if (trigger_matches(snippet.trigger, nt, words)) return snippet.expansion;
  }
  return std::nullopt;
}

}  // namespace brindlow::processing::post_processing
