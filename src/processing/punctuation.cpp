/*
 * Tidies the spacing of a dictated text and, depending on the kind of app it goes to, adds a final
 * mark, a capital and an email layout. fix_punctuation_with_audio drives the rest: code passes
 * through untouched, chat stops after the spacing, and email alone is laid out in paragraphs. The
 * final mark is withheld when the wording or the audio suggests an unfinished sentence. The audio
 * argument is meant to come from punctuation_audio_cue, which returns no value when the recording
 * should not influence the mark. The word lists are lower case, so words are lower-cased before
 * lookup.
 */
#include "processing/punctuation.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "common/text/unicode.h"

namespace brindlow::processing::punctuation {
namespace {

// A sentence left open by a conjunction, preposition or article was cut off,
// not finished: a full stop there would be wrong.
constexpr std::array<std::string_view, 55> OPEN_ENDING_WORDS = {
    "et",   "ou",  "mais",    "donc", "car",  "que",   "si",    "quand", "comme", "avec", "pour",
    "sur",  "dans", "de",     "du",   "des",  "le",    "la",    "les",   "un",    "une",  "and",
    "or",   "but", "because", "that", "which", "who",  "if",    "when",  "while", "with", "for",
    "to",   "of",  "in",      "on",   "at",   "the",   "a",     "an",    "y",     "o",    "pero",
    "porque", "cuando", "como", "con", "para", "en",   "del",   "el",    "los",   "las",  "una"};

// A trailing hedge ("you know", "etc") means the speaker trailed off.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> HEDGE_PAIRS = {{
    {"y", "todo"},      {"o", "algo"},  {"i", "mean"},     {"et", "tout"},  {"tu", "vois"},
    {"du", "coup"},     {"or", "something"}, {"you", "know"}, {"and", "stuff"}, {"like", "that"},
    {"sort", "of"},     {"kind", "of"}, {"comme", "ca"},   {"comme", "ça"},
}};
constexpr std::array<std::string_view, 11> HEDGE_WORDS = {
    "so", "ok", "etc", "bon", "quoi", "well", "okay", "genre", "style", "anyway", "etcetera"};

// Compared with the start of the lower-cased text. The trailing space keeps "whatever" from
// matching "what ".
constexpr std::array<std::string_view, 46> QUESTION_OPENERS = {
    "pourquoi ", "comment ", "quand ",    "ou ",       "où ",        "combien ",   "quel ",
    "quelle ",   "quels ",   "quelles ",  "est ce que ", "est-ce que ", "c'est quoi ", "tu peux ",
    "peux tu ",  "peux-tu ", "why ",      "how ",      "when ",      "where ",     "what ",
    "who ",      "which ",   "can you ",  "could you ", "would you ", "do you ",   "did you ",
    "are you ",  "is it ",   "will you ", "por que ",  "por qué ",   "como ",      "cómo ",
    "cuando ",   "cuándo ",  "donde ",    "dónde ",    "cuanto ",    "cuánto ",    "que ",
    "qué ",      "quien ",   "quién ",    "puedes "};

// Words after a salutation that start the sentence rather than name the
// addressee ("Bonjour je voulais ..."). Repeats are harmless.
constexpr std::array<std::string_view, 92> SALUTATION_PRONOUNS = {
    "je",   "tu",    "vous",  "il",    "elle",    "nous",     "ils",   "elles", "on",   "y",    "en",
    "i",    "you",   "we",    "he",    "she",     "they",     "it",    "ich",   "du",   "sie",  "er",
    "wir",  "ihr",   "man",   "yo",    "tú",      "usted",    "él",    "ella",  "nosotros", "vosotros",
    "ellos", "ellas", "io",   "tu",    "lei",     "lui",      "noi",   "voi",   "loro", "eu",   "tu",
    "você", "ele",   "ela",   "nós",   "vós",     "eles",     "elas",  "ja",    "ty",   "pan",  "pani",
    "on",   "ona",   "my",    "wy",    "oni",     "one",      "já",    "ty",    "on",   "ona",  "my",
    "vy",   "oni",   "ben",   "sen",   "siz",     "o",        "biz",   "onlar", "я",    "ты",   "вы",
    "он",   "она",   "мы",    "они",   "я",       "ти",       "ви",    "він",   "вона", "ми",   "вони",
    "tôi",  "bạn",   "anh",   "chị",   "em"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool is_apostrophe(char32_t c) { return c == U'\'' || c == U'\u2019'; }

// Letters, digits and apostrophes of each white-space word, lower-cased;
// words with none of them are skipped.
std::vector<std::string> normalized_words(std::string_view text) {
  std::vector<std::string> out;
  for (const std::string_view word : text::split_white_space(text)) {
    std::string kept;
    std::size_t pos = 0;
    while (pos < word.size()) {
      const std::size_t begin = pos;
      const char32_t c = text::next_scalar(word, pos);
      // Punctuation inside a word drops out, so "etc)" is looked up as "etc"; an apostrophe stays,
      // as in "c'est".
      if (text::is_alphanumeric(c) || is_apostrophe(c)) kept.append(word.substr(begin, pos - begin));
    }
    if (!kept.empty()) out.push_back(text::to_lower_full(kept));
  }
  return out;
}

// 420 ms of silence at 16 kHz: the speaker stopped rather than paused.
constexpr std::size_t FINAL_SILENCE_SAMPLES = 6720;
// Compared with the squared sample, which spares taking the absolute value: amplitudes up to about
// 0.0032 count as silence.
constexpr float SILENT_SQUARE = 1e-5f;

// Counts quiet samples backwards from the end and stops at the first louder one, so pauses earlier
// in the recording do not count. No value means no evidence against an ending, which differs from
// an empty span: that one holds no silence and withholds the mark.
bool ending_allowed(const std::optional<std::span<const float>>& samples) {
  if (!samples) return true;
  std::size_t silent = 0;
  for (auto it = samples->rbegin(); it != samples->rend(); ++it) {
    if (*it * *it > SILENT_SQUARE) break;
    ++silent;
  }
  return silent >= FINAL_SILENCE_SAMPLES;
}

// A closing quote or bracket after the mark is the quotation's end:
// 'He said, "I'm tired."' is finished.
bool is_closing(char32_t c) {
  return c == U'"' || c == U'\'' || c == U')' || c == U']' || c == U'\u201D' || c == U'\u2019' || c == U'\u00BB';
}

// Commas, colons and semicolons count too: a text that already ends in one gets no full stop after
// it.
bool ends_with_mark(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t prev = end;
    if (!is_closing(text::previous_scalar(text, prev))) break;
    end = prev;
  }
  // Quotes alone close nothing.
  if (end == 0) return false;
  const std::string_view body = text.substr(0, end);
  for (const std::string_view mark : {".", "!", "?", "…", ",", ":", ";"}) {
    if (body.ends_with(mark)) return true;
  }
  return false;
}

bool is_trailing_off(const std::vector<std::string>& words) {
  if (words.size() < 2) return false;
  const std::string& last = words.back();
  const std::string& before = words[words.size() - 2];
  for (const auto& [first, second] : HEDGE_PAIRS) {
    if (before == first && last == second) return true;
  }
  return contains(HEDGE_WORDS, last);
}

// An empty result means no mark. The reasons to withhold come before the choice between "?" and
// ".", so a question that breaks off at "with" gets neither.
std::string final_mark(std::string_view text, const std::optional<std::span<const float>>& samples) {
  if (ends_with_mark(text)) return "";
  const std::vector<std::string> words = normalized_words(text);
  if (!words.empty() && contains(OPEN_ENDING_WORDS, words.back())) return "";
  if (is_trailing_off(words)) return "";
  if (!ending_allowed(samples)) return "";
  const std::string lowered = text::to_lower_full(text::trim_white_space(text));
  for (const std::string_view opener : QUESTION_OPENERS) {
    if (lowered.starts_with(opener)) return "?";
  }
  return ".";
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t prev = end;
    if (!text::is_white_space(text::previous_scalar(text, prev))) break;
    end = prev;
  }
  return text.substr(0, end);
}

std::string_view trim_start(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!text::is_white_space(text::next_scalar(text, next))) break;
    begin = next;
  }
  return text.substr(begin);
}

// Where the salutation ends, when the text opens with one.
std::optional<std::size_t> salutation_end(std::string_view text) {
  // Group 2 is the word after the greeting. When it is a pronoun, the match is not taken as a
  // name, and only the comma pattern can still find a salutation.
  if (const auto m = EMAIL_SALUTATION_WITH_NAME_RE->find(text)) {
    if (!contains(SALUTATION_PRONOUNS, text::to_lower_full(m->group_or_empty(2)))) return m->end();
  }
  if (const auto m = EMAIL_SALUTATION_COMMA_RE->find(text)) return m->end();
  return std::nullopt;
}

std::string email_layout(std::string text) {
  if (const auto end = salutation_end(text)) {
    std::string head(trim_end(std::string_view(text).substr(0, *end)));
    if (!head.ends_with(",")) head += ',';
    const std::string_view rest = trim_start(std::string_view(text).substr(*end));
    // The right side is built in full before the assignment replaces the text that `rest` views.
    // With nothing after the salutation the text is left alone, without even the added comma.
    if (!rest.empty()) text = head + "\n\n" + capitalize_first(rest);
  }
  // A text that is nothing but a formula stays whole: otherwise the shorter
  // formula inside it would be split off ("Best regards" into "Best" and
  // "Regards").
  const std::string padded = " " + text;
  // Index 0 is the added space, so a match there reaches back to the very first word.
  if (const auto whole = EMAIL_CLOSING_RE->find(padded); whole && whole->start() == 0) return text;
  if (const auto m = EMAIL_CLOSING_RE->find(text)) {
    const std::string_view body = trim_end(std::string_view(text).substr(0, m->start()));
    // A formula is a closing only as a sentence of its own or at the start of
    // the last line; as the tail of a sentence it is the sentence's own words
    // ("I did my best", "give them my kind regards").
    const std::string_view formula = text::trim_white_space(m->text());
    // The gap runs from the trimmed body to the formula. Trimming took any line break off the
    // body, so it has to be looked for here. The pointer subtraction holds only because the match
    // text is a view into `text` itself.
    const std::string_view gap = std::string_view(text).substr(
        body.size(), static_cast<std::size_t>(formula.data() - text.data()) - body.size());
    const bool own_line = gap.find('\n') != std::string_view::npos;
    const bool own_sentence = body.ends_with(".") || body.ends_with("!") || body.ends_with("?") ||
                              body.ends_with("\u2026");
    if (!body.empty() && (own_line || own_sentence)) {
      text = std::string(body) + "\n\n" + capitalize_first(formula);
    }
  }
  return text;
}

// 3 s at 16 kHz.
constexpr std::size_t MIN_CUE_SAMPLES = 48000;
constexpr std::size_t MIN_CUE_WORDS = 7;

}  // namespace

// Decides whether the end of the recording may hold back the final mark. nullopt makes
// ending_allowed agree at once; a returned span makes it demand the 420 ms of silence. Recordings
// under 3 s and texts under 7 words give nullopt, so "see you tomorrow" gets its full stop however
// the audio ends. The span views the caller's samples and must not outlive them.
std::optional<std::span<const float>> punctuation_audio_cue(std::string_view text, AppContextCategory category,
                                                            std::span<const float> samples) {
  switch (category) {
    case AppContextCategory::Document:
    case AppContextCategory::Notes:
    case AppContextCategory::Browser:
    case AppContextCategory::Unknown:
      break;
    default:
      return std::nullopt;
  }
  if (samples.size() < MIN_CUE_SAMPLES) return std::nullopt;
  if (text::split_white_space(text::to_valid_utf8(text)).size() < MIN_CUE_WORDS) return std::nullopt;
  return samples;
}

// Only the first character changes, taken whole even when it is several bytes long: "élan" becomes
// "Élan", "iPhone" becomes "IPhone".
std::string capitalize_first(std::string_view text) {
  if (text.empty()) return {};
  const std::string repaired = text::to_valid_utf8(text);
  std::size_t pos = 0;
  text::next_scalar(repaired, pos);
  return text::to_upper_full(std::string_view(repaired).substr(0, pos)) + repaired.substr(pos);
}

std::string fix_punctuation_with_audio(std::string_view input, AppContextCategory category,
                                       std::optional<std::span<const float>> samples) {
  if (category == AppContextCategory::Code) return std::string(input);
  const std::string repaired = text::to_valid_utf8(input);
  const std::string_view trimmed = text::trim_white_space(repaired);
  // White space alone comes back exactly as given, untrimmed.
  if (trimmed.empty()) return std::string(input);

  // The inner call collapses runs first; the outer one then drops the space before a mark and puts
  // the captured mark back as "$1".
  std::string text = SPACE_BEFORE_PUNCT->replace_all(MULTI_SPACE->replace_all_literal(trimmed, " "), "$1");
  if (category == AppContextCategory::Chat) return text;

  text += final_mark(text, samples);
  text = capitalize_first(text);
  // The layout runs last, so the spacing step never sees the blank lines it adds.
  if (category == AppContextCategory::Email) text = email_layout(std::move(text));
  return text;
}

}  // namespace brindlow::processing::punctuation
