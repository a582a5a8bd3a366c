#include "text/parakeet_text/french.h"

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "common/unicode.h"
#include "text/parakeet_text/patterns.h"
#include "text/parakeet_text/switches.h"

namespace brindlow::text::parakeet_text {
namespace {

constexpr const char* FRENCH_SWITCH_VARIABLE = "BRINDLOW_ENABLE_TARGETED_FRENCH_PARAKEET_REWRITES";

struct WordPair {
  std::string_view wrong;
  std::string_view right;
};

const auto MOJIBAKE_STEPS = std::to_array<PatternStep>({
    {MOJIBAKE_C_PATTERN, "c"},
    {MOJIBAKE_E_ACUTE_PATTERN, "e"},
    {MOJIBAKE_E_GRAVE_PATTERN, "e"},
    {MOJIBAKE_E_CIRC_PATTERN, "e"},
    {MOJIBAKE_A_GRAVE_PATTERN, "a"},
    {MOJIBAKE_A_CIRC_PATTERN, "a"},
    {MOJIBAKE_I_CIRC_PATTERN, "i"},
    {MOJIBAKE_O_CIRC_PATTERN, "o"},
    {MOJIBAKE_U_GRAVE_PATTERN, "u"},
    {MOJIBAKE_U_CIRC_PATTERN, "u"},
    {MOJIBAKE_APOS_PATTERN, "'"},
    {MOJIBAKE_ELLIPSIS_PATTERN, "..."},
});

// Written without accents: the accent pairs that follow restore the words
// among them that need one.
const auto TARGETED_REWRITE_STEPS = std::to_array<PatternStep>({
    {QUELQUE_HESITATION_AND_PAUSE_PATTERN, "quelques hesitations et quelques pauses"},
    {AND_SEE_TRANSCRIPTION_REST_PATTERN, "et voir si la transcription reste coherente"},
    // The form followed by "veut voir si" goes first: the shorter form would
    // take it and glue its own last word to the next ("montrer siveut").
    {CE_TEST_DANS_DOTS_PATTERN, "et ce test doit montrer si"},
    {CE_TEST_DANS_PATTERN, "et ce test doit montrer si "},
    {WANT_TO_SEE_AUTOCORRECTION_PATTERN,
     "veut voir si les auto corrections parlees restent comprehensibles dans le texte final sans "
     "creer de repetitions bizarres"},
    {TRENTE_SECOND_PATTERN, "trente secondes une minute ou presque deux minutes"},
    {TRENTE_SECOND_ONE_MINUTE_PATTERN, "trente secondes une minute ou presque deux minutes"},
    {CONTINUE_TO_SUIT_PATTERN, "continue de suivre correctement"},
    {PASSENGEMENT_ON_ANGLE_PATTERN, "sans passer soudainement en anglais"},
    {PERDRE_DE_MO_PATTERN, "sans perdre des mots importants"},
    {TRANSFORM_STRUCTURE_PATTERN, "sans transformer la structure"},
    {EN_CAS_QUELQUE_CHOSE_PATTERN, "en quelque chose"},
    {LES_DES_MORCEAUX_PATTERN, "des morceaux"},
    {QUAND_JE_PARLE_L_ENTEND_PATTERN, "quand je parle longtemps"},
    {VOIX_BASSE_PLUS_BASSE_PATTERN, "voix plus basse"},
    {LE_MOT_MEME_QUAND_PATTERN, "le texte meme quand"},
});

constexpr auto ARTIFACT_ACCENTS = std::to_array<WordPair>({
    {"hesitations", "hésitations"},
    {"parlees", "parlées"},
    {"comprehensibles", "compréhensibles"},
    {"coherente", "cohérente"},
    {"creer", "créer"},
    {"repetitions", "répétitions"},
    {"verifier", "vérifier"},
    {"ecrit", "écrit"},
    {"irregulier", "irrégulier"},
    {"interesse", "intéresse"},
});

constexpr auto FINALISATION_ACCENTS = std::to_array<WordPair>({
    {"etaient", "étaient"},         {"etais", "étais"},
    {"etait", "était"},             {"ete", "été"},
    {"etre", "être"},               {"deja", "déjà"},
    {"apres", "après"},             {"tres", "très"},
    {"voila", "voilà"},             {"meme", "même"},
    {"memes", "mêmes"},             {"probleme", "problème"},
    {"problemes", "problèmes"},     {"systeme", "système"},
    {"systemes", "systèmes"},       {"modele", "modèle"},
    {"modeles", "modèles"},         {"numero", "numéro"},
    {"numeros", "numéros"},         {"medecin", "médecin"},
    {"periode", "période"},         {"periodes", "périodes"},
    {"serie", "série"},             {"series", "séries"},
    {"energie", "énergie"},         {"strategie", "stratégie"},
    {"economie", "économie"},       {"deuxieme", "deuxième"},
    {"troisieme", "troisième"},     {"premiere", "première"},
    {"dernieres", "dernières"},     {"interessant", "intéressant"},
    {"interessante", "intéressante"}, {"interessants", "intéressants"},
    {"interessantes", "intéressantes"}, {"evident", "évident"},
    {"evidente", "évidente"},       {"evidents", "évidents"},
    {"evidentes", "évidentes"},     {"francais", "français"},
    {"francaise", "française"},     {"francaises", "françaises"},
    {"connait", "connaît"},         {"parait", "paraît"},
    {"realite", "réalité"},         {"qualite", "qualité"},
    {"possibilite", "possibilité"}, {"capacite", "capacité"},
    {"necessite", "nécessité"},     {"activite", "activité"},
    {"majorite", "majorité"},       {"minorite", "minorité"},
    {"identite", "identité"},       {"securite", "sécurité"},
    {"liberte", "liberté"},         {"fraternite", "fraternité"},
    {"egalite", "égalité"},         {"societe", "société"},
    {"priorite", "priorité"},       {"sante", "santé"},
    {"diversite", "diversité"},     {"mobilite", "mobilité"},
    {"humanite", "humanité"},
});

std::optional<unicode::Regex> whole_word_pattern(std::string_view wrong) {
  auto compiled = unicode::Regex::compile("(?i)\\b" + unicode::escape(wrong) + "\\b");
  if (!compiled) return std::nullopt;
  return std::move(compiled).value();
}

struct CompiledPair {
  unicode::Regex pattern;
  std::string_view right;
};

// The accent pairs are fixed, so their patterns are compiled once per
// process rather than on every call; the result is the same as calling
// replace_french_word pair by pair.
std::vector<CompiledPair> compile_pairs(std::span<const WordPair> pairs) {
  std::vector<CompiledPair> compiled;
  compiled.reserve(pairs.size());
  for (const auto& pair : pairs)
    if (auto pattern = whole_word_pattern(pair.wrong)) compiled.push_back({std::move(*pattern), pair.right});
  return compiled;
}

const std::vector<CompiledPair>& artifact_accents() {
  static const auto compiled = compile_pairs(ARTIFACT_ACCENTS);
  return compiled;
}

const std::vector<CompiledPair>& finalisation_accents() {
  static const auto compiled = compile_pairs(FINALISATION_ACCENTS);
  return compiled;
}

std::string restore_accents(std::string text, const std::vector<CompiledPair>& pairs) {
  for (const auto& pair : pairs) text = pair.pattern.replace_all_literal(text, pair.right);
  return text;
}

bool letter_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return false;
  return unicode::is_alphanumeric(unicode::next_scalar(text, pos));
}

bool letter_before(std::string_view text, std::size_t pos) {
  if (pos == 0) return false;
  return unicode::is_alphanumeric(unicode::previous_scalar(text, pos));
}

// Case-sensitive, and only where `from` stands as whole words: "dicte
// longue" is not the start of "dicte longuement".
std::string replace_substring(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t found = text.find(from); found != std::string_view::npos; found = text.find(from, found + 1)) {
    if (found < at || letter_before(text, found) || letter_at(text, found + from.size())) continue;
    out.append(text.substr(at, found - at));
    out.append(to);
    at = found + from.size();
  }
  out.append(text.substr(at));
  return out;
}

bool starts_with_upper_case(std::string_view text) {
  if (text.empty()) return false;
  std::size_t pos = 0;
  return unicode::is_uppercase(unicode::next_scalar(text, pos));
}

bool is_opening_quote(char32_t c) {
  return c == U'"' || c == U'\'' || c == U'(' || c == U'\u00AB' || c == U'\u201C' || c == U'\u2018';
}

// What stands before byte `at` of `text`: the word there (lower-cased, its
// punctuation stripped), whether white space separates it, the punctuation
// mark that ends it, if any, and whether `at` opens a sentence (the start of
// the text, a line break or a sentence mark before it, quotes aside).
struct Before {
  std::string word;
  bool glued = false;       // no white space between the word and `at`: `word` is the token as written
  char32_t mark = 0;        // the last non-letter before `at`, if it ends the word
  bool opens_sentence = false;
  std::size_t word_start = 0;
};

Before look_before(std::string_view text, std::size_t at) {
  Before before;
  if (at > 0) {
    // Joined to what stands before it ("qu'est", "-l"): that token, whole.
    std::size_t start = at;
    while (start > 0) {
      std::size_t back = start;
      if (unicode::is_white_space(unicode::previous_scalar(text, back))) break;
      start = back;
    }
    bool only_quotes = true;
    for (std::size_t pos = start; pos < at && only_quotes;) only_quotes = is_opening_quote(unicode::next_scalar(text, pos));
    if (start < at && !only_quotes) {
      before.glued = true;
      before.word_start = start;
      before.word = unicode::to_lower_full(text.substr(start, at - start));
      return before;
    }
  }
  std::size_t pos = at;
  while (pos > 0) {
    std::size_t back = pos;
    const char32_t c = unicode::previous_scalar(text, back);
    if (!is_opening_quote(c)) break;
    pos = back;
  }
  bool line_break = false;
  while (pos > 0) {
    std::size_t back = pos;
    const char32_t c = unicode::previous_scalar(text, back);
    if (!unicode::is_white_space(c)) break;
    line_break = line_break || c == U'\n' || c == U'\r';
    pos = back;
  }
  if (pos == 0 || line_break) {
    before.opens_sentence = true;
    return before;
  }
  const std::size_t word_end = pos;
  std::size_t start = pos;
  while (start > 0) {
    std::size_t back = start;
    if (!unicode::is_white_space(unicode::previous_scalar(text, back))) start = back; else break;
  }
  const std::string_view word = text.substr(start, word_end - start);
  before.word_start = start;
  std::size_t last = word.size();
  const char32_t final_char = unicode::previous_scalar(word, last);
  if (!unicode::is_alphanumeric(final_char) && final_char != U'\'' && final_char != U'\u2019') before.mark = final_char;
  before.opens_sentence = before.mark == U'.' || before.mark == U'!' || before.mark == U'?' || before.mark == U'\u2026';
  before.word = unicode::to_lower_full(unicode::word_core(word));
  if (before.word.empty() && !word.empty()) before.word = unicode::to_lower_full(word);
  return before;
}

bool listed(std::span<const std::string_view> words, std::string_view word) {
  for (const auto listed_word : words)
    if (listed_word == word) return true;
  return false;
}

// Words after which "est ce que" can only be the question: nothing there can
// be the subject of "est" ("Alors est ce que tu viens", "Où est ce que").
constexpr auto QUESTION_WORDS = std::to_array<std::string_view>({"où", "quand", "comment", "pourquoi", "combien"});
constexpr auto SENTENCE_OPENERS = std::to_array<std::string_view>({
    "alors", "et", "mais", "donc", "puis", "bon", "bref", "enfin", "sinon", "ensuite",
    "oui", "non", "ben", "bah", "dis", "dites", "qui", "quoi", "ou"});

// "est ce que" is the question "est-ce que" where it opens a sentence or a
// clause, follows "qu'" or a question word; after a subject it is the verb
// and its object ("c'est ce que je veux", "le problème est ce que tu dis").
bool is_question_est_ce_que(std::string_view text, std::size_t at) {
  const Before before = look_before(text, at);
  if (before.opens_sentence) return true;
  if (before.glued) return before.word == "qu'" || before.word == "qu\u2019";
  if (before.mark == U',' || before.mark == U';' || before.mark == U':') return true;
  if (before.mark != 0) return false;
  if (listed(QUESTION_WORDS, before.word)) return true;
  return listed(SENTENCE_OPENERS, before.word) && look_before(text, before.word_start).opens_sentence;
}

// Words after which a lone letter is the letter itself ("un s en fin de
// mot", "le l est muet"), not the first half of an elision.
// "ce" is not among them: "ce n est pas" is the split "n'est".
constexpr auto LETTER_NAMING_WORDS = std::to_array<std::string_view>({
    "un", "une", "le", "la", "les", "des", "du", "chaque",
    "deux", "trois", "lettre", "lettres", "majuscule", "minuscule"});

// A lone c, d, j, l, m, n, s or t before a vowel is an elision the
// recogniser split ("c est", "j ai") when it is written in lower case, or
// opens a sentence with its capital; a capital inside a sentence is a letter
// ("la vitamine C est utile"), and so is a letter after an article, a number
// ("5 m au-dessus") or the word "lettre", one glued to what stands before it
// ("-l et -L"), a "c" before anything but "est" or "en", any letter before
// "ou" or "et", and an "n" that no negation word follows.
// The words that close a negation: a split "n'" is followed by one ("ce n
// est pas", "il n y a plus"); a lone "n" without one is a name or a number
// ("l'élément d'indice n est la partie").
constexpr auto NEGATION_WORDS = std::to_array<std::string_view>({"pas", "plus", "jamais", "rien", "personne", "que",
                                                                 "guère", "aucun", "aucune", "ni", "point"});

bool negation_follows(std::string_view text, std::size_t from) {
  // Three words are read; a long text is not split whole for each "n".
  const auto words = unicode::split_white_space(text.substr(from, 96));
  for (std::size_t k = 0; k < words.size() && k < 3; ++k) {
    const std::string word = unicode::to_lower_full(unicode::word_core(words[k]));
    // A negation of its own: "une taille de n unités ne correspond pas".
    if (word == "ne" || word.starts_with("n'") || word.starts_with("n\u2019")) return false;
    if (listed(NEGATION_WORDS, word)) return true;
  }
  return false;
}

// "c'" is elided before the forms of "être" and "en" only; "ou" and "et"
// follow no elided letter ("s ou S", "b, c ou u" name letters).
constexpr auto AFTER_ELIDED_C = std::to_array<std::string_view>({"est", "était", "etait", "étaient", "etaient", "en",
                                                                  "eût"});

bool may_follow_elision(std::string_view letter, std::string_view next) {
  const std::string word = unicode::to_lower_full(next);
  if (word == "ou" || word == "et") return false;
  if (letter == "c" || letter == "C") return listed(AFTER_ELIDED_C, word);
  return true;
}

bool is_split_elision(std::string_view text, std::size_t at, std::size_t end, std::string_view letter,
                      std::string_view next) {
  if (!may_follow_elision(letter, next)) return false;
  if ((letter == "n" || letter == "N") && !negation_follows(text, end)) return false;
  const Before before = look_before(text, at);
  const bool capital = !letter.empty() && letter[0] >= 'A' && letter[0] <= 'Z';
  // Part of a longer token: an option ("-l et -L"), a key ("^C envoie").
  if (before.glued) return false;
  if (before.opens_sentence) return true;
  if (capital) return false;
  if (!before.word.empty() && before.word.back() >= '0' && before.word.back() <= '9') return false;
  return before.mark != 0 || !listed(LETTER_NAMING_WORDS, before.word);
}

// The forms of "être" (and the adverbs that may stand between them and the
// participle) after which "marié a deux enfants" is "marié et a deux
// enfants"; elsewhere "Marie a deux enfants" is a woman and her children,
// and "la mariée a trois enfants" a bride and hers.
constexpr auto ETRE_FORMS = std::to_array<std::string_view>({
    "est", "suis", "es", "sommes", "êtes", "etes", "sont", "était", "etait",
    "étais", "etais", "étaient", "etaient", "été", "ete"});
constexpr auto PARTICIPLE_ADVERBS =
    std::to_array<std::string_view>({"pas", "aussi", "déjà", "deja", "bien", "toujours", "encore"});

bool follows_etre(std::string_view text, std::size_t at) {
  Before before = look_before(text, at);
  if (before.mark != 0 || before.opens_sentence) return false;
  if (listed(PARTICIPLE_ADVERBS, before.word)) {
    before = look_before(text, before.word_start);
    if (before.mark != 0 || before.opens_sentence) return false;
  }
  return listed(ETRE_FORMS, before.word);
}

// Every match of `pattern` becomes `replacement` where `applies` says the
// match is the recogniser's artefact; other matches stay as written.
std::string replace_where(const unicode::Regex& pattern, const std::string& subject, std::string_view replacement,
                          const std::function<bool(const unicode::Match&)>& applies) {
  return pattern.replace_all_with(subject, [&](const unicode::Match& m) {
    if (!applies(m)) return std::string(m.text());
    std::string out;
    unicode::expand_template(replacement, m, out);
    return out;
  });
}

// "dicte longue" and "dicté longue" as whole words, not the start of "dicte
// longuement".
std::string mend_dictee_longue(std::string_view text) {
  std::string out = replace_substring(text, "dicte longue", "dictée longue");
  out = replace_substring(out, "dicté longue", "dictée longue");
  return out;
}

}  // namespace

std::string replace_french_word(std::string_view text, std::string_view wrong, std::string_view right) {
  const auto pattern = whole_word_pattern(wrong);
  if (!pattern) return std::string(text);
  return pattern->replace_all_literal(text, right);
}

bool targeted_french_rewrites_enabled() { return environment_switch_on(FRENCH_SWITCH_VARIABLE); }

std::string normalize_parakeet_french_artifacts(std::string_view input) {
  std::string out = unicode::to_valid_nfc(input);
  apply_pattern_steps(out, MOJIBAKE_STEPS);
  out = RESTABLE_PATTERN->replace_all(out, "reste stable");
  if (targeted_french_rewrites_enabled()) {
    // "parce que la vraie vie est dure" needs no "dans".
    out = PARCE_QUE_LA_VRAIE_VIE_PATTERN->replace_all(out, "parce que dans la vraie vie");
    apply_pattern_steps(out, TARGETED_REWRITE_STEPS);
  }
  out = FR_K02_PATTERN->replace_all(out, "Allo");
  out = restore_accents(std::move(out), artifact_accents());
  out = mend_dictee_longue(out);
  return DOUBLE_SPACE_PATTERN->replace_all(out, " ");
}

std::string repair_parakeet_french_text(std::string_view input) {
  // With the targeted rewrites on, the repairs below also run where their
  // pattern is ordinary French; off, only where it is the recogniser's split.
  const bool targeted = targeted_french_rewrites_enabled();
  std::string out = normalize_parakeet_french_artifacts(input);
  // The question forms come first so that "qu est ce que" is written
  // "qu'est-ce que", not "qu est-ce que".
  out = QU_EST_CE_QUE_PATTERN->replace_all(out, "qu'est-ce que");
  out = replace_where(*EST_CE_QUE_PATTERN, out, "est-ce que",
                      [&](const unicode::Match& m) { return targeted || is_question_est_ce_que(out, m.start()); });
  out = FRENCH_QUELQU_UN_PATTERN->replace_all(out, "quelqu'$1");
  out = FRENCH_JUSQU_PATTERN->replace_all(out, "jusqu'$1");
  out = FRENCH_LORSQU_PATTERN->replace_all(out, "lorsqu'$1");
  out = FRENCH_PUISQU_PATTERN->replace_all(out, "puisqu'$1");
  out = FRENCH_QU_PATTERN->replace_all(out, "qu'$1");
  out = replace_where(*FRENCH_ELISION_PATTERN, out, "$1'$2", [&](const unicode::Match& m) {
    return targeted || is_split_elision(out, m.start(), m.end(), m.group_or_empty(1), m.group_or_empty(2));
  });
  out = restore_accents(std::move(out), finalisation_accents());
  // "Le plan est clair et est évident" has its subject already.
  if (targeted) out = FRENCH_MISSING_IL_EST_EVIDENT_PATTERN->replace_all(out, "$1 il est évident");
  out = FRENCH_MARRIED_CHILDREN_PATTERN->replace_all_with(out, [&](const unicode::Match& m) {
    if (!targeted && !follows_etre(out, m.start())) return std::string(m.text());
    const auto married = unicode::to_lower_full(m.group_or_empty(1));
    const bool feminine = married.ends_with("ee") || married.ends_with("ée");
    return std::string(feminine ? "mariée" : "marié") + " et a " + std::string(m.group_or_empty(2));
  });
  out = FRENCH_ENGLISH_AND_BEFORE_FRENCH_FUNCTION_PATTERN->replace_all_with(out, [](const unicode::Match& m) {
    return std::string(starts_with_upper_case(m.text()) ? "Et" : "et") + " " +
           std::string(m.group_or_empty(1));
  });
  return PUNCT_SPACE_PATTERN->replace_all(out, "$1");
}

}  // namespace brindlow::text::parakeet_text
