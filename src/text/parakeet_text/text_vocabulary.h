#pragma once
// The words each language's text rules need to know, in one place: which
// sounds are hesitations, and which words a speaker never says twice in a row
// on purpose. The finalisation, the filler stage of post-processing and the
// recovery detectors all read these lists, so a word that is a filler in one
// language and an ordinary word in another ("um" is Portuguese for "a") is
// judged by the dictation's language everywhere.
//
// Pure and thread-safe; never fails. Text in is UTF-8 (bad sequences read as
// U+FFFD).

#include <span>
#include <string>
#include <string_view>

namespace brindlow::text::parakeet_text {

enum class TextLanguage : unsigned char { English, French, Spanish, Portuguese, Other };

// Exactly "en", "fr", "es" or "pt"; anything else is Other. The finalisation
// picks its branch the same way.
TextLanguage text_language_exact(std::string_view code);

// The primary subtag of a language setting, ASCII case ignored: "pt-BR" and
// "PT" are Portuguese, "auto" and "de" Other.
TextLanguage text_language_of_setting(std::string_view code);

struct LanguageVocabulary {
  // Lower case. Removed wherever they stand as a word of their own.
  std::span<const std::string_view> hesitations;
  // Lower case, a subset of `hesitations` that is also a name or a word
  // ("Ben" in French): removed only in lower case, or capitalised when a
  // comma sets it off ("Ben, je ne sais pas").
  std::span<const std::string_view> hesitations_also_words;
  // Lower case. Words that cannot stand twice in a row in a grammatical
  // sentence (articles, most prepositions, subject pronouns): a doubled one is
  // a stutter. Other is empty: when the language is unknown, every repeat is
  // the speaker's.
  std::span<const std::string_view> unrepeatable;
  // Lower case. Names of days and months, a kind of word a speaker corrects
  // ("lundi, je veux dire, mardi") that this language writes without a
  // capital. Empty where they take one: a capital already marks them.
  std::span<const std::string_view> calendar_words;
  // Lower case. Words after which a single letter is meant ("press b",
  // "grade c", "the F key").
  std::span<const std::string_view> letter_context;
  // Lower case, two words: a hesitation and the word after it that are said
  // as one expression ("eh bien", "ah bon"); there the hesitation is kept.
  std::span<const std::string_view> hesitation_expressions = {};
};

const LanguageVocabulary& vocabulary(TextLanguage language);

// Whether a word's punctuation ends a sentence or a clause: a word after one
// never repeats the word before it ("It is what it is. Is that clear?") and
// a sentence's words are counted up to it. Inline: the rules ask it of
// every word.
inline bool has_sentence_mark(std::string_view punctuation) {
  return punctuation.find_first_of(".?!;:") != std::string_view::npos;
}

// Whether a word's punctuation only separates it from a repeat of it ("I,"
// in "I, I think"): a run of repeats that goes keeps the punctuation of its
// last word, not these commas, or "I, I think" would read "I, think".
inline bool only_separates(std::string_view punctuation) {
  return !punctuation.empty() && punctuation.find_first_not_of(',') == std::string_view::npos;
}

// `lower_core` is a word's core in lower case (full mapping).
bool is_hesitation(std::string_view lower_core, TextLanguage language);
bool cannot_repeat(std::string_view lower_core, TextLanguage language);
bool is_calendar_word(std::string_view lower_core, TextLanguage language);
bool is_letter_context(std::string_view lower_core, TextLanguage language);

// Whether a lower-cased core is a cardinal number word of English, French,
// Spanish or Portuguese ("nine", "neuf", "nueve", "nove", "vingt-deux"),
// whatever the dictation's language: a run of them is digits read out ("le
// code est neuf neuf neuf un"), never a stutter.
bool is_spoken_number(std::string_view lower_core);

// Whether a lone letter (lower case) is a word of `language`: "a" and "i" in
// every language, and "y" in French, "y", "o", "e" and "u" in Spanish, "o"
// and "e" in Portuguese. Before a number such a letter is spelled out only
// where other spelled letters stand beside it.
bool is_letter_word(char lower_letter, TextLanguage language);

// Every hesitation of `language` that stands as a word of its own removed
// with the punctuation and the space that belong to it: "Um, I think so."
// gives "I think so.", "Well, um, I guess so." gives "Well, I guess so.",
// "So, um." gives "So.". A hesitation that opened a sentence hands the
// sentence's capital to the word that now opens it. A word joined to another
// by a hyphen or an apostrophe ("uh-huh") is not a hesitation, nor is one
// right after a numeral ("5 mm"). White space between the words that stay is
// kept as it was, line breaks included.
std::string remove_hesitations(std::string_view text, TextLanguage language);

}  // namespace brindlow::text::parakeet_text
