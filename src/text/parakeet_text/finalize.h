#pragma once
// The finalisation of the on-device recogniser's text: name repairs for every
// language, the rule branch of the dictation language, then a common tail that
// removes fillers, trailing noise and repeated words, closes up spaces and
// capitalises the first letter.
//
// Pure and thread-safe (the English and French branches each read one
// environment variable, see english.h and french.h); nothing fails. Input
// that is not valid UTF-8 is read with U+FFFD in place of each bad sequence,
// and the text is put in NFC before any rule sees it, so a word compares the
// same whether its accents came precomposed or as combining marks.

#include <string>
#include <string_view>

#include "text/parakeet_text/text_vocabulary.h"

namespace brindlow::text::parakeet_text {

// `language` picks a branch only when it is exactly "en", "fr", "es" or "pt"
// (case-sensitive, whole: "EN" and "fr-FR" get the generic rules). A text that
// the rules reduce to nothing, or to punctuation and white space only, comes
// back empty; what an empty transcript means is the caller's decision.
std::string finalize_parakeet_text_with_profile(std::string_view text, std::string_view language);

// The repeated-word step of the tail on its own: a run of two or more words
// with the same key (the core, lower-cased) is reduced to its first word when
// the word is one `language` never says twice in a row (an article, a
// preposition, a subject pronoun: "the the", "de de", "I I I think"), which
// makes the repeat a stutter. Any other repeat is what was said: emphasis
// ("very, very, very cold", "No, no, no"), laughter and set phrases ("ha ha
// ha", "bye bye", "blah blah blah"), and numerals and number words, the
// digits of a code. When the language is none of the four, the words of all
// four count. A run never reaches past a sentence mark (. ? ! ; :), and the
// punctuation after the run's last word stays. Texts of fewer than two words
// come back as they are; otherwise words are joined by single spaces.
std::string collapse_repeated_words(std::string_view text, TextLanguage language = TextLanguage::Other);

}  // namespace brindlow::text::parakeet_text
