#include "text/parakeet_text/text_vocabulary.h"

#include <algorithm>
#include <array>
#include <vector>

#include "common/unicode.h"
#include "text/parakeet_text/numbers.h"
#include "text/parakeet_text/word_lists.h"

namespace brindlow::text::parakeet_text {
namespace {

// "um" is no English word, but it is the Portuguese article; "ben" is a name
// in English and a filler in French; "nan" is a grandmother in English and a
// "no" in spoken French, so it is a filler nowhere. The interjections that
// carry a meaning ("Ah, but that is the point", "Bah, tant pis", "Ah, é
// verdade") are the sentence's words, not hesitations.
constexpr auto ENGLISH_HESITATIONS = std::to_array<std::string_view>({"um", "uh", "uhm", "erm", "hmm",
                                                                       "mm", "mhm"});
constexpr auto FRENCH_HESITATIONS = std::to_array<std::string_view>({"euh", "heu", "uh", "hmm", "mhm",
                                                                     "ben", "hein", "eh"});
constexpr auto SPANISH_HESITATIONS = std::to_array<std::string_view>({"eh", "uh", "hmm", "mhm", "mm"});
constexpr auto PORTUGUESE_HESITATIONS = std::to_array<std::string_view>({"eh", "uh", "hum",
                                                                         "hã", "hmm", "mhm", "mm"});
// No word in any language the rules know of.
constexpr auto OTHER_HESITATIONS = std::to_array<std::string_view>({"uh", "euh", "heu", "hmm", "mhm"});

constexpr auto FRENCH_HESITATIONS_ALSO_WORDS = std::to_array<std::string_view>({"ben"});

// Particles that also work as prepositions ("come in in the morning", "log on
// on Monday") are left out: their repeats can be grammatical.
constexpr auto ENGLISH_UNREPEATABLE = std::to_array<std::string_view>({
    "a", "an", "the", "of", "to", "for", "with", "from", "at", "into", "onto", "upon",
    "i", "he", "she", "we", "they"});
// "nous nous levons" and "vous vous trompez" are grammatical: the object
// pronouns are left out.
constexpr auto FRENCH_UNREPEATABLE = std::to_array<std::string_view>({"le", "la", "les", "un", "une", "des",
                                                                      "du", "au", "aux", "de", "je", "il"});
constexpr auto SPANISH_UNREPEATABLE = std::to_array<std::string_view>({"el", "los", "las", "un", "una", "unos",
                                                                       "unas", "del", "al", "de", "yo", "la"});
// "a" is both article and preposition in Portuguese and is left out.
constexpr auto PORTUGUESE_UNREPEATABLE = std::to_array<std::string_view>({"o", "os", "as", "um", "uma", "uns", "umas",
                                                                          "do", "dos", "da", "das", "de", "eu"});

// Cardinal number words of French, Spanish and Portuguese; the English ones
// are those of the spoken-number rules. Hyphenated numbers ("vingt-deux",
// "quatre-vingt-dix") are read part by part.
constexpr auto FRENCH_NUMBERS = std::to_array<std::string_view>({
    "cent",   "cents",  "cinq",    "cinquante", "deux",    "dix",     "douze",   "huit",
    "mille",  "neuf",   "onze",    "quarante",  "quatorze", "quatre", "quinze",  "seize",
    "sept",   "six",    "soixante", "treize",   "trente",  "trois",   "un",      "une",
    "vingt",  "vingts", "zéro",    "zero",      "septante", "nonante"});
constexpr auto SPANISH_NUMBERS = std::to_array<std::string_view>({
    "catorce",     "cero",        "cien",        "ciento",       "cientos",     "cinco",
    "cincuenta",   "cuarenta",    "cuatro",      "cuatrocientas", "cuatrocientos", "diecinueve",
    "dieciocho",   "dieciséis",   "diecisiete",  "diez",         "doce",        "dos",
    "doscientas",  "doscientos",  "mil",         "novecientas",  "novecientos", "noventa",
    "nueve",       "ochenta",     "ocho",        "ochocientas",  "ochocientos", "once",
    "quince",      "quinientas",  "quinientos",  "seis",         "seiscientas", "seiscientos",
    "sesenta",     "setecientas", "setecientos", "setenta",      "siete",       "trece",
    "treinta",     "tres",        "trescientas", "trescientos",  "un",          "una",
    "uno",         "veinte",      "veinticinco", "veinticuatro", "veintidós",   "veintinueve",
    "veintiocho",  "veintiséis",  "veintisiete", "veintitrés",   "veintiún",    "veintiuna",
    "veintiuno",   "veintidos"});
constexpr auto PORTUGUESE_NUMBERS = std::to_array<std::string_view>({
    "catorze",     "cem",         "cento",       "cinco",       "cinquenta",  "dez",
    "dezanove",    "dezasseis",   "dezassete",   "dezenove",    "dezesseis",  "dezessete",
    "dezoito",     "dois",        "doze",        "duas",        "duzentas",   "duzentos",
    "mil",         "nove",        "novecentas",  "novecentos",  "noventa",    "oitenta",
    "oito",        "oitocentas",  "oitocentos",  "onze",        "quarenta",   "quatorze",
    "quatro",      "quatrocentas", "quatrocentos", "quinhentas", "quinhentos", "quinze",
    "seis",        "seiscentas",  "seiscentos",  "sessenta",    "sete",       "setecentas",
    "setecentos",  "setenta",     "três",        "treze",       "trinta",     "um",
    "uma",         "vinte"});

constexpr auto FRENCH_CALENDAR = std::to_array<std::string_view>({
    "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche", "janvier", "février", "mars",
    "avril", "mai", "juin", "juillet", "août", "septembre", "octobre", "novembre", "décembre"});
constexpr auto SPANISH_CALENDAR = std::to_array<std::string_view>({
    "lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo",
    "enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre",
    "octubre", "noviembre", "diciembre"});
constexpr auto PORTUGUESE_CALENDAR = std::to_array<std::string_view>({
    "segunda", "terça", "quarta", "quinta", "sexta", "sábado", "domingo",
    "janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho", "agosto", "setembro",
    "outubro", "novembro", "dezembro"});

constexpr auto ENGLISH_LETTER_CONTEXT = std::to_array<std::string_view>({
    "key",    "type",   "press",   "typed",   "grade",     "model", "letter", "option", "pressed", "section",
    "version", "candidate", "hit", "plan",    "vitamin",   "route", "road",   "row",    "column"});

const LanguageVocabulary ENGLISH{ENGLISH_HESITATIONS, {}, ENGLISH_UNREPEATABLE, {}, ENGLISH_LETTER_CONTEXT};
// The interjection and the word after it are said as one expression: "Eh
// bien, on verra" is not a hesitation before "bien".
constexpr auto FRENCH_HESITATION_EXPRESSIONS = std::to_array<std::string_view>({
    "eh bien", "eh oui", "eh non", "eh voilà", "eh voila", "ah bon", "ah oui",
    "ah non", "ah si", "ah là", "ah voilà", "ah voila", "ah d'accord"});

const LanguageVocabulary FRENCH{FRENCH_HESITATIONS, FRENCH_HESITATIONS_ALSO_WORDS, FRENCH_UNREPEATABLE,
                                FRENCH_CALENDAR, {}, FRENCH_HESITATION_EXPRESSIONS};
const LanguageVocabulary SPANISH{SPANISH_HESITATIONS, {}, SPANISH_UNREPEATABLE, SPANISH_CALENDAR, {}};
const LanguageVocabulary PORTUGUESE{PORTUGUESE_HESITATIONS, {}, PORTUGUESE_UNREPEATABLE, PORTUGUESE_CALENDAR, {}};
const LanguageVocabulary OTHER{OTHER_HESITATIONS, {}, {}, {}, {}};

// The longest hesitation in bytes: longer cores are never looked up.
constexpr std::size_t LONGEST_HESITATION = 4;

bool is_sentence_mark(char32_t c) { return c == U'.' || c == U'!' || c == U'?' || c == U'\u2026'; }

bool is_clause_mark(char32_t c) { return c == U',' || c == U';' || c == U':'; }

bool holds_sentence_mark(std::string_view punctuation) {
  for (std::size_t pos = 0; pos < punctuation.size();)
    if (is_sentence_mark(unicode::next_scalar(punctuation, pos))) return true;
  return false;
}

// Only commas, semicolons, colons and sentence marks.
bool is_plain_punctuation(std::string_view punctuation) {
  for (std::size_t pos = 0; pos < punctuation.size();) {
    const char32_t c = unicode::next_scalar(punctuation, pos);
    if (!is_sentence_mark(c) && !is_clause_mark(c)) return false;
  }
  return true;
}

bool ends_sentence(std::string_view word) {
  std::size_t pos = word.size();
  while (pos > 0) {
    const char32_t c = unicode::previous_scalar(word, pos);
    if (is_sentence_mark(c)) return true;
    // A closing quote or bracket after the mark: '"I'm tired."'.
    if (c != U'"' && c != U'\'' && c != U')' && c != U'\u201D' && c != U'\u2019' && c != U'\u00BB') return false;
  }
  return false;
}

bool ends_with_digit(std::string_view word) { return !word.empty() && word.back() >= '0' && word.back() <= '9'; }

struct WordToken {
  std::string_view space;  // the white space before the word
  std::string_view original;
  std::string edited;  // the word once a neighbour's removal changed it
  bool is_edited = false;
  bool removed = false;
  std::string_view word() const { return is_edited ? std::string_view(edited) : original; }
  std::string& edit() {
    if (!is_edited) edited.assign(original);
    is_edited = true;
    return edited;
  }
};

struct Parts {
  std::string_view lead, core, trail;
};

Parts parts_of(std::string_view word) {
  const auto core = unicode::word_core(word);
  const auto lead = static_cast<std::size_t>(core.data() - word.data());
  return {word.substr(0, lead), core, word.substr(lead + core.size())};
}

// A core as the lists hold it; empty when it cannot be one of them. Short
// ASCII cores, nearly all of them, are lowered without the Unicode tables.
std::string hesitation_key(std::string_view core) {
  if (core.empty() || core.size() > LONGEST_HESITATION) return {};
  std::string key(core);
  for (char& c : key) {
    if (static_cast<unsigned char>(c) >= 0x80) return unicode::to_lower_full(core);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

// White space at byte `pos`; `pos` moves past the character. ASCII is
// answered without decoding.
bool white_space_at(std::string_view text, std::size_t& pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    ++pos;
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
  }
  return unicode::is_white_space(unicode::next_scalar(text, pos));
}

bool starts_upper(std::string_view text) {
  if (text.empty()) return false;
  std::size_t pos = 0;
  return unicode::is_uppercase(unicode::next_scalar(text, pos));
}

// The first letter of `word` (after an opening "¿" or quote) in upper case.
void capitalise(std::string& word) {
  for (std::size_t pos = 0; pos < word.size();) {
    const std::size_t begin = pos;
    const char32_t c = unicode::next_scalar(word, pos);
    if (!unicode::is_alphanumeric(c)) continue;
    if (unicode::is_lowercase(c))
      word = word.substr(0, begin) + unicode::to_upper_full(std::string_view(word).substr(begin, pos - begin)) +
             word.substr(pos);
    return;
  }
}

void strip_trailing_clause_marks(std::string& word) {
  while (!word.empty() && (word.back() == ',' || word.back() == ';' || word.back() == ':')) word.pop_back();
}

bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A cheap first look, byte by byte: whether any word could be one of the
// language's hesitations. An ASCII word is judged here in full, by its
// letters and the plain punctuation after them; a word with any other byte
// (or next to white space beyond ASCII) is left to the exact pass.
bool may_hold_hesitation(std::string_view text, std::span<const std::string_view> hesitations) {
  std::size_t k = 0;
  const std::size_t n = text.size();
  while (k < n) {
    while (k < n && is_ascii_space(text[k])) ++k;
    const std::size_t begin = k;
    bool ascii = true;
    while (k < n && !is_ascii_space(text[k])) {
      ascii = ascii && static_cast<unsigned char>(text[k]) < 0x80;
      ++k;
    }
    if (begin == k) break;
    if (!ascii) return true;
    char letters[LONGEST_HESITATION];
    std::size_t count = 0;
    std::size_t j = begin;
    for (; j < k; ++j) {
      char c = text[j];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c < 'a' || c > 'z') break;
      if (count == LONGEST_HESITATION) {
        count = 0;
        break;
      }
      letters[count++] = c;
    }
    if (count == 0) continue;
    bool plain = true;
    for (std::size_t p = j; p < k && plain; ++p)
      plain = text[p] == ',' || text[p] == '.' || text[p] == ';' || text[p] == ':' || text[p] == '!' || text[p] == '?';
    if (plain && is_listed(hesitations, std::string_view(letters, count))) return true;
  }
  return false;
}

// Two capitals or more, as "UM" or "UH" are written when they name something.
bool is_acronym(std::string_view core) {
  int capitals = 0;
  for (const char c : core) capitals += c >= 'A' && c <= 'Z' ? 1 : 0;
  return capitals >= 2;
}

bool holds_question_mark(std::string_view punctuation) { return punctuation.find('?') != std::string_view::npos; }

// English words that can follow a hesitation "um" inside a clause: pronouns,
// determiners, auxiliaries, conjunctions, prepositions and the adverbs people
// hesitate before ("I was um wondering", "it's um the second one").
constexpr auto ENGLISH_CLOSED_WORDS = std::to_array<std::string_view>({
    "i",     "you",   "he",     "she",   "we",    "they",  "it",    "me",     "him",    "her",   "us",
    "them",  "my",    "your",   "his",   "its",   "our",   "their", "the",    "a",      "an",    "this",
    "that",  "these", "those",  "there", "here",  "is",    "are",   "was",    "were",   "be",    "been",
    "am",    "do",    "does",   "did",   "have",  "has",   "had",   "will",   "would",  "can",   "could",
    "should", "may",  "might",  "must",  "and",   "or",    "but",   "so",     "if",     "because", "then",
    "to",    "of",    "in",     "on",    "at",    "for",   "with",  "about",  "from",   "by",    "like",
    "just",  "not",   "no",     "yes",   "yeah",  "well",  "really", "maybe", "probably", "actually",
    "what",  "when",  "where",  "who",   "why",   "how",   "which", "some",   "any",    "all",   "more",
    "very",  "also",  "now",    "okay",  "ok",    "let",   "let's", "i'm",    "it's",   "that's", "we're",
    "you're", "they're", "don't", "i'll",  "sort",  "kind",  "get",   "go",    "think",  "know",  "mean"});

// Whether "um" here is the Portuguese article, not a hesitation: inside a
// clause, no comma on either side, before a word that is no English word a
// hesitation comes before ("Ele abriu um arquivo", even where the text was
// taken for English). Keeping a sound costs less than losing a word.
bool is_article_um(const std::vector<WordToken>& tokens, std::size_t k, std::size_t last_kept) {
  const Parts p = parts_of(tokens[k].word());
  if (hesitation_key(p.core) != "um" || !p.trail.empty() || k + 1 >= tokens.size()) return false;
  const std::string_view previous = tokens[last_kept].word();
  if (ends_sentence(previous) || !parts_of(previous).trail.empty()) return false;
  const Parts next = parts_of(tokens[k + 1].word());
  if (!next.lead.empty() || next.core.empty() || ends_with_digit(next.core)) return false;
  const std::string lower = unicode::to_lower_full(next.core);
  if (is_listed(ENGLISH_CLOSED_WORDS, lower) || is_spoken_number(lower) || lower.ends_with("ing") ||
      lower.ends_with("ed") || lower.ends_with("ly") || lower.ends_with("n't"))
    return false;
  return true;
}

// A hesitation that asks ("C'est bien, hein ?", "Nice, eh?"), and the
// article "um" in a sentence of another language, are what was said.
bool asks_or_is_said(const std::vector<WordToken>& tokens, std::size_t k, std::size_t last_kept,
                     TextLanguage language) {
  const Parts p = parts_of(tokens[k].word());
  if (holds_question_mark(p.trail)) return true;
  if (k + 1 < tokens.size() && parts_of(tokens[k + 1].word()).core.empty() &&
      holds_question_mark(tokens[k + 1].word()))
    return true;
  return language != TextLanguage::Portuguese && last_kept != static_cast<std::size_t>(-1) &&
         is_article_um(tokens, k, last_kept);
}

}  // namespace

TextLanguage text_language_exact(std::string_view code) {
  if (code == "en") return TextLanguage::English;
  if (code == "fr") return TextLanguage::French;
  if (code == "es") return TextLanguage::Spanish;
  if (code == "pt") return TextLanguage::Portuguese;
  return TextLanguage::Other;
}

TextLanguage text_language_of_setting(std::string_view code) {
  const auto end = code.find_first_of("-_");
  return text_language_exact(unicode::ascii_lower(code.substr(0, end)));
}

const LanguageVocabulary& vocabulary(TextLanguage language) {
  switch (language) {
    case TextLanguage::English:
      return ENGLISH;
    case TextLanguage::French:
      return FRENCH;
    case TextLanguage::Spanish:
      return SPANISH;
    case TextLanguage::Portuguese:
      return PORTUGUESE;
    case TextLanguage::Other:
      break;
  }
  return OTHER;
}

bool is_hesitation(std::string_view lower_core, TextLanguage language) {
  return is_listed(vocabulary(language).hesitations, lower_core);
}

bool cannot_repeat(std::string_view lower_core, TextLanguage language) {
  return is_listed(vocabulary(language).unrepeatable, lower_core);
}

bool is_calendar_word(std::string_view lower_core, TextLanguage language) {
  return is_listed(vocabulary(language).calendar_words, lower_core);
}

bool is_letter_context(std::string_view lower_core, TextLanguage language) {
  return is_listed(vocabulary(language).letter_context, lower_core);
}

bool is_spoken_number(std::string_view lower_core) {
  if (lower_core.empty()) return false;
  if (const auto dash = lower_core.find('-'); dash != std::string_view::npos)
    return is_spoken_number(lower_core.substr(0, dash)) && is_spoken_number(lower_core.substr(dash + 1));
  // The English ordinals with a value of their own are words ("the first
  // first first time" is a stutter).
  const bool english = number_word_value(lower_core, false).has_value() && lower_core != "first" &&
                       lower_core != "second" && lower_core != "third";
  return english || is_listed(FRENCH_NUMBERS, lower_core) || is_listed(SPANISH_NUMBERS, lower_core) ||
         is_listed(PORTUGUESE_NUMBERS, lower_core);
}


bool is_letter_word(char lower_letter, TextLanguage language) {
  // The article and the pronoun, in every language: "a" is also the French
  // verb ("il a six ans") and the Spanish and Portuguese preposition.
  if (lower_letter == 'a' || lower_letter == 'i') return true;
  switch (language) {
    case TextLanguage::French:
      return lower_letter == 'y';  // "il y a"
    case TextLanguage::Spanish:
      return lower_letter == 'y' || lower_letter == 'o' || lower_letter == 'e' || lower_letter == 'u';
    case TextLanguage::Portuguese:
      return lower_letter == 'o' || lower_letter == 'e';
    case TextLanguage::English:
    case TextLanguage::Other:
      break;
  }
  return false;
}

std::string remove_hesitations(std::string_view input, TextLanguage language) {
  const LanguageVocabulary& words = vocabulary(language);
  // Most dictations hold no hesitation: they come back as they were.
  if (!may_hold_hesitation(input, words.hesitations)) return std::string(input);
  const auto removable = [&words](std::string_view word, std::string_view previous, bool opens_sentence) {
    const Parts p = parts_of(word);
    if (p.core.size() > LONGEST_HESITATION || !p.lead.empty() || !is_plain_punctuation(p.trail)) return false;
    const std::string key = hesitation_key(p.core);
    if (key.empty() || !is_listed(words.hesitations, key)) return false;
    // "5 mm" and "five mm" are lengths.
    if (ends_with_digit(previous) || is_spoken_number(unicode::to_lower_full(unicode::word_core(previous))))
      return false;
    // A capital is a name or an acronym ("Tell Ah Lee", "the UM team"),
    // save the one that opens a sentence ("Um, I think so").
    if (starts_upper(p.core) && (!opens_sentence || is_acronym(p.core))) return false;
    if (is_listed(words.hesitations_also_words, key) && starts_upper(p.core) && !p.trail.starts_with(","))
      return false;
    return true;
  };

  // A hesitation that opens one of the language's expressions, nothing
  // between it and the next word ("Eh bien").
  const auto before_partner = [&words](const std::vector<WordToken>& tokens, std::size_t k) {
    if (words.hesitation_expressions.empty() || k + 1 >= tokens.size()) return false;
    const Parts p = parts_of(tokens[k].word());
    const Parts next = parts_of(tokens[k + 1].word());
    if (!p.trail.empty() || !next.lead.empty() || next.core.empty()) return false;
    const std::string expression = hesitation_key(p.core) + " " + unicode::to_lower_full(next.core);
    return is_listed(words.hesitation_expressions, expression);
  };

  std::vector<WordToken> tokens;
  std::string_view tail;
  {
    std::size_t pos = 0;
    while (pos < input.size()) {
      const std::size_t space_begin = pos;
      std::size_t word_begin = pos;
      while (word_begin < input.size()) {
        std::size_t next = word_begin;
        if (!white_space_at(input, next)) break;
        word_begin = next;
      }
      if (word_begin >= input.size()) {
        tail = input.substr(space_begin);
        break;
      }
      std::size_t word_end = word_begin;
      while (word_end < input.size()) {
        std::size_t next = word_end;
        if (white_space_at(input, next)) break;
        word_end = next;
      }
      WordToken token;
      token.space = input.substr(space_begin, word_begin - space_begin);
      token.original = input.substr(word_begin, word_end - word_begin);
      tokens.push_back(std::move(token));
      pos = word_end;
    }
  }

  // The last word that stays, as an index into `tokens`; npos when none.
  constexpr std::size_t NONE = static_cast<std::size_t>(-1);
  std::size_t last_kept = NONE;
  // Whether the last word kept opened its sentence: its comma is the
  // sentence's ("Well, um, I guess so").
  bool last_kept_opened = false;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    WordToken& token = tokens[k];
    const std::string_view previous = last_kept == NONE ? std::string_view{} : tokens[last_kept].word();
    const bool opens_sentence = last_kept == NONE || ends_sentence(previous);
    if (!removable(token.word(), previous, opens_sentence) || before_partner(tokens, k) ||
        asks_or_is_said(tokens, k, last_kept, language)) {
      last_kept = k;
      last_kept_opened = opens_sentence;
      continue;
    }
    const std::string word(token.word());
    const Parts p = parts_of(word);
    // Set off by commas, the hesitation takes one of them along ("The plan
    // is, uh, simple"); at the end, the comma before it ("Call me, um").
    const bool last_word = k + 1 == tokens.size();
    if (!opens_sentence && !holds_sentence_mark(p.trail) && tokens[last_kept].word().ends_with(",") &&
        (last_word || (p.trail.starts_with(",") && !last_kept_opened)))
      strip_trailing_clause_marks(tokens[last_kept].edit());
    if (holds_sentence_mark(p.trail)) {
      // The sentence's end stays, on the word before; a hesitation that was a
      // sentence of its own goes whole.
      if (!opens_sentence) {
        std::string& before = tokens[last_kept].edit();
        strip_trailing_clause_marks(before);
        std::size_t marks = 0;
        while (marks < p.trail.size() && (p.trail[marks] == ',' || p.trail[marks] == ';' || p.trail[marks] == ':'))
          ++marks;
        before.append(p.trail.substr(marks));
      }
    } else if (k + 1 < tokens.size()) {
      WordToken& next = tokens[k + 1];
      const Parts n = parts_of(next.word());
      if (n.core.empty() && holds_sentence_mark(next.word())) {
        // "C'est bien, hein ?": the mark after the hesitation closes the
        // sentence; the comma before it goes with the hesitation.
        if (!opens_sentence) strip_trailing_clause_marks(tokens[last_kept].edit());
      } else if (opens_sentence && starts_upper(p.core)) {
        capitalise(next.edit());
      }
    }
    token.removed = true;
    // The space before the removed word now separates its neighbours.
    if (k + 1 < tokens.size()) tokens[k + 1].space = token.space;
  }

  std::string out;
  out.reserve(input.size());
  for (const WordToken& token : tokens) {
    if (token.removed) continue;
    out.append(token.space);
    out.append(token.word());
  }
  // Nothing but hesitations: the white space around them goes too.
  if (!out.empty()) out.append(tail);
  return out;
}

}  // namespace brindlow::text::parakeet_text
