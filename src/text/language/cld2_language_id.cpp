// The header uses FILE without including its declaration.
#include <cstdio>

#include <cld2/public/compact_lang_det.h>

#include <algorithm>
#include <array>
#include <string>

#include "common/unicode.h"
#include "text/language/language_id.h"
#include "text/language/text_road_language.h"

namespace CLD2 {
// Declared in the library's internal header, which drags in more than it
// needs; the symbol is exported by the shared library.
const char* LanguageCode(Language lang);
}  // namespace CLD2

namespace brindlow::text::language {
namespace {

// The classifier names traditional Chinese separately; both are "zh" here.
std::string_view drift_code_of(CLD2::Language language) {
  const char* raw = CLD2::LanguageCode(language);
  if (raw == nullptr) return {};
  std::string_view code(raw);
  if (code.starts_with("zh")) return "zh";
  for (const std::string_view known : DRIFT_DETECTION_LANGUAGES) {
    if (code == known) return known;
  }
  return {};
}

class Cld2LanguageIdentifier final : public LanguageIdentifier {
 public:
  std::string detect_code(std::string_view text) const override {
    // The classifier reads out of bounds on malformed UTF-8.
    const std::string valid = unicode::to_valid_utf8(text);
    CLD2::Language top3[3] = {CLD2::UNKNOWN_LANGUAGE, CLD2::UNKNOWN_LANGUAGE, CLD2::UNKNOWN_LANGUAGE};
    int percent3[3] = {0, 0, 0};
    int text_bytes = 0;
    bool reliable = false;
    const CLD2::Language best = CLD2::DetectLanguageSummary(valid.data(), static_cast<int>(valid.size()), true,
                                                            top3, percent3, &text_bytes, &reliable);
    if (auto code = drift_code_of(best); !code.empty()) return std::string(code);
    for (const CLD2::Language candidate : top3) {
      if (auto code = drift_code_of(candidate); !code.empty()) return std::string(code);
    }
    return "en";
  }
};

// The languages the text rules know.
bool has_text_rules(std::string_view code) { return code == "en" || code == "fr" || code == "es" || code == "pt"; }

// How much of the text the classifier must give the language for it to be
// plain: below that a sentence mixes languages or quotes one in another.
constexpr int PLAIN_PERCENT = 70;

// Function words that belong to one of the four languages only. The
// classifier cannot tell a sentence of a dozen words ("Por favor especifique
// una base de datos."), which is most of what people dictate; these words
// can. Words two of the languages share ("de", "que", "la", "por", "como",
// the English and Portuguese "do") are left out.
constexpr auto ENGLISH_WORDS = std::to_array<std::string_view>({
    "the",  "of",   "and", "to",   "is",  "are", "was", "were", "this", "that", "with", "for",
    "it",   "you",  "not", "have", "has", "be",  "by",  "from", "will", "which", "what", "i",
    "we",   "they", "he",  "she",  "my",  "your", "can", "an",   "at",   "or",   "if"});
constexpr auto FRENCH_WORDS = std::to_array<std::string_view>({
    "le",   "les", "des",  "du",  "une", "et",   "est", "qui",  "pour", "dans", "sur", "avec", "pas", "ne", "au",
    "aux",  "ce",  "cette", "il", "elle", "nous", "vous", "sont", "je",  "tu",   "mais", "très", "été", "être"});
constexpr auto SPANISH_WORDS = std::to_array<std::string_view>({
    "el",   "los",   "las",   "del", "una",  "y",     "es",      "con",    "su",    "sus",
    "al",   "lo",    "más",   "pero", "están", "muy", "hay",     "esto",   "también", "cuando",
    "ya",   "yo",    "ellos", "hace", "años", "hoy",  "aquí",    "ahora",  "usted", "sin"});
constexpr auto PORTUGUESE_WORDS = std::to_array<std::string_view>({
    "os",  "da",   "dos",  "das",  "um",  "uma", "e",   "é",    "em",  "na",    "nas",    "com", "não",
    "seu", "sua",  "ao",   "à",    "pelo", "pela", "muito", "são", "foi", "tem", "você", "também", "quando"});

// Words Spanish and Portuguese share that are neither English nor French:
// a text with one of them and no word of those two is no text for their
// rules, though it does not say which of the pair it is ("Ver para creer"
// would meet the French accents).
constexpr auto IBERIAN_WORDS = std::to_array<std::string_view>({"para", "por",   "ser",   "este",
                                                                "esta", "estas", "todos", "todas"});

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// What the function words of a text say: the counts of each language's.
struct Vote {
  std::array<int, 4> hits{};  // en, fr, es, pt
  int iberian = 0;             // of IBERIAN_WORDS
  std::size_t best = 0;
  int second = 0;
  // Spanish or Portuguese, by a shared word, and neither English nor French.
  bool iberian_only() const { return iberian > 0 && hits[0] == 0 && hits[1] == 0; }
  // At least two of its words and twice as many as of any other.
  bool decisive() const { return hits[best] >= 2 && hits[best] >= 2 * second; }
  // Its one word beside none of another's: enough when the classifier's
  // unsure guess `hint` names no other of the sixteen languages. A lone "um"
  // may be the English filler, but taking it for the Portuguese article at
  // worst keeps a sound; the other way loses a word.
  bool leans(std::string_view hint, std::string_view code) const {
    return hits[best] == 1 && second == 0 && (hint.empty() || hint == code);
  }
};

constexpr auto ROAD_CODES = std::to_array<std::string_view>({"en", "fr", "es", "pt"});

Vote function_word_vote(std::string_view text) {
  std::array<int, 4> hits{};  // en, fr, es, pt
  int iberian = 0;
  std::string word;
  const auto count = [&hits, &iberian, &word] {
    if (word.empty()) return;
    // "l'homme", "d'abord", "qu'il": the elided article or pronoun is French.
    const auto apostrophe = word.find('\'');
    if (apostrophe != std::string::npos && apostrophe <= 2 && apostrophe + 1 < word.size() &&
        std::string_view("ldqnjcsm").find(word.front()) != std::string_view::npos &&
        (apostrophe == 1 || word.starts_with("qu"))) {
      ++hits[1];
    } else if (listed(ENGLISH_WORDS, word)) {
      ++hits[0];
    } else if (listed(FRENCH_WORDS, word)) {
      ++hits[1];
    } else if (listed(SPANISH_WORDS, word)) {
      ++hits[2];
    } else if (listed(PORTUGUESE_WORDS, word)) {
      ++hits[3];
    } else if (listed(IBERIAN_WORDS, word)) {
      ++iberian;
    }
    word.clear();
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t begin = pos;
    const char32_t c = unicode::next_scalar(text, pos);
    if (unicode::is_alphanumeric(c)) {
      word += unicode::to_lower_full(text.substr(begin, pos - begin));
    } else if ((c == U'\'' || c == U'\u2019') && !word.empty()) {
      word += '\'';
    } else {
      count();
    }
  }
  count();
  Vote vote{hits, iberian};
  for (std::size_t k = 1; k < hits.size(); ++k)
    if (hits[k] > hits[vote.best]) vote.best = k;
  for (std::size_t k = 0; k < hits.size(); ++k)
    if (k != vote.best) vote.second = std::max(vote.second, hits[k]);
  return vote;
}

struct Guess {
  std::string_view best;   // a code of DRIFT_DETECTION_LANGUAGES or empty
  std::string_view plain;  // a code with text rules, when the text plainly reads as it
  bool iberian = false;    // Spanish or Portuguese, not telling which
  // `plain` rests on one function word alone, which the classifier does not
  // back: a hint that a language setting the rules know outweighs.
  bool weak = false;
};

// The function words first: they settle most dictations at a fraction of
// the classifier's cost, and the classifier only for the rest.
Guess guess_of(std::string_view text) {
  const std::string valid = unicode::to_valid_utf8(text);
  const Vote vote = function_word_vote(valid);
  if (vote.decisive()) return {ROAD_CODES[vote.best], ROAD_CODES[vote.best]};
  CLD2::Language top3[3] = {CLD2::UNKNOWN_LANGUAGE, CLD2::UNKNOWN_LANGUAGE, CLD2::UNKNOWN_LANGUAGE};
  int percent3[3] = {0, 0, 0};
  int text_bytes = 0;
  bool reliable = false;
  const CLD2::Language best = CLD2::DetectLanguageSummary(valid.data(), static_cast<int>(valid.size()), true, top3,
                                                          percent3, &text_bytes, &reliable);
  // With nothing to go on the classifier answers English: no guess.
  Guess guess{top3[0] == CLD2::UNKNOWN_LANGUAGE ? std::string_view{} : drift_code_of(best), {}};
  const auto own_words = [&vote](std::string_view code) {
    const auto at = std::find(ROAD_CODES.begin(), ROAD_CODES.end(), code);
    return at == ROAD_CODES.end() ? 0 : vote.hits[static_cast<std::size_t>(at - ROAD_CODES.begin())];
  };
  // A short sentence can fool the classifier ("Ten cuidado y ten paciencia"
  // read as English for its "ten"): where the function words name another
  // language and none of its own, they win, as a weak guess.
  if (reliable && top3[0] == best && percent3[0] >= PLAIN_PERCENT && has_text_rules(guess.best) &&
      own_words(guess.best) == 0 && vote.hits[vote.best] > 0)
    guess.plain = ROAD_CODES[vote.best], guess.weak = true;
  else if (reliable && top3[0] == best && percent3[0] >= PLAIN_PERCENT && has_text_rules(guess.best))
    guess.plain = guess.best;
  else if (vote.leans(guess.best, ROAD_CODES[vote.best]))
    guess.plain = ROAD_CODES[vote.best], guess.weak = guess.best.empty();
  if (guess.plain.empty() && vote.iberian_only()) {
    if (guess.best == "es" || guess.best == "pt") guess.plain = guess.best;
    else if (vote.hits[2] != vote.hits[3]) guess.plain = vote.hits[2] > vote.hits[3] ? "es" : "pt";
    else guess.iberian = true;
  }
  return guess;
}

}  // namespace

std::optional<std::string> plainly_reads_as(std::string_view text) {
  const Guess guess = guess_of(text);
  if (guess.plain.empty()) return std::nullopt;
  return std::string(guess.plain);
}

std::string text_road_language(std::string_view text, std::string_view setting) {
  const Guess guess = guess_of(text);
  const auto end = setting.find_first_of("-_");
  const std::string own = unicode::ascii_lower(setting.substr(0, end));
  // A setting the rules know is a strong hint: one shared function word
  // ("do", "um") does not overrule it.
  // A setting of another language the rules know is a strong hint against
  // English: one English function word ("it", "at") does not overrule it.
  // The English rules are the ones that drop words ("um" is the Portuguese
  // article); a weak lean the other way is taken, as it keeps them.
  const bool setting_outweighs = guess.weak && has_text_rules(own) && own != "en" && guess.plain == "en";
  if (!guess.plain.empty() && !setting_outweighs) return std::string(guess.plain);
  // Neither the English nor the French rules, whatever the setting.
  if (guess.iberian) return {};
  if (has_text_rules(own)) return own;
  if (has_text_rules(guess.best)) return std::string(guess.best);
  return {};
}

// Never destroyed: a detached worker (a timed unload, say) may still drop
// its copy while the process runs its exit handlers, and the last release
// must not meet the static's own destruction.
std::shared_ptr<const LanguageIdentifier> statistical_language_identifier() {
  static const auto* const SHARED =
      new std::shared_ptr<const LanguageIdentifier>(std::make_shared<const Cld2LanguageIdentifier>());
  return *SHARED;
}

}  // namespace brindlow::text::language
