#include "text/punctuation.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "common/unicode.h"
#include "text/parakeet_text/text_vocabulary.h"

namespace brindlow::text::punctuation {
namespace {

using parakeet_text::TextLanguage;

// The words that leave a sentence plainly unfinished, per language: a
// conjunction, an article or a determiner that needs what follows ("and",
// "the", "de"). A preposition or a pronoun may end a finished sentence
// ("turn it on", "What are you waiting for", "than that"), and one language's
// word is another's noun ("car", "an"), so each language reads its own list.
constexpr auto ENGLISH_OPEN_ENDINGS = std::to_array<std::string_view>({
    "and", "or", "but", "because", "nor", "the", "a", "an", "if", "although", "than", "my", "your", "our",
    "their", "whose"});
constexpr auto FRENCH_OPEN_ENDINGS = std::to_array<std::string_view>({
    "et", "ou", "mais", "car", "que", "de", "du", "des", "le", "la", "les", "au", "aux", "pour", "dans",
    "avec", "ce", "cette", "mon", "ma", "mes", "ton", "ta", "tes", "son", "sa", "ses", "notre", "votre", "parce"});
constexpr auto SPANISH_OPEN_ENDINGS = std::to_array<std::string_view>({
    "y", "e", "o", "u", "pero", "porque", "de", "del", "al", "el", "los", "las", "un", "con", "para", "en",
    "que", "sin", "mi", "mis", "su", "sus"});
// "dos" and "no" end Spanish sentences ("vale por dos", "creo que no") that
// the road may read as Portuguese, and "do" English ones ("Yet they do").
constexpr auto PORTUGUESE_OPEN_ENDINGS = std::to_array<std::string_view>({
    "e", "ou", "mas", "porque", "de", "da", "das", "o", "os", "com", "para", "em", "na", "nas", "que",
    "pelo", "pela", "meu", "minha", "seu", "sua"});

constexpr auto AMBIGUOUS_OPEN_ENDINGS = std::to_array<std::string_view>({"no", "o", "e", "u", "na", "nos", "a", "un"});

// What a speaker trails off with ("It was kind of", "I mean"): the sentence
// is not over. A hedge that closes a thought ("as well", "so", "etc", "you
// know") ends a finished sentence and gets its mark.
constexpr auto TRAILING_OFF_PAIRS = std::to_array<std::pair<std::string_view, std::string_view>>({
    {"kind", "of"}, {"sort", "of"}, {"i", "mean"}});

// Openings that ask whatever follows: an inverted verb ("can you", "est-ce
// que", "peux-tu"), "why", "pourquoi", "por qué" and the Spanish opening
// mark.
constexpr auto QUESTION_OPENERS = std::to_array<std::string_view>({
    "why ",        "can you ",    "could you ", "would you ", "do you ",  "did you ",
    "are you ",    "is it ",      "will you ",  "pourquoi ",  "est ce que ", "est-ce que ",
    "c'est quoi ", "peux tu ",    "peux-tu ",   "\u00BF",     "por que ",  "por qué "});
// Question words that ask whatever follows them in their own language: the
// accent of the Spanish ones marks the question ("Cómo estás", "Dónde
// vives"), and the French and Portuguese ones seldom open anything else
// ("Comment ça va", "Onde fica a estação"). Before a comma they open a
// saying instead ("Onde há fumo, há fogo").
constexpr auto FRENCH_ASKING_WORDS = std::to_array<std::string_view>({"comment", "combien", "où"});
constexpr auto SPANISH_ASKING_WORDS = std::to_array<std::string_view>({
    "cómo", "dónde", "cuándo", "cuánto", "cuánta", "cuántos", "cuántas", "quién", "quiénes", "cuál", "cuáles",
    "adónde"});
// The Portuguese ones ask only before a verb or a subject pronoun ("Onde
// fica", "Aonde você vai"): "Onde não são levantadas pretensões…" is a
// saying.
constexpr auto PORTUGUESE_ASKING_WORDS = std::to_array<std::string_view>({
    "onde", "qual", "quais", "quanto", "quanta", "quantos", "quantas", "aonde"});
constexpr auto PORTUGUESE_ASKED_AFTER = std::to_array<std::string_view>({
    "é",     "são",  "está", "estão", "estás", "fica", "ficam", "foi",   "vai",   "vais", "vão",  "tem",
    "têm",   "há",   "posso", "pode", "podes", "podemos", "custa", "custam", "mora", "moras", "quer", "queres",
    "sabe",  "sabes", "você", "vocês", "tu",   "ele",  "ela",  "eles",  "elas",  "nós",  "eu"});
// The verbs a French question puts before "-vous" or "-nous" ("Avez-vous",
// "Pouvons-nous"); before others the pronoun is an imperative's
// ("Reportez-vous à", "Assurez-vous que").
constexpr auto FRENCH_ASKING_VERBS = std::to_array<std::string_view>({
    "avez",   "êtes",  "pouvez", "voulez", "savez", "pensez", "croyez", "connaissez", "allez", "venez",
    "faites", "aimez", "voyez",  "prenez", "devez", "sommes", "avons",  "pouvons", "allons", "devons",
    "voulons", "savons", "serez", "aurez", "pourriez", "voudriez", "auriez", "seriez"});
// The subject pronouns a French verb takes after a hyphen when it asks
// ("Viens-tu", "Pourra-t-il", "Avez-vous").
constexpr auto FRENCH_INVERTED_PRONOUNS = std::to_array<std::string_view>({
    "-tu", "-vous", "-il", "-elle", "-on", "-ils", "-elles", "-je", "-nous"});
// Question words that also open statements and exclamations ("When we got
// there it was closed", "What a mess", "How I love this", "Quelle belle
// journée", "Quién no arriesga no gana"): a question only when a verb
// follows at once, or after one word for those that qualify a noun ("What
// time is it", "Qué hora es"). "que", "como" and "cuando" without an accent
// are the "that", "like" and "when" of a statement.
constexpr auto QUESTION_WORDS = std::to_array<std::string_view>({
    "what",  "when",  "where", "who",  "which", "how",   "quand", "quel",   "quelle", "quels", "quelles", "combien",
    "comment", "où",  "qué",   "cómo", "cuándo", "dónde", "cuánto", "quién", "cuál",  "onde",  "quem",   "qual",
    "quanto", "como"});
constexpr auto NOUN_QUESTION_WORDS = std::to_array<std::string_view>({"what", "which", "quel", "quelle", "qué"});
constexpr auto QUESTION_VERBS = std::to_array<std::string_view>({
    "is",    "are",     "was",   "were",  "do",    "does",   "did",   "can",    "could",  "will",  "would",  "should",
    "shall", "may",     "might", "must",  "have",  "has",    "had",   "am",     "est",    "sont",  "était",  "étaient",
    "serait", "est-ce", "coûte", "faut",  "peut",  "peux",   "veux",  "voulez", "allez",  "vas",   "va",     "es",
    "está",  "son",     "están", "hay",   "puedo", "puedes", "fue",   "era",    "tienes", "quieres", "é",    "são",
    "foi",   "posso",   "vai"});
// What "how" asks about ("how many", "how long"); after another question
// word they begin a statement ("When many people left", "Where much of it
// is kept").
constexpr auto HOW_MEASURES = std::to_array<std::string_view>({"many", "much", "long", "far", "often"});

// The forms of "to be" in the four languages, for the sentence that opens
// with a clause it names: "What is done is done", "Quem está na chuva é
// para se queimar".
constexpr auto COPULAS = std::to_array<std::string_view>({"is",   "are", "was", "were", "est", "était", "sont", "es",
                                                      "era",  "fue", "son", "está", "é",   "foi",   "são"});
// The words that open what a question's first verb asks about ("What is
// the time", "Quem é o responsável"); and those before a later "is" that
// make it the verb of a clause inside the question ("What is wrong with the
// way it is"), not the verb of the whole sentence.
constexpr auto DETERMINERS = std::to_array<std::string_view>({
    "the",  "a",   "an",   "your", "my",  "his", "her", "their", "our", "this", "these", "those", "it",
    "o",    "os",  "as",   "um",   "uma", "le",  "la",  "les",   "el",  "los",  "las",   "un",    "una"});
constexpr auto CLAUSE_SUBJECTS = std::to_array<std::string_view>({
    "i",   "you", "we",   "they", "he",   "she", "it",   "there", "this", "that", "which", "who", "what", "where",
    "il",  "elle", "ce",  "c'",   "qui",  "que", "ça",   "ele",   "ela",  "isso", "isto",  "quem", "eso", "esto", "lo"});

// After "which" and its verb, what shows a choice is asked for: "Which is
// better", "Which is the fastest", "Which would you prefer", "Which has the
// most". Any other complement takes up what was just said, as in "Which is
// to say…", "Which is why we left", "Which would be nice".
// The speaker's own ("Which was my point") takes up what was said.
constexpr auto CHOICE_WORDS = std::to_array<std::string_view>({
    "the",  "your", "his",  "her",   "their", "its",   "these", "those", "it",    "you",   "they",
    "he",   "she",  "there", "one",  "ones",  "yours", "hers",  "theirs", "more", "less",  "most",
    "least", "first", "last", "right", "correct"});
// What opens a noun subject after an auxiliary that asks.
constexpr auto NOUN_SUBJECT_OPENERS =
    std::to_array<std::string_view>({"the", "your", "my", "our", "his", "her", "their"});
constexpr auto PERSONAL_PRONOUNS = std::to_array<std::string_view>({"i", "you", "we", "they", "he", "she", "it"});
// Nouns that end like a verb's third person.
constexpr auto NOT_CONJUGATED = std::to_array<std::string_view>({"news", "series", "species", "lens", "means"});
// Words ending like a comparative or a superlative that are neither.
constexpr auto NOT_COMPARED = std::to_array<std::string_view>({
    "never", "ever",   "however", "whatever", "whenever", "wherever", "over",     "after",  "under",
    "other", "either", "neither", "rather",   "together", "whether",  "honest",   "modest", "interest",
    "rest",  "test",   "west",    "request",  "suggest",  "protest",  "manifest", "harvest"});

constexpr auto AUXILIARIES = std::to_array<std::string_view>({
    "is",      "are",     "was",      "were",    "do",       "does",     "did",     "can",      "could",
    "will",    "would",   "should",   "shall",   "have",     "has",      "am",      "may",      "must",
    "isn't",   "aren't",  "wasn't",   "weren't", "don't",    "doesn't",  "didn't",  "can't",    "couldn't",
    "won't",   "wouldn't", "shouldn't", "haven't", "hasn't",  "hadn't",   "mustn't"});
constexpr auto INVERTED_SUBJECTS = std::to_array<std::string_view>({
    "i",       "you",     "we",       "they",    "he",       "she",      "it",      "there",    "this",
    "that",    "someone", "somebody", "anyone",  "anybody",  "everyone", "everybody", "one",    "these",
    "those"});

// Words after a salutation that start the sentence rather than name the
// addressee ("Bonjour je voulais ..."). Repeats are harmless.
constexpr auto SALUTATION_PRONOUNS = std::to_array<std::string_view>({
    "je",   "tu",    "vous",  "il",    "elle",    "nous",     "ils",   "elles", "on",   "y",    "en",
    "i",    "you",   "we",    "he",    "she",     "they",     "it",    "ich",   "du",   "sie",  "er",
    "wir",  "ihr",   "man",   "yo",    "tú",      "usted",    "él",    "ella",  "nosotros", "vosotros",
    "ellos", "ellas", "io",   "tu",    "lei",     "lui",      "noi",   "voi",   "loro", "eu",   "tu",
    "você", "ele",   "ela",   "nós",   "vós",     "eles",     "elas",  "ja",    "ty",   "pan",  "pani",
    "on",   "ona",   "my",    "wy",    "oni",     "one",      "já",    "ty",    "on",   "ona",  "my",
    "vy",   "oni",   "ben",   "sen",   "siz",     "o",        "biz",   "onlar", "я",    "ты",   "вы",
    "он",   "она",   "мы",    "они",   "я",       "ти",       "ви",    "він",   "вона", "ми",   "вони",
    "tôi",  "bạn",   "anh",   "chị",   "em"});

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool is_apostrophe(char32_t c) { return c == U'\'' || c == U'\u2019'; }

struct NormalizedWord {
  std::string core;
  bool comma_after = false;
};

// Letters, digits and apostrophes of each white-space word, lower-cased;
// words with none of them are skipped.
std::vector<NormalizedWord> normalized_words(std::string_view text) {
  std::vector<NormalizedWord> out;
  for (const std::string_view word : unicode::split_white_space(text)) {
    std::string kept;
    std::size_t pos = 0;
    while (pos < word.size()) {
      const std::size_t begin = pos;
      const char32_t c = unicode::next_scalar(word, pos);
      if (unicode::is_alphanumeric(c) || is_apostrophe(c)) kept.append(word.substr(begin, pos - begin));
    }
    if (!kept.empty()) out.push_back({unicode::to_lower_full(kept), word.ends_with(",")});
  }
  return out;
}

// 420 ms of silence at 16 kHz: the speaker stopped rather than paused.
constexpr std::size_t FINAL_SILENCE_SAMPLES = 6720;
constexpr float SILENT_SQUARE = 1e-5f;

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

bool ends_with_mark(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t prev = end;
    if (!is_closing(unicode::previous_scalar(text, prev))) break;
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

bool is_trailing_off(const std::vector<NormalizedWord>& words, TextLanguage language) {
  if (words.size() < 2 || (language != TextLanguage::English && language != TextLanguage::Other)) return false;
  const std::string& last = words.back().core;
  const std::string& before = words[words.size() - 2].core;
  for (const auto& [first, second] : TRAILING_OFF_PAIRS) {
    if (before == first && last == second) return true;
  }
  return false;
}

// Whether `last` leaves a sentence of `language` plainly open; with no known
// language, an open word of any of the four.
bool leaves_open(std::string_view last, TextLanguage language) {
  switch (language) {
    case TextLanguage::English: return contains(ENGLISH_OPEN_ENDINGS, last);
    case TextLanguage::French: return contains(FRENCH_OPEN_ENDINGS, last);
    case TextLanguage::Spanish: return contains(SPANISH_OPEN_ENDINGS, last);
    case TextLanguage::Portuguese: return contains(PORTUGUESE_OPEN_ENDINGS, last);
    case TextLanguage::Other: break;
  }
  // A word that finishes a sentence in another language ("no", "o") is no
  // sign of an open one.
  if (contains(AMBIGUOUS_OPEN_ENDINGS, last)) return false;
  return contains(ENGLISH_OPEN_ENDINGS, last) || contains(FRENCH_OPEN_ENDINGS, last) ||
         contains(SPANISH_OPEN_ENDINGS, last) || contains(PORTUGUESE_OPEN_ENDINGS, last);
}

bool reads(TextLanguage language, TextLanguage own) { return language == own || language == TextLanguage::Other; }

bool is_compared(std::string_view word) {
  if (contains(NOT_COMPARED, word)) return false;
  return (word.size() >= 5 && word.ends_with("er")) || (word.size() >= 6 && word.ends_with("est")) ||
         word == "best" || word == "worst";
}

// "Which" followed by a verb: a question only when it asks for a choice.
bool which_asks(const std::vector<NormalizedWord>& words) {
  if (!contains(AUXILIARIES, words[1].core))
    return words.size() > 2 && contains(QUESTION_VERBS, words[2].core);  // "Which one is yours"
  // "Which was not the plan": a choice is asked without "not".
  std::size_t at = 2;
  while (at < words.size() && (words[at].core == "be" || words[at].core == "been")) ++at;
  if (at >= words.size() || words[at].core == "not") return false;
  return contains(CHOICE_WORDS, words[at].core) || is_compared(words[at].core);
}

// "What follows is", "What happened was": a verb, not the noun of "What
// time is it", before the "is". A plural noun takes "are".
bool looks_conjugated(std::string_view word) {
  if (contains(NOT_CONJUGATED, word)) return false;
  if (word.size() >= 4 && word.ends_with("s"))
    return !word.ends_with("ss") && !word.ends_with("us") && !word.ends_with("is");
  return word.size() >= 5 && word.ends_with("ed") && !word.ends_with("eed");
}

// A sentence whose subject is a clause opened by a question word: "What is
// done is done", "What garlic is to food, insanity is to art", "What we are
// is a gift", "What follows is a list", "Why a man would want a wife is a
// mystery", "Quem está na chuva é para se queimar". The clause's own "is"
// comes first; a later one is the sentence's, unless it has a subject of its
// own ("What is wrong with the way it is").
bool opens_with_a_named_clause(const std::vector<NormalizedWord>& words) {
  const std::string& first = words[0].core;
  const bool what = first == "what";
  if (what && contains(PERSONAL_PRONOUNS, words[1].core)) return true;
  // "How long a minute is depends on…": the clause's verb, then the
  // sentence's.
  if (contains(QUESTION_WORDS, first))
    for (std::size_t at = 2; at + 1 < words.size(); ++at)
      if (contains(COPULAS, words[at].core) && looks_conjugated(words[at + 1].core)) return true;
  // "O que importa é competir": the clause "o que" opens has its own verb
  // before the sentence's.
  if (first == "o" && words[1].core == "que") {
    for (std::size_t at = 3; at < words.size(); ++at)
      if (contains(COPULAS, words[at].core) && !contains(CLAUSE_SUBJECTS, words[at - 1].core)) return true;
    return false;
  }
  // "What's odd is that…": a clause opened by "what's" and its own verb.
  if (first == "what's") {
    for (std::size_t at = 2; at < words.size(); ++at)
      if (contains(COPULAS, words[at].core) && !contains(CLAUSE_SUBJECTS, words[at - 1].core)) return true;
    return false;
  }
  if (what && words.size() > 2 && (words[2].core == "is" || words[2].core == "was") && looks_conjugated(words[1].core))
    return true;
  std::size_t verb = 0;
  if (first == "why") {
    // "Why, that's lovely": an exclamation.
    if (words[0].comma_after) return true;
    if (contains(QUESTION_VERBS, words[1].core) || words[1].core == "not") return false;
  } else if ((what || first == "who" || first == "quem") && contains(COPULAS, words[1].core)) {
    verb = 1;
  } else if (what && words.size() > 2 && contains(COPULAS, words[2].core)) {
    verb = 2;
  } else {
    return false;
  }
  // "What is the point", "What time is it": the question's own subject.
  if (verb > 0 && (verb + 1 >= words.size() || contains(DETERMINERS, words[verb + 1].core))) return false;
  for (std::size_t at = verb + 2; at < words.size(); ++at) {
    if (contains(COPULAS, words[at].core) && !contains(CLAUSE_SUBJECTS, words[at - 1].core)) return true;
  }
  return false;
}

bool has_comma(const std::vector<NormalizedWord>& words) {
  return std::any_of(words.begin(), words.end() - 1, [](const NormalizedWord& w) { return w.comma_after; });
}

// A French verb with its subject pronoun after it, among the first words:
// "Viens-tu demain", "Quand pars-tu".
bool opens_with_french_inversion(std::string_view text) {
  const auto raw = unicode::split_white_space(text);
  for (std::size_t at = 0; at < std::min<std::size_t>(raw.size(), 2); ++at) {
    const std::string word = unicode::to_lower_full(unicode::word_core(raw[at]));
    for (const std::string_view pronoun : FRENCH_INVERTED_PRONOUNS) {
      if (word.size() <= pronoun.size() + 1 || !word.ends_with(pronoun)) continue;
      if (pronoun != "-vous" && pronoun != "-nous") return true;
      const std::string_view verb = std::string_view(word).substr(0, word.size() - pronoun.size());
      if (contains(FRENCH_ASKING_VERBS, verb)) return true;
    }
    if (raw[at].ends_with(",")) break;
  }
  return false;
}

bool is_question(std::string_view text, const std::vector<NormalizedWord>& words, TextLanguage language);

// A question after an opening phrase and its comma: "Tom, is this yours",
// "Well, what do you think". At most three words open it.
bool asks_after_opening(std::string_view text, const std::vector<NormalizedWord>& words, TextLanguage language) {
  std::size_t comma = 0;
  while (comma < words.size() && comma < 3 && !words[comma].comma_after) ++comma;
  if (comma >= 3 || comma + 2 > words.size() || !words[comma].comma_after) return false;
  // A name or an interjection opens it, not a noun phrase that is the
  // sentence's subject ("The unfacts, did we have them, are too few").
  for (std::size_t k = 0; k <= comma; ++k)
    if (contains(DETERMINERS, words[k].core)) return false;
  const std::vector<NormalizedWord> rest(words.begin() + static_cast<long>(comma) + 1, words.end());
  const auto at = text.find(',');
  if (at == std::string_view::npos) return false;
  return is_question(text.substr(at + 1), rest, language);
}

bool is_question(std::string_view text, const std::vector<NormalizedWord>& words, TextLanguage language) {
  if (words.size() >= 2 && opens_with_a_named_clause(words)) return false;
  const std::string lowered = unicode::to_lower_full(unicode::trim_white_space(text));
  for (const std::string_view opener : QUESTION_OPENERS) {
    if (lowered.starts_with(opener)) return true;
  }
  if (words.size() < 2) return false;
  const std::string& first = words[0].core;
  const std::string& second = words[1].core;
  if (reads(language, TextLanguage::French) && opens_with_french_inversion(text)) return true;
  const bool saying = has_comma(words);
  if (!saying && ((reads(language, TextLanguage::French) && contains(FRENCH_ASKING_WORDS, first)) ||
                  (reads(language, TextLanguage::Spanish) && contains(SPANISH_ASKING_WORDS, first)) ||
                  (reads(language, TextLanguage::Portuguese) && contains(PORTUGUESE_ASKING_WORDS, first) &&
                   contains(PORTUGUESE_ASKED_AFTER, second)) ||
                  (reads(language, TextLanguage::Portuguese) && first == "o" && second == "que" &&
                   words.size() > 2 && contains(PORTUGUESE_ASKED_AFTER, words[2].core))))
    return true;
  // "Do it by Friday", "Do this first": the imperative; "does it" asks.
  if (first == "do" && (second == "it" || second == "this" || second == "that")) return false;
  // An auxiliary before its subject: "did they react", "are we late"; but
  // "May you be happy" and "Would that it were so" wish.
  if (first == "may" && second != "i" && second != "we") return false;
  if (first == "would" && second == "that" && words.size() > 2 && contains(PERSONAL_PRONOUNS, words[2].core))
    return false;
  // "Should you need help, call us", "Had I known, …": a condition before
  // its clause.
  if ((first == "should" || first == "had" || first == "were") && has_comma(words)) return false;
  if (contains(AUXILIARIES, first) && contains(INVERTED_SUBJECTS, second)) return true;
  // "Is the dentist open", "Does your train stop here"; "Had the train been
  // late, …" and "Should the need arise, …" are conditions.
  // "Do your share" and "Do the dishes" are imperatives.
  if (contains(AUXILIARIES, first) && first != "had" && first != "should" && first != "were" && first != "do" &&
      contains(NOUN_SUBJECT_OPENERS, second))
    return true;
  // "What's more, …", "What is worse, …": a link between statements.
  const bool what_is = first == "what's" || (first == "what" && second == "is");
  const std::size_t linked = first == "what's" ? 1 : 2;
  if (what_is && words.size() > linked + 1 && (words[linked].core == "more" || words[linked].core == "worse") &&
      (words[linked].comma_after || contains(INVERTED_SUBJECTS, words[linked + 1].core)))
    return false;
  // "What's", "where's", "how's": the verb is in the word.
  for (const std::string_view word : QUESTION_WORDS)
    if (first.size() == word.size() + 2 && first.starts_with(word) && first.ends_with("'s")) return true;
  if (!contains(QUESTION_WORDS, first)) return false;
  // "How long does it take" asks; "How long it takes depends on you" and
  // "How much I miss you" name a clause or exclaim.
  if (first == "how" && contains(HOW_MEASURES, second))
    return words.size() < 3 || !(contains(PERSONAL_PRONOUNS, words[2].core) || contains(DETERMINERS, words[2].core));
  // An unaccented "como" that opens a clause before a comma gives a reason
  // or a comparison ("Como são dois, …", "Como es lógico, …"), as it does
  // before "de" ("Como era de esperar").
  if (first == "como" &&
      (std::any_of(words.begin(), words.end() - 1, [](const NormalizedWord& w) { return w.comma_after; }) ||
       (words.size() > 2 && words[2].core == "de")))
    return false;
  if (first == "which") return which_asks(words);
  if (contains(QUESTION_VERBS, second)) return true;
  return contains(NOUN_QUESTION_WORDS, first) && words.size() > 2 && contains(QUESTION_VERBS, words[2].core);
}

bool asks(std::string_view text, const std::vector<NormalizedWord>& words, TextLanguage language) {
  if (is_question(text, words, language)) return true;
  return !words.empty() && !contains(QUESTION_WORDS, words[0].core) && asks_after_opening(text, words, language);
}

std::string final_mark(std::string_view text, const std::optional<std::span<const float>>& samples,
                       TextLanguage language) {
  if (ends_with_mark(text)) return "";
  const std::vector<NormalizedWord> words = normalized_words(text);
  if (!words.empty() && leaves_open(words.back().core, language)) return "";
  if (is_trailing_off(words, language)) return "";
  if (!ending_allowed(samples)) return "";
  return asks(text, words, language) ? "?" : ".";
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t prev = end;
    if (!unicode::is_white_space(unicode::previous_scalar(text, prev))) break;
    end = prev;
  }
  return text.substr(0, end);
}

std::string_view trim_start(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!unicode::is_white_space(unicode::next_scalar(text, next))) break;
    begin = next;
  }
  return text.substr(begin);
}

// A salutation names whom it greets in a few words at most ("Dear Sir or
// Madam,"); a comma further on closes a sentence that only began with a
// greeting word.
constexpr std::size_t MAX_SALUTATION_WORDS = 4;
// The words of a salutation of several words that are not names ("à tous",
// "a todos", "tout le monde", "Sir or Madam", "ladies and gentlemen").
constexpr auto ADDRESSEE_WORDS = std::to_array<std::string_view>({
    "a",      "à",      "all",     "and",     "amis",    "buddy",   "chers",    "chères",    "colegas", "e",
    "equipa", "equipe", "équipe",  "equipo",  "et",      "everybody", "everyone", "folks",   "gentlemen",
    "guys",   "ladies", "le",      "madam",   "mesdames", "messieurs", "monde",   "or",      "pessoal",
    "sir",    "team",   "todas",   "todos",   "tous",    "tout",     "toutes"});

bool is_capitalised(std::string_view word) {
  std::size_t pos = 0;
  return !word.empty() && unicode::is_uppercase(unicode::next_scalar(word, pos));
}

// Where the words from `pos` that name whom a salutation greets end, at
// their comma: one word of any kind when `any_first` ("Hello team,", "Dear
// anna,"), else names and the words that greet a group ("Dear Sir or
// Madam,"). A pronoun or a sentence mark on the way shows a sentence.
std::optional<std::size_t> addressee_end(std::string_view text, std::size_t pos, bool any_first) {
  bool only_names = true;
  for (std::size_t n = 0; n < MAX_SALUTATION_WORDS; ++n) {
    const std::string_view rest = trim_start(text.substr(pos));
    std::size_t end = 0;
    while (end < rest.size()) {
      std::size_t next = end;
      if (unicode::is_white_space(unicode::next_scalar(rest, next))) break;
      end = next;
    }
    const std::string_view word = rest.substr(0, end);
    if (word.empty()) return std::nullopt;
    const auto core = unicode::word_core(word);
    if (contains(SALUTATION_PRONOUNS, unicode::to_lower_full(core))) return std::nullopt;
    const auto trail = word.substr(static_cast<std::size_t>(core.data() - word.data()) + core.size());
    pos = static_cast<std::size_t>(word.data() - text.data()) + word.size();
    only_names = only_names && (is_capitalised(core) || contains(ADDRESSEE_WORDS, unicode::to_lower_full(core)));
    if (trail == ",") return (any_first && n == 0) || only_names ? std::optional<std::size_t>(pos) : std::nullopt;
    if (!trail.empty() || core.size() != word.size()) return std::nullopt;
  }
  return std::nullopt;
}

// Where the salutation ends (after its comma), when the text opens with one.
// It runs from the greeting word to its comma, and on to the next one when
// what stands between is a name ("Hey, Jim,", "Hola, Carmen,"); without a
// comma there is none.
std::optional<std::size_t> salutation_end(std::string_view text) {
  const auto m = EMAIL_SALUTATION_RE->find(text);
  if (!m) return std::nullopt;
  const std::size_t pos = m->end();
  if (pos < text.size() && text[pos] == ',') {
    if (const auto named = addressee_end(text, pos + 1, false)) return named;
    return pos + 1;
  }
  return addressee_end(text, pos, true);
}

std::string email_layout(std::string text) {
  if (const auto end = salutation_end(text)) {
    std::string head(trim_end(std::string_view(text).substr(0, *end)));
    if (!head.ends_with(",")) head += ',';
    const std::string_view rest = trim_start(std::string_view(text).substr(*end));
    if (!rest.empty()) text = head + "\n\n" + capitalize_first(rest);
  }
  // A text that is nothing but a formula stays whole: otherwise the shorter
  // formula inside it would be split off ("Best regards" into "Best" and
  // "Regards").
  const std::string padded = " " + text;
  if (const auto whole = EMAIL_CLOSING_RE->find(padded); whole && whole->start() == 0) return text;
  if (const auto m = EMAIL_CLOSING_RE->find(text)) {
    const std::string_view body = trim_end(std::string_view(text).substr(0, m->start()));
    // A formula is a closing only as a sentence of its own or at the start of
    // the last line; as the tail of a sentence it is the sentence's own words
    // ("I did my best", "give them my kind regards").
    const std::string_view formula = unicode::trim_white_space(m->text());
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
  if (unicode::split_white_space(unicode::to_valid_utf8(text)).size() < MIN_CUE_WORDS) return std::nullopt;
  return samples;
}

std::string capitalize_first(std::string_view text) {
  if (text.empty()) return {};
  const std::string repaired = unicode::to_valid_utf8(text);
  std::size_t pos = 0;
  unicode::next_scalar(repaired, pos);
  return unicode::to_upper_full(std::string_view(repaired).substr(0, pos)) + repaired.substr(pos);
}

std::string fix_punctuation_with_audio(std::string_view input, AppContextCategory category,
                                       std::optional<std::span<const float>> samples, std::string_view language) {
  if (category == AppContextCategory::Code) return std::string(input);
  const std::string repaired = unicode::to_valid_utf8(input);
  const std::string_view trimmed = unicode::trim_white_space(repaired);
  if (trimmed.empty()) return std::string(input);

  std::string text = SPACE_BEFORE_PUNCT->replace_all(MULTI_SPACE->replace_all_literal(trimmed, " "), "$1");
  if (category == AppContextCategory::Chat) return text;

  text += final_mark(text, samples, parakeet_text::text_language_exact(language));
  text = capitalize_first(text);
  if (category == AppContextCategory::Email) text = email_layout(std::move(text));
  return text;
}

}  // namespace brindlow::text::punctuation
