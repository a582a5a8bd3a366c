/*
 * Judges whether the text of a French chunk contains enough English-looking words to distrust it,
 * by counting fragments against fixed word lists. The three chunk tests at the end share one path:
 * they reject by language, audio length and fragment count, tokenise the text, then tally each
 * fragment and compare the tallies with thresholds. The two retry tests decide what is French
 * through the FR lists, while the hybrid test uses marker lists of its own. One fragment may add
 * to several tallies, so these need not sum to the fragment count. The lists hold lower-case words
 * and are compared byte for byte, so they rely on the tokeniser's lower-casing.
 */
#include "text/language/language_fragments.h"

#include <algorithm>
#include <array>
#include <span>

#include "common/unicode.h"

namespace brindlow::text::language {
namespace {

// Each FR list holds words of exactly as many UTF-8 bytes as its number, because the lookup picks
// a list by byte length; a word filed under another number would never be found. The lone "d" and
// "l" are what an elision leaves once its apostrophe is split off, as in "l'idee".
constexpr auto FR_1 = std::to_array<std::string_view>({"a", "d", "l", "y"});
constexpr auto FR_2 = std::to_array<std::string_view>({"je", "tu", "il", "on", "le", "la", "un", "du", "de",
                                                       "ma", "ta", "sa", "ce", "et", "ou", "or", "ni", "si",
                                                       "en", "ne", "ai", "as", "va", "an", "ok"});
constexpr auto FR_3 = std::to_array<std::string_view>({
    "ils", "moi", "toi", "lui", "eux", "soi", "les", "une", "des", "mon", "mes", "ton", "tes",
    "son", "ses", "nos", "vos", "cet", "ces", "car", "que", "qui", "sur", "par", "pas", "non",
    "est", "ont", "dit", "vas", "met", "mal", "peu", "bon", "dur", "jeu", "ans", "vie", "rue",
    "cas", "nom", "mot", "ami", "six", "dix", "oui", "bah", "boh", "ben", "nan", "hop"});
constexpr auto FR_4 = std::to_array<std::string_view>({
    "elle", "nous", "vous", "leur", "ceux", "mais", "donc", "quoi", "dont", "dans", "sous", "avec", "sans",
    "pour", "vers", "chez", "lors", "rien", "sont", "fait", "vais", "suis", "faut", "sait", "vois", "voit",
    "peut", "veut", "veux", "joue", "suit", "mets", "sort", "sors", "vaut", "font", "vont", "voir", "dire",
    "bien", "vite", "puis", "trop", "plus", "deja", "tout", "tous", "fort", "tres", "bons", "seul", "vrai",
    "faux", "long", "lent", "dure", "durs", "film", "jeux", "fois", "mois", "jour", "soir", "coup", "bout",
    "lieu", "tour", "part", "type", "truc", "gens", "pays", "mots", "sens", "amis", "idee", "plan", "deux",
    "cinq", "sept", "huit", "neuf", "onze", "cent", "okay", "hein", "wesh"});
constexpr auto FR_5 = std::to_array<std::string_view>({
    "elles", "garde", "notre", "votre", "leurs", "cette", "celui", "celle", "quand", "entre", "parmi", "apres",
    "avant", "selon", "guere", "point", "croit", "crois", "joues", "parle", "viens", "vient", "tiens", "tient",
    "prend", "avoir", "faire", "aller", "venir", "finir", "aussi", "alors", "sinon", "moins", "toute", "bonne",
    "grand", "petit", "seule", "seuls", "vraie", "vrais", "court", "libre", "dures", "films", "livre", "sport",
    "jours", "matin", "temps", "trucs", "chose", "monde", "faits", "homme", "femme", "idees", "plans", "trois",
    "douze", "vingt", "mille", "voila", "super", "genre", "ouais", "merci", "salut", "allez"});
constexpr auto FR_6 = std::to_array<std::string_view>({
    "gardes", "repars", "celles", "lequel", "depuis", "jusque", "contre", "malgre", "jamais", "parles",
    "prends", "savent", "lisent", "disent", "voient", "savoir", "devoir", "partir", "mentir", "sortir",
    "mettre", "parler", "penser", "croire", "encore", "toutes", "bonnes", "grande", "grands", "petite",
    "petits", "seules", "vraies", "fausse", "rapide", "livres", "moment", "choses", "enfant", "boulot",
    "argent", "maison", "client", "projet", "quatre", "trente", "pardon"});
constexpr auto FR_7 = std::to_array<std::string_view>({
    "comment", "combien", "connais", "connait", "croient", "mettent", "sortent", "pouvoir", "vouloir",
    "prendre", "ecouter", "souvent", "parfois", "ensuite", "bientot", "grandes", "petites", "musique",
    "travail", "voiture", "message", "clients", "service", "projets", "reponse", "bonjour", "bonsoir"});
constexpr auto FR_8 = std::to_array<std::string_view>({
    "francais", "pourquoi", "laquelle", "lesquels", "comprend", "viennent", "tiennent",
    "regarder", "toujours", "vraiment", "beaucoup", "personne", "messages", "services",
    "probleme", "solution", "question", "reponses", "objectif", "quarante", "soixante"});
// "français" has eight letters but belongs here, since "ç" takes two bytes in UTF-8.
constexpr auto FR_9 = std::to_array<std::string_view>({"français",  "comprends", "connaitre", "apprendre", "commencer",
                                                       "continuer", "personnes", "recruteur", "problemes", "solutions",
                                                       "questions", "objectifs", "cinquante"});
constexpr auto FR_10 = std::to_array<std::string_view>({
    "lesquelles", "appartient", "comprendre", "maintenant", "recruteurs"});
constexpr auto FR_11 = std::to_array<std::string_view>({"normalement", "appartement", "application"});
constexpr auto FR_12 = std::to_array<std::string_view>({"applications"});

// Plain words of fewer than four letters count as English-like by length alone, so the entries
// that change the tally are the longer ones and those with an apostrophe, such as "what" and
// "i'm".
constexpr auto HYBRID_ENGLISH_MARKERS = std::to_array<std::string_view>({
    "who", "what", "when", "where", "why", "how", "the", "and", "with", "for", "from",
    "you", "your", "we", "they", "them", "he", "she", "it", "okay", "ok", "yeah",
    "did", "do", "does", "too", "just", "cm", "cm'", "c'm", "im", "i'm"});
constexpr auto HYBRID_FRENCH_MARKERS = std::to_array<std::string_view>({
    "je", "tu",  "il",    "elle",  "on",   "nous",     "vous",         "ils",   "elles",      "de",     "du",    "des",
    "le", "la",  "les",   "un",    "une",  "et",       "que",          "qui",   "quoi",       "ou",     "où",    "est",
    "cest", "c'est", "genre", "probleme", "problème", "intersection", "perdu", "diagnostic", "derive", "dérivé"});
// Kept as UTF-8 strings, not code points, because they are searched for as byte sequences inside a
// fragment.
constexpr auto HYBRID_FRENCH_ACCENTS = std::to_array<std::string_view>({"é", "è", "à", "ù", "ç", "ê"});
constexpr auto SHORT_CHUNK_ENGLISH_MARKERS = std::to_array<std::string_view>({
    "i",  "im",  "we",  "he",  "it",  "do",  "ok",   "i'm",  "you",  "she",  "the",
    "and", "did", "too", "who", "how", "they", "does", "just", "yeah", "okay", "what"});
// Unlisted ASCII words of three letters or more already count as English when they are not known
// French, so today "or" and "we" are the entries that make a difference. "or" is also in FR_2 and
// therefore adds to both tallies.
constexpr auto MIXED_CHUNK_ENGLISH_MARKERS = std::to_array<std::string_view>({
    "or",  "we",   "and",  "the",  "did",  "too",  "for",  "who",   "how",   "you",
    "take", "note", "just", "with", "from", "what", "they", "cloud", "design"});
// Lower-case, precomposed letters: a capital, or a plain letter followed by a combining accent,
// does not match.
constexpr auto FRENCH_ACCENTED_LETTERS = std::to_array<char32_t>({U'à', U'ç', U'è', U'é', U'ê', U'ë',
                                                                  U'î', U'ï', U'ô', U'ù', U'û'});

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view word) {
  return std::find(set.begin(), set.end(), word) != set.end();
}

// The comparison is case-sensitive: "fr-CA" passes, "FR" does not.
bool is_french(std::string_view language) { return language.size() >= 2 && language.substr(0, 2) == "fr"; }
bool is_apostrophe(char32_t c) { return c == U'\'' || c == U'\u2019'; }

bool is_ascii_word(std::string_view fragment) {
  return !fragment.empty() && std::all_of(fragment.begin(), fragment.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// Tokenised fragments have lost their outer punctuation, so what this finds in them is an
// apostrophe or a mark inside the word: true for "i'm", false for what remains of "ok!".
bool has_non_alphanumeric(std::string_view fragment) {
  std::size_t pos = 0;
  while (pos < fragment.size()) {
    if (!unicode::is_alphanumeric(unicode::next_scalar(fragment, pos))) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> tokenize_language_fragments(std::string_view input) {
  std::vector<std::string> out;
  for (const std::string_view piece : unicode::split_white_space(input)) {
    std::size_t begin = 0;
    std::size_t end = piece.size();
    while (begin < end) {
      std::size_t next = begin;
      const char32_t c = unicode::next_scalar(piece, next);
      if (unicode::is_alphanumeric(c) || is_apostrophe(c)) break;
      begin = next;
    }
    // Works back from the end by whole scalars, so a multi-byte character is never cut in half.
    // Marks inside the piece stay, which leaves "peut-etre" as one fragment.
    while (end > begin) {
      std::size_t prev = end;
      const char32_t c = unicode::previous_scalar(piece, prev);
      if (unicode::is_alphanumeric(c) || is_apostrophe(c)) break;
      end = prev;
    }
    // The piece was punctuation throughout, such as a lone dash.
    if (begin == end) continue;
    std::string lowered = unicode::to_lower_full(piece.substr(begin, end - begin));
    if (!lowered.empty()) out.push_back(std::move(lowered));
  }
  return out;
}

bool is_known_french_word_no_accent(std::string_view word) {
  auto in = [word](auto const& set) { return contains(set, word); };
  // Selecting by byte length means a lookup scans one short list instead of all twelve.
  switch (word.size()) {
    case 1: return in(FR_1);
    case 2: return in(FR_2);
    case 3: return in(FR_3);
    case 4: return in(FR_4);
    case 5: return in(FR_5);
    case 6: return in(FR_6);
    case 7: return in(FR_7);
    case 8: return in(FR_8);
    case 9: return in(FR_9);
    case 10: return in(FR_10);
    case 11: return in(FR_11);
    case 12: return in(FR_12);
    default: return false;
  }
}

// One accented letter settles the matter, even for a word in no list. Otherwise the fragment is
// split at its apostrophes and every part must be listed: "l'idee" becomes "l" and "idee" and
// passes, while a single unknown part fails the whole.
bool is_likely_french_fragment_token(std::string_view fragment) {
  if (fragment.empty()) return false;
  std::string spaced;
  std::size_t pos = 0;
  while (pos < fragment.size()) {
    const char32_t c = unicode::next_scalar(fragment, pos);
    if (std::find(FRENCH_ACCENTED_LETTERS.begin(), FRENCH_ACCENTED_LETTERS.end(), c) !=
        FRENCH_ACCENTED_LETTERS.end()) {
      return true;
    }
    if (is_apostrophe(c)) {
      spaced.push_back(' ');
    } else {
      unicode::append_utf8(spaced, c);
    }
  }
  for (const std::string_view word : unicode::split_white_space(spaced)) {
    if (!is_known_french_word_no_accent(word)) return false;
  }
  return true;
}

// Unlike the two retry tests this takes no is_final, so a last chunk is judged like the others.
// For "ok i'm là" the tallies are two English-like, one French-marked and one punctuated, which
// gives true.
bool is_suspicious_hybrid_language_chunk(std::string_view text, std::string_view language,
                                         std::uint64_t chunk_samples) {
  if (!is_french(language) || chunk_samples > 96'000) return false;
  const auto fragments = tokenize_language_fragments(text);
  if (fragments.empty() || fragments.size() > 10) return false;
  std::size_t english_like = 0;
  std::size_t french_marked = 0;
  std::size_t punctuated = 0;
  for (const std::string& f : fragments) {
    // Short French words count here too: "je" raises both the English-like and the French-marked
    // tally.
    if (contains(HYBRID_ENGLISH_MARKERS, f) || (is_ascii_word(f) && f.size() < 4)) ++english_like;
    const bool accented = std::any_of(HYBRID_FRENCH_ACCENTS.begin(), HYBRID_FRENCH_ACCENTS.end(),
                                      [&f](std::string_view a) { return f.find(a) != std::string::npos; });
    if (contains(HYBRID_FRENCH_MARKERS, f) || accented) ++french_marked;
    if (has_non_alphanumeric(f)) ++punctuated;
  }
  // All three conditions must hold; without an apostrophe or inner mark in some fragment the chunk
  // passes, however English it looks.
  return english_like >= 2 && french_marked < 3 && punctuated >= 1;
}

// Meant for one to four fragments, where a single English marker is enough unless every fragment
// reads as French.
bool should_force_short_chunk_context_retry(std::string_view text, std::string_view language,
                                            std::uint64_t chunk_samples, bool is_final) {
  if (is_final || !is_french(language) || chunk_samples > 48'000) return false;
  const auto fragments = tokenize_language_fragments(text);
  const std::size_t n = fragments.size();
  if (n == 0 || n > 4) return false;
  std::size_t markers = 0;
  std::size_t french = 0;
  std::size_t unlisted = 0;
  for (const std::string& f : fragments) {
    const bool listed = contains(SHORT_CHUNK_ENGLISH_MARKERS, f);
    const bool ascii = is_ascii_word(f);
    const bool likely_french = is_likely_french_fragment_token(f);
    // The length rule also catches French words such as "je", which is why the all-French check
    // below has to come before the markers are weighed.
    if (listed || (ascii && f.size() < 3)) ++markers;
    if (likely_french) ++french;
    if (ascii && !likely_french && !listed) ++unlisted;
  }
  // "je vais" has one marker, yet both words are known French, so no retry is asked for.
  if (french == n) return false;
  // The last clause matters for a lone fragment: "hello" alone gives true, whereas "bonjour
  // docteur" has one unlisted word out of two and gives false.
  return markers >= 1 || unlisted >= 2 || (n < 3 && unlisted == n);
}

// Covers longer chunks of five to twenty fragments and needs both languages present. An unaccented
// word missing from the FR lists counts as English here, so adding a word to those lists can
// change the outcome of both retry tests.
bool should_force_mixed_chunk_context_retry(std::string_view text, std::string_view language,
                                            std::uint64_t chunk_samples, bool is_final) {
  if (is_final || !is_french(language) || chunk_samples < 48'000 || chunk_samples > 128'000) return false;
  const auto fragments = tokenize_language_fragments(text);
  if (fragments.size() < 5 || fragments.size() > 20) return false;
  std::size_t english = 0;
  std::size_t french = 0;
  std::size_t run = 0;
  std::size_t longest_run = 0;
  for (const std::string& f : fragments) {
    const bool likely_french = is_likely_french_fragment_token(f);
    const bool english_like =
        contains(MIXED_CHUNK_ENGLISH_MARKERS, f) || (is_ascii_word(f) && f.size() >= 3 && !likely_french);
    if (likely_french) ++french;
    if (english_like) {
      ++english;
      // The run is raised before the comparison, so the current fragment is included; a fragment
      // that is not English-like resets it to zero.
      longest_run = std::max(longest_run, ++run);
    } else {
      run = 0;
    }
  }
  if (english < 2 || french < 2) return false;
  // Two English words suffice only side by side: "on fait the design vite" gives true with a run
  // of two, "on fait the projet cloud" gives false because "projet" breaks the run.
  return english >= 3 || longest_run >= 2;
}

}  // namespace brindlow::text::language
