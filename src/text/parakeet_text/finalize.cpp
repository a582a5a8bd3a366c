#include "text/parakeet_text/finalize.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <vector>

#include "common/unicode.h"
#include "text/parakeet_text/english.h"
#include "text/parakeet_text/french.h"
#include "text/parakeet_text/iberian.h"
#include "text/parakeet_text/numbers.h"
#include "text/parakeet_text/patterns.h"
#include "text/parakeet_text/text_vocabulary.h"

namespace brindlow::text::parakeet_text {
namespace {

constexpr auto NUMERALS = std::to_array<std::string_view>({"1", "2", "3", "4",  "5",  "6",
                                                          "7", "8", "9", "10", "11", "12"});
constexpr auto NUMBER_NAMES = std::to_array<std::string_view>({"one", "two",   "three", "four",
                                                              "five", "six",   "seven", "eight",
                                                              "nine", "ten",   "eleven", "twelve"});

const auto ENGLISH_PHRASE_STEPS = std::to_array<PatternStep>({
    {ONE_OR_2_MINUTES_PATTERN, "one or two minutes"},
    {NATURAL_POSES_PATTERN, "natural pauses", TARGETED},  // "she holds natural poses"
    {POLL_VOICE_PATTERN, "in a polished voice"},
    {BECOME_LONGER_PATTERN, "recording becomes longer", TARGETED},  // "let the recording become longer"
    {COPY_PAST_PATTERN, "copy paste", TARGETED},                    // "you cannot copy past the end"
});

const auto GENERIC_STEPS = std::to_array<PatternStep>({
    {MOJIBAKE_C_PATTERN, "c"},
    {MOJIBAKE_E_ACUTE_PATTERN, "é"},
    {MOJIBAKE_E_GRAVE_PATTERN, "è"},
    {MOJIBAKE_A_GRAVE_PATTERN, "à"},
    {MOJIBAKE_APOS_PATTERN, "'"},
    {PUNCT_SPACE_PATTERN, "$1"},
});

// The word that ends before byte `pos`, skipping white space; `pos` moves to
// its first byte. Empty at the start of the text.
std::string_view word_before(std::string_view text, std::size_t& pos) {
  std::size_t end = pos;
  while (end > 0) {
    std::size_t k = end;
    if (!unicode::is_white_space(unicode::previous_scalar(text, k))) break;
    end = k;
  }
  std::size_t begin = end;
  while (begin > 0) {
    std::size_t k = begin;
    if (unicode::is_white_space(unicode::previous_scalar(text, k))) break;
    begin = k;
  }
  pos = begin;
  return text.substr(begin, end - begin);
}

// The word that starts at or after byte `pos`, skipping white space; `pos`
// moves past it. Empty at the end of the text.
std::string_view word_after(std::string_view text, std::size_t& pos) {
  std::size_t begin = pos;
  while (begin < text.size()) {
    std::size_t k = begin;
    if (!unicode::is_white_space(unicode::next_scalar(text, k))) break;
    begin = k;
  }
  std::size_t end = begin;
  while (end < text.size()) {
    std::size_t k = end;
    if (unicode::is_white_space(unicode::next_scalar(text, k))) break;
    end = k;
  }
  pos = end;
  return text.substr(begin, end - begin);
}

// Where the last `count` words of `text` begin; 0 when it has fewer.
std::size_t start_of_last_words(std::string_view text, std::size_t count) {
  std::size_t pos = text.size();
  for (std::size_t k = 0; k < count && pos > 0; ++k) word_before(text, pos);
  return pos;
}

// Where the run of white space and sentence marks that ends `text` begins.
// U+180E is taken too: the patterns' "\s" still reads it as a space.
std::size_t start_of_trailing_marks(std::string_view text) {
  std::size_t pos = text.size();
  while (pos > 0) {
    std::size_t k = pos;
    const char32_t c = unicode::previous_scalar(text, k);
    if (c != U'.' && c != U'!' && c != U'?' && c != U'\u180E' && !unicode::is_white_space(c)) break;
    pos = k;
  }
  return pos;
}

// The patterns that end in "$" can only match in the text's tail; searching
// from `tail` (at or before any place such a match can start) finds the same
// match as a search from the start, without a scan of the whole text on each
// dictation. The text is valid UTF-8 here, so the match offsets are offsets
// into it.
std::string replace_first_from(const unicode::Regex& pattern, std::string_view text, std::size_t tail,
                               std::string_view templ) {
  const auto m = pattern.find(text, tail);
  if (!m) return std::string(text);
  std::string out(text.substr(0, m->start()));
  unicode::expand_template(templ, *m, out);
  out.append(text.substr(m->end()));
  return out;
}

// A lone ASCII letter that is not a word of `language`: "b" is spelled out,
// the French "y" of "il y a" is a word. A letter before a mark is no
// neighbour of what follows it: "n.:" in "Automobile, n.: A four-wheeled
// vehicle" is an abbreviation.
bool is_spelled_letter(std::string_view word, TextLanguage language) {
  if (word.size() != 1) return false;
  const char first = word[0];
  const char lower = first >= 'A' && first <= 'Z' ? static_cast<char>(first - 'A' + 'a') : first;
  return lower >= 'a' && lower <= 'z' && !is_letter_word(lower, language);
}

bool is_letter_number_name(std::string_view word) {
  const auto lower = unicode::ascii_lower(unicode::word_core(word));
  return std::find(NUMBER_NAMES.begin(), NUMBER_NAMES.end(), lower) != NUMBER_NAMES.end();
}

// A letter that is a word of the language before a number word is that word
// ("give it a seven", "take a ten minute break", "I one hundred percent
// agree", "il y a six ans", the Spanish "Da y ten"), not a letter code. It is
// a letter only where spelled letters stand beside it ("b one a two", "a one
// b"), or where the recogniser wrote a capital inside a sentence ("paper size
// A four"): a capital that opens a sentence, or a clause after a colon, says
// nothing, and "I" is always written so.
bool is_word_of_the_sentence(std::string_view text, const unicode::Match& m, TextLanguage language) {
  const auto letter = m.group_or_empty(1);
  const char first = letter.front();
  const bool capital = first >= 'A' && first <= 'Z';
  const char lower = capital ? static_cast<char>(first - 'A' + 'a') : first;
  if (!is_letter_word(lower, language)) return false;
  std::size_t pos = m.start();
  const auto previous = word_before(text, pos);
  const auto second_previous = word_before(text, pos);
  std::size_t next = m.end();
  const auto following = word_after(text, next);
  // The letter after the number may close a clause ("a one b.").
  const bool spelled = is_spelled_letter(previous, language) ||
                       is_spelled_letter(unicode::word_core(following), language) ||
                       (previous == unicode::word_core(previous) && is_letter_number_name(previous) &&
                        is_spelled_letter(second_previous, language));
  if (spelled) return false;
  if (!capital || first == 'I') return true;
  return previous.empty() || previous.ends_with(".") || previous.ends_with("!") || previous.ends_with("?") ||
         previous.ends_with(":") || previous.ends_with("\u2026");
}

// "v three" is "V3", "a four" is "A4". A number that counts the word after
// it is no part of a code ("vitamin D two times", "plan A three days ago"),
// nor one that opens a compound ("a four-wheeled vehicle").
std::string letter_and_number(std::string_view text, const unicode::Match& m, TextLanguage language) {
  // The number words are English: in text of another language they are
  // that language's words (the Spanish "ten" of "y ten paciencia", the
  // French "six" of "il y a six ans").
  // French shares "six" alone, with the same value ("la vitamine B six").
  const auto number = unicode::ascii_lower(m.group_or_empty(2));
  const bool shared = language == TextLanguage::French && number == "six";
  if (language != TextLanguage::English && language != TextLanguage::Other && !shared) return std::string(m.text());
  // "-x two" is an option and its value.
  if (m.start() > 0 && (text[m.start() - 1] == '-' || text[m.start() - 1] == '/')) return std::string(m.text());
  std::size_t next = m.end();
  const auto counted = unicode::word_core(word_after(text, next));
  if (text.substr(m.end()).starts_with("-") || is_count_noun(unicode::to_lower_full(counted)) ||
      is_word_of_the_sentence(text, m, language))
    return std::string(m.text());
  for (std::size_t k = 0; k < NUMBER_NAMES.size(); ++k)
    if (number == NUMBER_NAMES[k]) return unicode::to_upper_full(m.group_or_empty(1)) + std::string(NUMERALS[k]);
  return std::string(m.text());
}

std::string repair_names(std::string text, std::string_view language) {
  PARAKEET_V3_PATTERN->replace_all_in_place(text, "Parakeet V3");
  // "parakeet" itself is the bird ("my parakeet sings"), unless a version
  // names the model ("the parakeet model, v tree"); the forms no dictionary
  // has are the model misheard.
  text = PARAKEET_PATTERN->replace_all_with(text, [&text](const unicode::Match& m) {
    return m.text() == "parakeet" && !V3_PATTERN->is_match(text) ? std::string(m.text()) : std::string("Parakeet");
  });
  GITHUB_SPLIT_PATTERN->replace_all_in_place(text, "GitHub");
  OPENAI_SPLIT_PATTERN->replace_all_in_place(text, "OpenAI");
  // A written address ("brindlow.com", "anna@brindlow.com") is spelled as
  // it is.
  text = BRINDLOW_VARIANT_PATTERN->replace_all_with(text, [&text](const unicode::Match& m) {
    const std::size_t end = m.end();
    const bool address = (m.start() > 0 && (text[m.start() - 1] == '.' || text[m.start() - 1] == '@')) ||
                         (end + 1 < text.size() && text[end] == '.' && std::isalpha(static_cast<unsigned char>(text[end + 1])));
    return address ? std::string(m.text()) : std::string("Brindlow");
  });
  // The text is valid UTF-8 here, so the match offsets are offsets into it.
  text = LETTER_NUM_WORD_PATTERN->replace_all_with(
      text, [&text, language = text_language_exact(language)](const unicode::Match& m) {
        return letter_and_number(text, m, language);
      });
  if (language == "fr") text = TODAY_FR_PATTERN->replace_all(text, "aujourd'hui");
  // "v tree" is the model's version only where the model is named.
  if (text.find("Parakeet") != std::string::npos) V3_PATTERN->replace_all_in_place(text, "V3");
  return text;
}

std::string run_language_branch(std::string text, std::string_view language) {
  if (language == "en") {
    std::string out = normalize_parakeet_english_artifacts(text);
    apply_pattern_steps(out, ENGLISH_PHRASE_STEPS, targeted_english_rewrites_enabled());
    return out;
  }
  if (language == "fr") return repair_parakeet_french_text(text);
  if (language == "es") return correct_parakeet_spanish_text(text);
  if (language == "pt") return correct_parakeet_portuguese_text(text);
  apply_pattern_steps(text, GENERIC_STEPS);
  return text;
}

bool has_letter_digit_or_apostrophe(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = unicode::next_scalar(text, pos);
    if (c == U'\'' || c == U'\u2019' || unicode::is_alphanumeric(c)) return true;
  }
  return false;
}

// What follows a word's core; the whole word when it has no core.
std::string_view trailing_of(std::string_view word) {
  const auto core = unicode::word_core(word);
  return word.substr(static_cast<std::size_t>(core.data() - word.data()) + core.size());
}

std::string capitalize_first(std::string_view text) {
  if (text.empty()) return {};
  std::size_t pos = 0;
  unicode::next_scalar(text, pos);
  return unicode::to_upper_full(text.substr(0, pos)) + std::string(text.substr(pos));
}


// Whether a repeat of `key` is a stutter in `language`; with no known
// language, a word none of the four says twice.
bool is_stuttered(std::string_view key, TextLanguage language) {
  if (language != TextLanguage::Other) return cannot_repeat(key, language);
  for (const auto known : {TextLanguage::English, TextLanguage::French, TextLanguage::Spanish,
                           TextLanguage::Portuguese})
    if (cannot_repeat(key, known)) return true;
  return false;
}

}  // namespace

std::string collapse_repeated_words(std::string_view input, TextLanguage language) {
  const auto words = unicode::split_white_space(input);
  if (words.size() < 3) return std::string(input);
  // The kept words go straight into the output, joined by single spaces: a
  // list of them as long as the text made long texts grow and shrink the
  // heap on every call.
  std::string out;
  out.reserve(input.size());
  const auto keep = [&out](std::string_view head, std::string_view tail) {
    if (!out.empty()) out.push_back(' ');
    out.append(head);
    out.append(tail);
  };
  // The key of the word that ended a run is the next run's: each word's key
  // is made once.
  std::string key = unicode::cleaned_word_lower(words[0]);
  std::string next_key;
  for (std::size_t i = 0; i < words.size();) {
    std::size_t end = i + 1;
    bool next_key_made = false;
    // Only a word that cannot stand twice makes a run; the list is short,
    // so it is asked once per run, not of every word.
    // Number words are digits read out ("un un deux"): none goes.
    if (!key.empty() && is_stuttered(key, language) && !is_spoken_number(key)) {
      while (end < words.size() && !has_sentence_mark(trailing_of(words[end - 1]))) {
        next_key = unicode::cleaned_word_lower(words[end]);
        next_key_made = next_key != key;
        if (next_key_made) break;
        ++end;
      }
    }
    if (end - i < 2) {
      keep(words[i], {});
    } else {
      // The run's first word stands for it; the punctuation that closed the
      // run is the sentence's and stays.
      const auto first = words[i];
      const auto first_trailing = trailing_of(first);
      const auto last_trailing = trailing_of(words[end - 1]);
      if (last_trailing.empty() && !only_separates(first_trailing))
        keep(first, {});
      else
        keep(first.substr(0, first.size() - first_trailing.size()), last_trailing);
    }
    i = end;
    if (next_key_made)
      key.swap(next_key);
    else if (i < words.size())
      key = unicode::cleaned_word_lower(words[i]);
  }
  return out;
}

std::string finalize_parakeet_text_with_profile(std::string_view input, std::string_view language) {
  std::string out = repair_names(unicode::to_valid_nfc(input), language);
  out = run_language_branch(std::move(out), language);

  out = remove_hesitations(out, text_language_exact(language));
  if (out.empty() || !has_letter_digit_or_apostrophe(out)) return {};
  out = std::string(unicode::trim_white_space(out));
  if (out.empty()) return {};
  // The closing "mm-hmm" takes at most three words (", mm-hmm ."), the
  // closing conjunction three (". donc !").
  out = replace_first_from(*TRAILING_MM_HMM_PATTERN, out, start_of_last_words(out, 3), "");
  const auto trimmed = unicode::trim_white_space(out);
  if (start_of_last_words(trimmed, 3) == 0 && LONE_COURTESY_PATTERN->is_match(trimmed)) return {};
  out = replace_first_from(*TRAILING_PARAKEET_FILLER_PATTERN, trimmed, start_of_last_words(trimmed, 3), "$1");
  // A trailing ellipsis is the speaker trailing off, not a run of marks.
  if (out.size() >= 3 && (out.ends_with("...") || out.ends_with("\u2026")))
    out = std::string(unicode::trim_white_space(out));
  else
    out = std::string(unicode::trim_white_space(
        replace_first_from(*TRAILING_PUNCTUATION_RUN_PATTERN, out, start_of_trailing_marks(out), "$1")));
  out = collapse_repeated_words(out, text_language_exact(language));
  out = DOUBLE_SPACE_PATTERN->replace_all(unicode::trim_white_space(out), " ");
  return capitalize_first(out);
}

}  // namespace brindlow::text::parakeet_text
