#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "text/parakeet_text/french.h"

namespace brindlow::text::parakeet_text {
namespace {

constexpr const char* SWITCH = "BRINDLOW_ENABLE_TARGETED_FRENCH_PARAKEET_REWRITES";

// Sets the switch for one test and puts back what was there.
class SwitchValue {
 public:
  explicit SwitchValue(const char* value) {
    if (const char* old = std::getenv(SWITCH)) saved_ = old;
    if (value != nullptr)
      ::setenv(SWITCH, value, 1);
    else
      ::unsetenv(SWITCH);
  }
  ~SwitchValue() {
    if (saved_)
      ::setenv(SWITCH, saved_->c_str(), 1);
    else
      ::unsetenv(SWITCH);
  }

 private:
  std::optional<std::string> saved_;
};

struct FrenchCase {
  const char* in;
  const char* out;
};

TEST(FrenchArtifacts, SwitchTruthTable) {
  struct Row {
    const char* value;  // nullptr: unset
    bool on;
  };
  const Row rows[] = {
      {nullptr, false}, {"", false},      {"1", true},      {"on", true},       {"yes", true},
      {"true", true},   {" TRUE ", true}, {"\tOn\n", true}, {"Yes", true},      {"2", false},
      {"enabled", false}, {"y", false},   {"0", false},     {"false", false},   {"1 1", false},
      {"\xFF" "1", false}, {"tru\xC3", false},
  };
  for (const auto& row : rows) {
    SwitchValue value(row.value);
    EXPECT_EQ(targeted_french_rewrites_enabled(), row.on) << (row.value ? row.value : "(unset)");
    EXPECT_EQ(normalize_parakeet_french_artifacts("quelque hesitation and pause"),
              row.on ? "quelques hésitations et quelques pauses" : "quelque hesitation and pause")
        << (row.value ? row.value : "(unset)");
  }
}

TEST(FrenchArtifacts, TargetedRewritesWhenSwitchedOn) {
  SwitchValue value("1");
  const FrenchCase cases[] = {
      {"and see the transcription rest coherent", "et voir si la transcription reste cohérente"},
      {"et ce test dans...veut voir si", "et ce test doit montrer si"},
      {"et ce test dans... veut voir si", "et ce test doit montrer si"},
      {"et ce test dans...montre tout", "et ce test doit montrer si montre tout"},
      {"trente second one minute or presque de minute", "trente secondes une minute ou presque deux minutes"},
      {"continue to suit correctment", "continue de suivre correctement"},
      {"so passengement on angle", "sans passer soudainement en anglais"},
      {"en cas. quelque chose", "en quelque chose"},
      {"quand je parle l'entend", "quand je parle longtemps"},
      {"le mot même quand", "le texte meme quand"},
      {"want to see the autocorrection parler rest comprehensible on the text final side of "
       "repetition bizarre",
       "veut voir si les auto corrections parlées restent compréhensibles dans le texte final sans "
       "créer de répétitions bizarres"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_parakeet_french_artifacts(c.in), c.out) << c.in;
}

TEST(FrenchArtifacts, ArtifactPass) {
  SwitchValue value(nullptr);
  const FrenchCase cases[] = {
      // Double-encoded letters become plain letters; only known words get
      // their accent back.
      {"\xC3\x83\xC2\xA9tait", "etait"},
      {"fa\xC3\x83\xC2\xA7on \xC3\x83\xC2\xA0 c\xC3\x83\xC2\xB4t\xC3\x83\xC2\xA9", "facon a cote"},
      {"l\xC3\xA2\xE2\x82\xAC\xE2\x84\xA2" "eau\xC3\xA2\xE2\x82\xAC\xC2\xA6", "l'eau..."},
      {"\xC3\x83\xC2\xA9" "crit", "écrit"},
      // Mishearings, always on.
      {"le son restable", "le son reste stable"},
      {"Hallo tout le monde", "Allo tout le monde"},
      // "la vraie vie" may well be the subject.
      {"parce que la vraie vie est dure", "parce que la vraie vie est dure"},
      // Without the switch the targeted phrases stay.
      {"continue to suit correctment", "continue to suit correctment"},
      // Accents: the right form as written, whatever the case of the match.
      {"Creer un compte", "créer un compte"},
      {"VERIFIER les repetitions", "vérifier les répétitions"},
      {"creerons", "creerons"},
      {"cette dicte longue", "cette dictée longue"},
      {"cette dicté longue", "cette dictée longue"},
      {"Dicte longue", "Dicte longue"},
      // Whole words only.
      {"il dicte longuement la lettre", "il dicte longuement la lettre"},
      {"une dicte longue.", "une dictée longue."},
      {"un\n\ndeux  trois", "un deux trois"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_parakeet_french_artifacts(c.in), c.out) << c.in;
}

TEST(FrenchArtifacts, ReplaceFrenchWord) {
  EXPECT_EQ(replace_french_word("Etait-ce etait", "etait", "était"), "était-ce était");
  EXPECT_EQ(replace_french_word("etaient", "etait", "était"), "etaient");
  // The wrong word is matched literally, never as a pattern.
  EXPECT_EQ(replace_french_word("a.b axb", "a.b", "c"), "c axb");
  EXPECT_EQ(replace_french_word("(x) y", "(x", "z"), "(x) y");
  EXPECT_EQ(replace_french_word("prix $1", "prix", "$2"), "$2 $1");
}

TEST(FrenchRepairs, WholeBranch) {
  SwitchValue value(nullptr);
  const FrenchCase cases[] = {
      // Question forms and elisions; inserted forms are lower case.
      {"Qu est ce que c est", "qu'est-ce que c'est"},
      {"est ce que tu viens", "est-ce que tu viens"},
      {"jusqu a demain", "jusqu'a demain"},
      {"quelqu une", "quelqu'une"},
      {"lorsqu il part puisqu elle reste", "lorsqu'il part puisqu'elle reste"},
      {"qu on verra", "qu'on verra"},
      {"C est l homme", "C'est l'homme"},
      {"j habite à l école", "j'habite à l'école"},
      {"l chat", "l chat"},
      // Accents.
      {"Etait", "était"},
      {"les problemes de securite", "les problèmes de sécurité"},
      {"ete", "été"},
      {"deja fait, tres bien", "déjà fait, très bien"},
      {"etes", "etes"},
      // Phrase repairs, where "marié" follows "être": elsewhere the pattern is
      // a woman called Marie, a bride, or a clause with its own subject.
      {"il est marié a dix enfants", "il est marié et a dix enfants"},
      {"Elle est deja mariee a une enfant", "Elle est déjà mariée et a une enfant"},
      {"je suis MARIÉE à 3 enfants", "je suis mariée et a 3 enfants"},
      {"Marie a deux enfants", "Marie a deux enfants"},
      {"Hier, Marie a trois enfants à garder", "Hier, Marie a trois enfants à garder"},
      {"la mariée a deux enfants", "la mariée a deux enfants"},
      {"le plan est simple et est evident", "le plan est simple et est évident"},
      // "est ce que" is the question where nothing before it can be the
      // subject of "est"; after one it is the verb and its object.
      {"c'est ce que je veux", "c'est ce que je veux"},
      {"le problème est ce que tu dis", "le problème est ce que tu dis"},
      {"Tout ce qui compte est ce que tu fais.", "Tout ce qui compte est ce que tu fais."},
      {"Est ce que tu viens", "est-ce que tu viens"},
      {"Qu'est ce que tu veux", "Qu'est-ce que tu veux"},
      {"Bon, est ce que ça marche", "Bon, est-ce que ça marche"},
      {"Alors est ce que tu viens", "Alors est-ce que tu viens"},
      {"Il pleut. Mais est ce que tu viens", "Il pleut. Mais est-ce que tu viens"},
      {"où est ce que tu vas", "où est-ce que tu vas"},
      // A lone letter is an elision the recogniser split in lower case or
      // opening a sentence; a capital inside one, or a letter after an
      // article or a number, is the letter itself.
      {"on s est vu et j ai ri", "on s'est vu et j'ai ri"},
      {"ce n est pas grave", "ce n'est pas grave"},
      {"Alors c est fini. L enfant dort", "Alors c'est fini. L'enfant dort"},
      {"la vitamine C est utile", "la vitamine C est utile"},
      {"le plan D a échoué", "le plan D a échoué"},
      {"un s en fin de mot", "un s en fin de mot"},
      {"le l est muet", "le l est muet"},
      {"il dit « c est fini » et (j ai ri)", "il dit « c'est fini » et (j'ai ri)"},
      {"mesurer 5 m au sol", "mesurer 5 m au sol"},
      {"les options -l et -L", "les options -l et -L"},
      {"il n a plus rien, il n a jamais su", "il n'a plus rien, il n'a jamais su"},
      {"si n est zéro ou n est pair", "si n est zéro ou n est pair"},
      {"le type est b, c ou u", "le type est b, c ou u"},
      {"bloc : c indique la taille", "bloc : c indique la taille"},
      {"une taille de n unités ne correspond pas", "une taille de n unités ne correspond pas"},
      {"c en est trop", "c'en est trop"},
      // The English "and" before a French word.
      {"and les enfants", "et les enfants"},
      {"And nous", "Et nous"},
      {"And  je", "Et je"},
      {"and then", "and then"},
      {"Bonjour , ça va ?", "Bonjour, ça va?"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(repair_parakeet_french_text(c.in), c.out) << c.in;
}

// With the targeted rewrites on, the guarded repairs run wherever their
// pattern matches, as the recogniser's own mistakes need.
TEST(FrenchRepairs, GuardedRepairsEverywhereWhenSwitchedOn) {
  SwitchValue value("1");
  const FrenchCase cases[] = {
      {"et est evident", "et il est évident"},
      {"Mais est évident", "Mais il est évident"},
      {"mariee a une enfant", "mariée et a une enfant"},
      {"marié a dix enfants", "marié et a dix enfants"},
      {"MARIÉE à 3 enfants", "mariée et a 3 enfants"},
      {"Marie a deux enfants", "marié et a deux enfants"},
      {"c'est ce que je veux", "c'est-ce que je veux"},
      {"la vitamine C est utile", "la vitamine C'est utile"},
      {"un s en fin de mot", "un s'en fin de mot"},
      {"parce que la vraie vie", "parce que dans la vraie vie"},
  };
  for (const auto& c : cases) EXPECT_EQ(repair_parakeet_french_text(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace brindlow::text::parakeet_text
