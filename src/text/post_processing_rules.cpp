#include "text/post_processing_rules.h"

#include <opencc/opencc.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "common/log.h"
#include "common/edit_distance.h"
#include "common/unicode.h"
#include "text/filler.h"
#include "text/punctuation.h"
#include "text/snippet_match.h"
#include "text/parakeet_text/french.h"
#include "text/parakeet_text/numbers.h"
#include "text/parakeet_text/text_vocabulary.h"

namespace brindlow::text::post_processing {

namespace {

const logging::Logger LOG("brindlow_app_lib::processing::post_processing");

// The words that announce a correction, as lower-case word sequences. They
// mark one only where a comma or a dash sets them off from a clause and a
// replacement of the same kind follows ("Monday, wait, Tuesday"); elsewhere
// they are what was said ("I'll wait for you", "I mean it").
constexpr auto SELF_CORRECTION_MARKERS = std::to_array<std::array<std::string_view, 3>>({
    {"no", "wait", ""},
    {"wait", "", ""},
    {"i", "mean", ""},
    {"je", "veux", "dire"},
    {"veux", "dire", ""},
    {"enfin", "", ""},
});
// A replacement longer than this is a new sentence, not a correction.
constexpr std::size_t MAX_REPLACEMENT_WORDS = 6;
// How far back the corrected words may start.
constexpr std::size_t MAX_CORRECTED_WORDS = 3;
constexpr auto LEADING_DISCOURSE_WORDS = std::to_array<std::string_view>({
    "actually ", "basically ", "voil\xC3\xA0 ", "voila ", "genre ", "ouais "});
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
    if (!unicode::is_white_space(unicode::next_scalar(text, next))) break;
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
    if (unicode::is_white_space(unicode::next_scalar(text, next))) return {pos, next};
    pos = next;
  }
  return {std::string_view::npos, std::string_view::npos};
}

using text::parakeet_text::TextLanguage;

// A stuttered opening word ("The the meeting"): one copy goes. Only a word
// that cannot stand twice is stuttered; any other repeat is what was said,
// however long ("Knock knock", "Ha ha ha", "No no no"). Nothing changes when
// the text is only the repeat.
std::string drop_repeated_opening_word(std::string_view t, TextLanguage language) {
  const std::string_view s = trim_leading_white_space(t);
  const auto [end1, after1] = find_white_space(s, 0);
  if (end1 == std::string_view::npos) return std::string(t);
  const auto [end2, after2] = find_white_space(s, after1);
  if (end2 == std::string_view::npos) return std::string(t);
  const std::string_view w1 = s.substr(0, end1);
  const std::string_view w2 = s.substr(after1, end2 - after1);
  if (!ascii_iequal(w1, w2)) return std::string(t);
  const auto [end3, after3] = find_white_space(s, after2);
  const std::string_view w3 = s.substr(after2, end3 == std::string_view::npos ? s.size() - after2 : end3 - after2);
  bool stutter = text::parakeet_text::cannot_repeat(unicode::to_lower_full(w1), language);
  // Number words are digits read out ("Neuf neuf neuf un", "Un un deux"): a
  // pair of them is a stutter only before a word that is no number ("Un un
  // problème").
  if (stutter && text::parakeet_text::is_spoken_number(unicode::to_lower_full(unicode::word_core(w1)))) {
    const auto next = unicode::word_core(w3);
    stutter = !text::parakeet_text::is_spoken_number(unicode::to_lower_full(next)) &&
              !text::parakeet_text::is_numeral(next);
  }
  if (!stutter) return std::string(t);
  return std::string(trim_leading_white_space(s.substr(after1)));
}

bool is_dash(std::string_view word) { return word == "-" || word == "\u2013" || word == "\u2014"; }

bool has_sentence_mark(std::string_view punctuation) {
  return punctuation.find_first_of(".!?") != std::string_view::npos ||
         punctuation.find("\u2026") != std::string_view::npos;
}

struct WordAt {
  std::string_view word;  // as written, punctuation included
  std::string_view core;
  std::string_view trail;
  std::size_t start = 0;  // byte offset in the text
};

std::vector<WordAt> words_at(std::string_view text) {
  std::vector<WordAt> out;
  for (const std::string_view word : unicode::split_white_space(text)) {
    const auto core = unicode::word_core(word);
    const auto lead = static_cast<std::size_t>(core.data() - word.data());
    out.push_back({word, core, lead == 0 ? word.substr(core.size()) : std::string_view{},
                   static_cast<std::size_t>(word.data() - text.data())});
    if (lead != 0) out.back().core = {};  // an opening quote or bracket: no marker word
  }
  return out;
}

bool is_number_word(std::string_view core) {
  if (core.empty()) return false;
  if (std::all_of(core.begin(), core.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
  return text::parakeet_text::number_word_value(unicode::ascii_lower(core), false).has_value();
}

bool is_name(std::string_view core) {
  if (core.empty() || core == "I") return false;
  std::size_t pos = 0;
  return unicode::is_uppercase(unicode::next_scalar(core, pos));
}

// The kinds of word a speaker corrects one into another: numbers, names,
// days and months.
enum class Kind { None, Number, Name, Calendar };

Kind kind_of(std::string_view core, TextLanguage language) {
  if (is_number_word(core)) return Kind::Number;
  if (is_name(core)) return Kind::Name;
  if (text::parakeet_text::is_calendar_word(unicode::to_lower_full(core), language)) return Kind::Calendar;
  return Kind::None;
}

// The number of words of the marker that starts at words[i]; 0 when none
// does. A comma may follow each of its words ("no, wait,").
std::size_t marker_length(const std::vector<WordAt>& words, std::size_t i) {
  for (const auto& marker : SELF_CORRECTION_MARKERS) {
    std::size_t n = 0;
    while (n < marker.size() && !marker[n].empty()) {
      const std::size_t k = i + n;
      if (k >= words.size() || !ascii_iequal(words[k].core, marker[n])) break;
      const bool last = n + 1 == marker.size() || marker[n + 1].empty();
      // Only a comma may stand between a marker's words or after its last.
      if (!words[k].trail.empty() && words[k].trail != ",") break;
      if (!last && !words[k].trail.empty() && !(marker[n] == "no")) break;
      ++n;
      if (last) return n;
    }
  }
  return 0;
}

// One self-correction mended: the corrected words and the marker give way to
// the replacement ("Let's go to Paris, no wait, London." gives "Let's go to
// London."). The text as it was when no marker marks one.
std::string mend_self_correction(const std::string& t1, TextLanguage language) {
  const std::vector<WordAt> words = words_at(t1);
  std::size_t sentence_start = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0 && has_sentence_mark(words[i - 1].trail)) sentence_start = i;
    const std::size_t length = marker_length(words, i);
    if (length == 0) continue;
    // Set off from a clause before it: "Monday, wait" or "Monday — wait".
    std::size_t clause_end = i;  // one past the clause's last word
    if (i > sentence_start && is_dash(words[i - 1].word)) --clause_end;
    else if (!(i > sentence_start && words[i - 1].trail == ",")) continue;
    if (clause_end <= sentence_start) continue;
    // The replacement: the words after the marker up to the sentence's end.
    std::size_t first = i + length;
    if (first < words.size() && is_dash(words[first].word)) ++first;
    std::size_t last = first;
    while (last < words.size() && !has_sentence_mark(words[last].trail)) ++last;
    const std::size_t replacement_words = (last < words.size() ? last + 1 : last) - std::min(first, last);
    if (first >= words.size() || replacement_words == 0 || replacement_words > MAX_REPLACEMENT_WORDS) continue;
    const WordAt& head = words[first];
    if (head.core.empty()) continue;
    // The corrected words start at the last of the clause's final words that
    // is the replacement's first word, or of its kind.
    const std::size_t earliest = clause_end - std::min(clause_end - sentence_start, MAX_CORRECTED_WORDS);
    const std::string head_lower = unicode::to_lower_full(head.core);
    const Kind head_kind = kind_of(head.core, language);
    std::size_t from = std::string::npos;
    for (std::size_t k = clause_end; k-- > earliest;) {
      if (unicode::to_lower_full(words[k].core) == head_lower) {
        from = k;
        break;
      }
    }
    if (from == std::string::npos && head_kind != Kind::None) {
      for (std::size_t k = clause_end; k-- > earliest;) {
        // A capital that opens the sentence says nothing of a name.
        if (head_kind == Kind::Name && k == sentence_start) continue;
        if (kind_of(words[k].core, language) == head_kind) {
          from = k;
          break;
        }
      }
    }
    if (from == std::string::npos) continue;
    // What follows the marker stands in for the corrected words: about as
    // long, and not the same words again. Longer, it goes on with a clause
    // of its own ("She's kind, I mean she's a bit shy", "Call Tom, I mean
    // Tom will know"), and a cut would leave a sentence nobody said.
    const std::size_t corrected = clause_end - from;
    if (replacement_words > corrected + 1) continue;
    bool restated = true;
    for (std::size_t k = 0; k < corrected && restated; ++k)
      restated = first + k < words.size() &&
                 unicode::to_lower_full(words[first + k].core) == unicode::to_lower_full(words[from + k].core);
    if (restated) continue;
    std::string out = t1.substr(0, words[from].start);
    std::string replacement = t1.substr(head.start);
    if (from == sentence_start) replacement = punctuation::capitalize_first(replacement);
    out += replacement;
    return filler::normalize_whitespace(out);
  }
  return t1;
}

std::string drop_leading_discourse_word(const std::string& t3) {
  for (std::string_view word : LEADING_DISCOURSE_WORDS) {
    const std::size_t n_chars = unicode::scalar_count(word);
    std::size_t end = 0;
    std::size_t taken = 0;
    while (taken < n_chars && end < t3.size()) {
      unicode::next_scalar(t3, end);
      ++taken;
    }
    if (taken < n_chars) continue;
    if (unicode::to_lower_full(std::string_view(t3).substr(0, end)) == word) {
      // "Voilà ce que je pense", "Voilà le train": the word is the sentence's
      // own; it goes only with the targeted French rewrites on.
      if (word.starts_with("voil") && !text::parakeet_text::targeted_french_rewrites_enabled()) continue;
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

bool trigger_matches(std::string_view trigger, const std::string& normalized_text,
                     const std::vector<std::string_view>& text_words) {
  const std::string ng = normalize_snippet_match(trigger);
  if (ng == normalized_text) return true;
  const std::vector<std::string_view> trigger_words = unicode::split_white_space(ng);
  if (trigger_words.empty() || trigger_words.size() != text_words.size()) return false;
  std::size_t differing = 0;
  std::size_t distance_sum = 0;
  for (std::size_t i = 0; i < trigger_words.size(); ++i) {
    const std::string_view a = trigger_words[i];
    const std::string_view b = text_words[i];
    if (a == b) continue;
    const std::size_t len_a = unicode::scalar_count(a);
    const std::size_t len_b = unicode::scalar_count(b);
    const std::size_t tolerance = std::max(word_tolerance(len_a), word_tolerance(len_b));
    if (tolerance == 0) return false;
    const std::size_t d = unicode::levenshtein(a, b);
    if (d > tolerance) return false;
    const double similarity = 1.0 - static_cast<double>(d) / static_cast<double>(std::max(len_a, len_b));
    if (similarity < 0.72) return false;
    ++differing;
    distance_sum += d;
  }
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
  std::string out(converted);
  opencc_convert_utf8_free(converted);
  LOG.debug("OpenCC translation completed. Input length: {}, Output length: {}", text.size(), out.size());
  return out;
}

std::string remove_fillers(std::string_view text) { return remove_fillers(text, "en"); }

std::string remove_fillers(std::string_view text, std::string_view language_setting) {
  if (unicode::trim_white_space(text).empty()) return std::string(text);
  const TextLanguage language = text::parakeet_text::text_language_of_setting(language_setting);
  std::string t = unicode::to_valid_utf8(text);
  std::size_t first_end = 0;
  const bool starts_upper = unicode::is_uppercase(unicode::next_scalar(t, first_end));
  std::string t4;
  for (int pass = 0; pass < MAX_FILLER_PASSES; ++pass) {
    const std::string t1 = filler::normalize_whitespace(drop_repeated_opening_word(t, language));
    const std::string t2 = filler::normalize_whitespace(mend_self_correction(t1, language));
    const std::string t3 = filler::remove_pure_fillers(t2, language);
    t4 = drop_leading_discourse_word(t3);
    if (t4 == t) break;
    t = t4;
  }
  if (starts_upper && !t4.empty()) return punctuation::capitalize_first(t4);
  return t4;
}

std::string repair_punctuation(std::string_view text, const std::optional<context::AppTranscriptionContext>& context,
                               std::span<const float> samples, std::string_view language) {
  const context::AppContextCategory category = context ? context->category : context::AppContextCategory::Unknown;
  return punctuation::fix_punctuation_with_audio(text, category,
                                                 punctuation::punctuation_audio_cue(text, category, samples), language);
}

dictionary::VocabularyScope vocabulary_scope(const std::optional<context::AppTranscriptionContext>& context) {
  return context && context->category == context::AppContextCategory::Code ? dictionary::VocabularyScope::Code
                                                                           : dictionary::VocabularyScope::Prose;
}

std::string apply_dictionary(std::string_view text, const dictionary::CompiledDictionarySource* user_dictionary,
                             dictionary::VocabularyScope scope) {
  std::shared_ptr<const dictionary::CompiledDictionary> entries;
  if (user_dictionary) entries = user_dictionary->compiled_entries();
  if (text.empty()) return std::string(text);
  // In NFC, as the terms are (build_pattern), so the encoding of an accent never decides a match.
  std::string r = dictionary::apply_developer_vocabulary(unicode::to_valid_nfc(text), scope);
  if (entries) r = dictionary::apply_compiled_dictionary(r, *entries);
  return r;
}

std::optional<std::string> match_voice_snippet(std::string_view text, const settings::AppSettings& settings) {
  const std::string nt = normalize_snippet_match(text);
  if (nt.empty()) return std::nullopt;
  const std::vector<std::string_view> words = unicode::split_white_space(nt);
  for (const auto& snippet : settings.voice_snippets) {
    if (trigger_matches(snippet.trigger, nt, words)) return snippet.expansion;
  }
  return std::nullopt;
}

}  // namespace brindlow::text::post_processing
