/*
 * Turns recogniser output in French into cleaner text in two stages.
 * normalize_parakeet_french_artifacts brings the input to NFC, replaces damaged letters and
 * misheard phrases and restores a first set of accents. repair_parakeet_french_text runs that
 * stage, then adds apostrophes, a larger set of accents and a few grammar fixes. Each step takes
 * the text the previous one left, so the order is part of the result. The accent pairs are
 * compiled once and shared between calls.
 */
#include "runtime/parakeet_text/french.h"

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "common/text/unicode.h"
#include "runtime/parakeet_text/patterns.h"
#include "runtime/parakeet_text/switches.h"

namespace brindlow::runtime::parakeet_text {
namespace {

constexpr const char* FRENCH_SWITCH_VARIABLE = "BRINDLOW_ENABLE_TARGETED_FRENCH_PARAKEET_REWRITES";

struct WordPair {
  std::string_view wrong;
  std::string_view right;
};

// Damaged letters become plain ones, not accented ones, because the accent pairs look for words
// spelled without accents. These steps must therefore run before them: a letter turned into "e"
// can give "ecrit", which the pairs then write "écrit".
const std::array<PatternStep, 12> MOJIBAKE_STEPS = {{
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
}};

// Written without accents: the accent pairs that follow restore the words
// among them that need one.
const std::array<PatternStep, 16> TARGETED_REWRITE_STEPS = {{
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
}};

constexpr std::array<WordPair, 10> ARTIFACT_ACCENTS = {{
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
}};

// Applied by repair_parakeet_french_text alone, after the apostrophes are in. "meme" does not
// match inside "memes", so a new word needs an entry for each form that should be corrected.
constexpr std::array<WordPair, 63> FINALISATION_ACCENTS = {{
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
}};

// The word is escaped, so characters with a meaning in a regex stand for themselves. For "ete" the
// pattern finds "Ete" but leaves "etes" alone. An empty result means the pattern did not compile,
// and callers then skip the replacement.
std::optional<text::Regex> whole_word_pattern(std::string_view wrong) {
  auto compiled = text::Regex::compile("(?i)\\b" + text::escape(wrong) + "\\b");
  if (!compiled) return std::nullopt;
  return std::move(compiled).value();
}

struct CompiledPair {
  text::Regex pattern;
  std::string_view right;
};

// The accent pairs are fixed, so their patterns are compiled once per
// process rather than on every call; the result is the same as calling
// replace_french_word pair by pair.
std::vector<CompiledPair> compile_pairs(std::span<const WordPair> pairs) {
  std::vector<CompiledPair> compiled;
  compiled.reserve(pairs.size());
  // A pair whose pattern does not compile is left out without an error, so the list can be shorter
  // than the table and must not be indexed in step with it.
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

// The right-hand word goes in literally, so a "$" in a table entry would not be read as a group
// reference.
std::string restore_accents(std::string text, const std::vector<CompiledPair>& pairs) {
  for (const auto& pair : pairs) text = pair.pattern.replace_all_literal(text, pair.right);
  return text;
}

// Compares bytes, case included, with no regard for word boundaries, and does not search the
// inserted text again. `from` must not be empty: an empty one would be found at the same place
// forever.
std::string replace_substring(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t found; (found = text.find(from, at)) != std::string_view::npos; at = found + from.size()) {
    out.append(text.substr(at, found - at));
    out.append(to);
  }
  out.append(text.substr(at));
  return out;
}

bool starts_with_upper_case(std::string_view text) {
  if (text.empty()) return false;
  std::size_t pos = 0;
  return text::is_uppercase(text::next_scalar(text, pos));
}

}  // namespace

std::string replace_french_word(std::string_view text, std::string_view wrong, std::string_view right) {
  const auto pattern = whole_word_pattern(wrong);
  if (!pattern) return std::string(text);
  return pattern->replace_all_literal(text, right);
}

bool targeted_french_rewrites_enabled() { return environment_switch_on(FRENCH_SWITCH_VARIABLE); }

std::string normalize_parakeet_french_artifacts(std::string_view input) {
  // Composing first makes a letter and its combining accent one code point, so that the byte
  // search for "dicté longue" below also finds text that arrived decomposed.
  std::string out = text::to_valid_nfc(input);
  apply_pattern_steps(out, MOJIBAKE_STEPS);
  out = RESTABLE_PATTERN->replace_all(out, "reste stable");
  out = PARCE_QUE_LA_VRAIE_VIE_PATTERN->replace_all(out, "parce que dans la vraie vie");
  // The switch governs these steps alone. Their output can still lack accents when this function
  // returns: "meme" in "le texte meme quand" is only in the finalisation pairs.
  if (targeted_french_rewrites_enabled()) apply_pattern_steps(out, TARGETED_REWRITE_STEPS);
  out = FR_K02_PATTERN->replace_all(out, "Allo");
  out = restore_accents(std::move(out), artifact_accents());
  out = replace_substring(out, "dicte longue", "dictée longue");
  out = replace_substring(out, "dicté longue", "dictée longue");
  // Comes last because an earlier replacement can leave two spaces together: one of the targeted
  // rewrites ends in a space of its own.
  return DOUBLE_SPACE_PATTERN->replace_all(out, " ");
}

std::string repair_parakeet_french_text(std::string_view input) {
  std::string out = normalize_parakeet_french_artifacts(input);
  // The question forms come first so that "qu est ce que" is written
  // "qu'est-ce que", not "qu est-ce que".
  out = QU_EST_CE_QUE_PATTERN->replace_all(out, "qu'est-ce que");
  out = EST_CE_QUE_PATTERN->replace_all(out, "est-ce que");
  // This step and the next four write the opening word in lower case and keep group 1 after the
  // apostrophe: with "ici" in the group, the third line gives "lorsqu'ici". The longer words run
  // before the bare "qu".
  out = FRENCH_QUELQU_UN_PATTERN->replace_all(out, "quelqu'$1");
  out = FRENCH_JUSQU_PATTERN->replace_all(out, "jusqu'$1");
  out = FRENCH_LORSQU_PATTERN->replace_all(out, "lorsqu'$1");
  out = FRENCH_PUISQU_PATTERN->replace_all(out, "puisqu'$1");
  out = FRENCH_QU_PATTERN->replace_all(out, "qu'$1");
  out = FRENCH_ELISION_PATTERN->replace_all(out, "$1'$2");
  // An apostrophe is not a word character, so a word right after an elision is still matched
  // whole: "d'etre" becomes "d'être".
  out = restore_accents(std::move(out), finalisation_accents());
  out = FRENCH_MISSING_IL_EST_EVIDENT_PATTERN->replace_all(out, "$1 il est évident");
  // The ending of group 1 decides the gender. Both spellings are tested because no accent pair
  // covers this word: "Mariee" is lowered to "mariee" and written "mariée", while "marie" gives
  // "marié". With "deux enfants" in group 2 the result is "mariée et a deux enfants".
  out = FRENCH_MARRIED_CHILDREN_PATTERN->replace_all_with(out, [](const text::Match& m) {
    const auto married = text::to_lower_full(m.group_or_empty(1));
    const bool feminine = married.ends_with("ee") || married.ends_with("ée");
    return std::string(feminine ? "mariée" : "marié") + " et a " + std::string(m.group_or_empty(2));
  });
  out = FRENCH_ENGLISH_AND_BEFORE_FRENCH_FUNCTION_PATTERN->replace_all_with(out, [](const text::Match& m) {
    return std::string(starts_with_upper_case(m.text()) ? "Et" : "et") + " " +
           std::string(m.group_or_empty(1));
  });
  // Takes out white space left before a mark by the input or by earlier steps: "bonjour !" becomes
  // "bonjour!". A colon is not in the pattern and keeps its space.
  return PUNCT_SPACE_PATTERN->replace_all(out, "$1");
}

}  // namespace brindlow::runtime::parakeet_text
