// Custom word correction: thresholds, runs, acronyms, case forms and the
// camel-case pass.
#include "speech/transcription_custom_words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brindlow::speech {
namespace {

TEST(CustomWords, EmptyListLeavesTheTextAlone) {
  EXPECT_EQ(apply_custom_words("  keep   this\tspacing ", {}, 0.1), "  keep   this\tspacing ");
}

TEST(CustomWords, ThresholdIsCappedAtATenthAndNeverNegative) {
  EXPECT_DOUBLE_EQ(effective_word_correction_threshold(0.18), 0.1);
  EXPECT_DOUBLE_EQ(effective_word_correction_threshold(0.05), 0.05);
  for (const double bad : {-0.5, -1e300, std::nan(""), -std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(effective_word_correction_threshold(bad), 0.0) << bad;
    // Nothing is corrected, and nothing is undefined on the way.
    EXPECT_EQ(apply_custom_words("kubernetis", {"Kubernetes"}, effective_word_correction_threshold(bad)),
              "kubernetis");
  }
}

// Names are written with accents the recogniser usually leaves off, and a
// spoken name can come out in pieces around punctuation.
TEST(CustomWords, AccentedNamesAndPunctuatedRuns) {
  struct Case {
    std::vector<std::string> words;
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases{
      {{"José"}, "ask jose today", "ask José today"},
      {{"Hélène"}, "helene said", "Hélène said"},
      {{"Zoé"}, "call zoe.", "call Zoé."},
      {{"Jérôme"}, "Jerome, thanks", "Jérôme, thanks"},
      {{"Jérôme"}, "JEROME", "JÉRÔME"},
      {{"François"}, "francois", "François"},
      {{"Søren"}, "soren", "Søren"},
      // One real edit still needs the Soundex bonus on a short name.
      {{"Hélène"}, "heleni", "Hélène"},
      {{"Zoé"}, "zoo", "zoo"},
      // Accents count as characters, not bytes: one edit away on ten.
      {{"Kubernetes"}, "kubernétis", "Kubernetes"},
      // Punctuation-only words are no stop words: the run still joins.
      {{"GitHub"}, "git - hub", "GitHub"},
      {{"GitHub"}, "on git / hub", "on GitHub"},
      {{"GitHub"}, "git the hub", "git the hub"},
  };
  for (const auto& c : cases) EXPECT_EQ(apply_custom_words(c.text, c.words, 0.1), c.expected) << c.text;
  // The camel-case pass alone (the word pass matches nothing at 0): whole
  // words in any case, accented capitals too.
  EXPECT_EQ(apply_custom_words("à école normale", {"ÉcoleNormale"}, 0.0), "à ÉcoleNormale");
  EXPECT_EQ(apply_custom_words("hub spotter", {"HubSpot"}, 0.0), "hub spotter");
}

TEST(CustomWords, CorrectionTable) {
  struct Case {
    std::vector<std::string> words;
    std::string text;
    std::string expected;
  };
  const std::string long_word(51, 'a');
  const std::vector<Case> cases{
      // Distance 1 of 10 bytes scores 0.1, which only the Soundex bonus brings under 0.1.
      {{"Kubernetes"}, "kubernetis", "Kubernetes"},
      {{"Kubernetes"}, "xubernetes", "xubernetes"},
      {{"Kubernetes"}, "Kubernetis, then", "Kubernetes, then"},
      {{"Kubernetes"}, "KUBERNETIS", "KUBERNETES"},
      {{"Kubernetes"}, "KUBERNETIS,", "Kubernetes,"},
      {{"NASA"}, "the n a s a launch", "the NASA launch"},
      {{"NASA"}, "en a s a", "NASA"},
      {{"ok"}, "OK!", "Ok!"},
      {{"ok"}, "okk", "okk"},
      {{"GitHub"}, "push to git hub now", "push to GitHub now"},
      {{"GitHub"}, "Git Hub", "GitHub"},
      {{"thecat"}, "the cat", "the cat"},
      {{"Landover"}, "land and over", "land and over"},
      {{"A" + long_word.substr(1)}, long_word, long_word},
      {{"Brindlow"}, "open   brindlo  today", "open Brindlow today"},
      // Longer runs are tried first, but a run is taken only when each of
      // its words brings it closer: "now" is not part of "Brindlow".
      {{"Brindlow"}, "open brindlo now", "open Brindlow now"},
      {{"PostgreSQL"}, "we use postgre sql daily", "we use PostgreSQL daily"},
      {{"Zyx"}, "   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(apply_custom_words(c.text, c.words, 0.1), c.expected) << c.text;
}

// Words without Latin letters have no phonetic key: they match by spelling
// alone, and a run never takes in a word it does not replace.
TEST(CustomWords, WordsOfOtherScriptsMatchBySpellingAlone) {
  struct Case {
    std::vector<std::string> words;
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases{
      // One letter on four: only a shared phonetic key would let it through.
      {{"Маша"}, "Саша пришла домой", "Саша пришла домой"},
      {{"Москва"}, "я учусь в москве", "я учусь в москве"},
      {{"Москва"}, "я живу в москва", "я живу в Москва"},
      // Spelling alone still corrects one letter on twelve.
      {{"Константинов"}, "константинав пришёл", "Константинов пришёл"},
      {{"Αθήνα"}, "στην αθηνα", "στην Αθήνα"},
      // Digits alone have no key either.
      {{"2048"}, "call 2049 now", "call 2049 now"},
      // A Latin word keeps its key when the other word is not Latin.
      {{"Søren"}, "soren", "Søren"},
      {{"Маша"}, "masha", "masha"},
  };
  for (const auto& c : cases) EXPECT_EQ(apply_custom_words(c.text, c.words, 0.1), c.expected) << c.text;
}

TEST(CustomWords, CamelCasePassRestoresSpokenPieces) {
  // A zero threshold lets the word pass match nothing, so only the
  // camel-case pass can restore the word.
  EXPECT_EQ(apply_custom_words("try hub spot today", {"HubSpot"}, 0.0), "try HubSpot today");
}

TEST(CustomWords, MergedListKeepsCustomWordsAndCapsKeyTerms) {
  EXPECT_EQ(merge_custom_words({"Alpha"}, {" alpha ", "", "  Beta "}), (std::vector<std::string>{"Alpha", "Beta"}));
  std::vector<std::string> many(25, "w");
  EXPECT_EQ(merge_custom_words(many, {"extra"}).size(), 25u);
  std::vector<std::string> terms;
  for (int i = 0; i < 30; ++i) terms.push_back("t" + std::to_string(i));
  EXPECT_EQ(merge_custom_words({"x"}, terms).size(), MAX_KEY_TERMS);
}

TEST(CustomWords, Soundex) {
  const std::vector<std::pair<std::string, std::string>> codes{
      {"robert", "R163"}, {"rupert", "R163"}, {"ashcraft", "A261"}, {"tymczak", "T522"}, {"pfister", "P236"},
      {"a", "A000"},      {"", ""},           {"123", ""}};
  for (const auto& [word, code] : codes) EXPECT_EQ(soundex(word), code) << word;
}

TEST(CustomWords, LetterNames) {
  EXPECT_EQ(letter_name_ngram({"en", "a", "S.", "ay"}), "nasa");
  EXPECT_FALSE(letter_name_ngram({"n", "and"}));
}

}  // namespace
}  // namespace brindlow::speech
