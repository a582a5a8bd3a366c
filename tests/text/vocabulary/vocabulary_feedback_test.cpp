/*
 * Covers learning from user corrections: terms are extracted from the expected and the transcribed
 * text, and those missing from the transcript are promoted in the store. Misheard terms are then
 * paired with missing ones and recorded as variants if they are similar enough. The first tests
 * pin the parts this rests on, namely extraction, stop words and the similarity check. The fixture
 * then runs whole corrections against one store, so successive calls within a test build on each
 * other's entries.
 */
#include "text/vocabulary/vocabulary_feedback.h"

#include <gtest/gtest.h>

#include "text/vocabulary/vocabulary_store.h"

namespace brindlow::text::vocabulary {
namespace {

using Words = std::vector<std::string>;

TEST(SessionTermExtraction, RanksByScoreLengthAndBytes) {
  struct Case {
    const char* text;
    Words seeds;
    Words terms;
  };
  // The first spelling met is kept when terms merge, and merging folds ASCII case alone: Vexlon's
  // three forms become one term, while École and école remain two. Seeds are trimmed and outrank
  // plain words from the text. C++ is accepted as a seed although the text scan yields nothing for
  // it.
  const std::vector<Case> cases{
      {"Deploy the Vexlon cluster, then vexlon-ui", {}, {"vexlon-ui", "Deploy", "Vexlon", "cluster"}},
      {"Vexlon vexlon VEXLON", {}, {"Vexlon"}},
      {"(Quorbit).", {}, {"Quorbit"}},
      {"C++", {}, {}},
      {"config.yaml Config.yaml", {}, {"config.yaml"}},
      {"École école", {}, {"École", "école"}},
      {"restart broker", {" Quorbit ", "C++"}, {"Quorbit", "C++", "restart", "broker"}},
      {"", {"kube", "KUBE"}, {"kube"}},
      {"because toutes about", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(extract_session_terms(c.text, c.seeds), c.terms) << c.text;
}

TEST(SessionTermExtraction, KeepsSixteenTermsAndScoresRepeatsTogether) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "word" + std::string(1, static_cast<char>('a' + i)) + " ";
  // The loop ends at 'a' + 19, which is t, so this wordt is its second occurrence. That lifts it
  // above the other words of the loop, which all have equal score and length and therefore follow
  // in byte order.
  text += "Vexlon vexlon VEXLON wordt";
  const Words terms = extract_session_terms(text, {});
  ASSERT_EQ(terms.size(), MAX_SESSION_TERMS);
  EXPECT_EQ(terms[0], "Vexlon");  // 3 + 1 + 3
  EXPECT_EQ(terms[1], "wordt");   // met twice
  EXPECT_EQ(terms[2], "worda");

  Words seeds;
  for (int i = 0; i < 16; ++i) seeds.push_back("seed" + std::to_string(i));
  // The seeds fill all 16 places, so even the capitalised names, which score well in the text
  // above, find no room. A result of 0 from rfind means the term starts with "seed".
  for (const std::string& term : extract_session_terms("Vexlon Quorbit cluster", seeds)) {
    EXPECT_EQ(term.rfind("seed", 0), 0u) << term << " beat 16 seed terms";
  }
}

TEST(SessionTermStopWords, AreExactlyTheListedWords) {
  for (const char* word : {"the", "ils", "that", "tous", "where", "elles", "toutes", "because"}) {
    EXPECT_TRUE(is_stop_term(word)) << word;
  }
  // The lookup is exact and does not fold case, so a caller has to pass the lower-case form. The
  // longer words show that a listed word as a mere prefix does not count.
  for (const char* word : {"The", "a", "", "comme", "thee", "becausee"}) EXPECT_FALSE(is_stop_term(word)) << word;
}

TEST(FeedbackVariant, NeedsLengthSimilarityAndTheSameStartUnlessIdentifierLike) {
  struct Case {
    std::string canonical;
    std::string variant;
    bool safe;
  };
  const std::string fifty(50, 'a');
  // Index 0 keeps its 'a', so both strings start alike and only the similarity can decide. With 16
  // changes it is 1 - 16/50 = 0.68, which passes; one change more falls just under the limit.
  std::string seventeen_off = fifty;
  for (int i = 1; i <= 17; ++i) seventeen_off[static_cast<std::size_t>(i)] = 'b';
  std::string sixteen_off = fifty;
  for (int i = 1; i <= 16; ++i) sixteen_off[static_cast<std::size_t>(i)] = 'b';
  const std::vector<Case> cases{
      {"Vexlon", "fexlon", true},    // identifier-like through its capital
      {"vexlon", "fexlon", false},   // another first letter
      {"teapot", "teapots", true},   // 1 - 1/7
      {"tonic", "tunica", true},     // 1 - 2/6
      {"tonic", "tinac", false},     // 0.6
      {fifty, seventeen_off, false}, // 0.6599999999999999
      {fifty, sixteen_off, true},
      {"vexlon", "VEXLON", false},   // the same term
      {"vex", "vexl", false},        // too short
      {"where", "wherf", false},     // stop term
      {"kube-ui", "cube-ui", true},  // identifier-like through the hyphen
  };
  for (const auto& c : cases) {
    EXPECT_EQ(safe_feedback_variant(c.canonical, c.variant), c.safe) << c.canonical << " / " << c.variant;
  }
  // The comparison is exact because the form of the calculation matters: 33.0 / 50.0 rounds to a
  // slightly larger double than this subtraction does.
  EXPECT_EQ(term_similarity(fifty, seventeen_off), 1.0 - 17.0 / 50.0);
  EXPECT_LT(term_similarity(fifty, seventeen_off), MIN_VARIANT_SIMILARITY);
  // Two empty terms have a longest length of zero, so they need a result of their own instead of a
  // division by it.
  EXPECT_EQ(term_similarity("", ""), 1.0);
  // One substitution in five scalars gives 0.8. Counted in UTF-8 bytes, é takes two, and the
  // result would be 1 - 2/6.
  EXPECT_DOUBLE_EQ(term_similarity("école", "ecole"), 0.8) << "distance counts scalars, not bytes";
}

class FeedbackLearning : public ::testing::Test {
 protected:
  // Without an application context, the model and language lead to exactly the two scopes listed
  // in scopes_.
  void learn(std::string_view expected, std::string_view actual, const Words& seeds = {}, std::uint64_t now = 1000) {
    store_.learn_feedback_correction(std::nullopt, "m1", "en", expected, actual, seeds, now);
  }
  // Returns null if the scope or the key is absent. The pointer refers into store_, so the tests
  // look an entry up again after another learn call.
  const VocabularyEntry* entry(const std::string& scope, const std::string& key) const {
    auto s = store_.scopes.find(scope);
    if (s == store_.scopes.end()) return nullptr;
    auto e = s->second.find(key);
    return e == s->second.end() ? nullptr : &e->second;
  }
  const Words scopes_ = {"language:en", "model_language:m1:en"};
  VocabularyStore store_;
};

TEST_F(FeedbackLearning, AMisheardNamePromotesTheTermAndRecordsTheVariantInEveryScope) {
  learn("Restart the Vexlon broker", "Restart the fexlon broker");
  for (const std::string& scope : scopes_) {
    const VocabularyEntry* vexlon = entry(scope, "vexlon");
    ASSERT_NE(vexlon, nullptr) << scope;
    EXPECT_EQ(vexlon->canonical_word, "Vexlon");
    EXPECT_EQ(vexlon->promotion_count, 1u);
    EXPECT_EQ(vexlon->last_used_at_ms, 1000u);
    EXPECT_EQ(vexlon->observed_variants, (Words{"Vexlon", "fexlon"}));
    // The canonical word is listed among the variants but has no count here; counts belong to
    // mishearings and use the folded key.
    EXPECT_EQ(vexlon->observed_variant_counts, (std::unordered_map<std::string, std::uint32_t>{{"fexlon", 1}}));
    EXPECT_EQ(store_.scopes.at(scope).size(), 1u) << "terms heard right are not learned";
  }

  // Another case of the same mishearing counts under one key and keeps the
  // first written form.
  learn("Restart the Vexlon broker", "Restart the Fexlon broker", {}, 2000);
  const VocabularyEntry* vexlon = entry("language:en", "vexlon");
  EXPECT_EQ(vexlon->promotion_count, 2u);
  EXPECT_EQ(vexlon->observed_variant_counts.at("fexlon"), 2u);
  EXPECT_EQ(vexlon->observed_variants, (Words{"Vexlon", "fexlon"}));

  // A later feedback in capitals takes over the canonical form.
  learn("VEXLON", "", {}, 3000);
  vexlon = entry("model_language:m1:en", "vexlon");
  EXPECT_EQ(vexlon->canonical_word, "VEXLON");
  EXPECT_EQ(vexlon->promotion_count, 3u);
  // VEXLON differs from the listed Vexlon by case alone, so it adds no variant and the stored
  // spelling stands. The empty transcript offers nothing to pair, yet the promotion still counted.
  EXPECT_EQ(vexlon->observed_variants, (Words{"Vexlon", "fexlon"}));
}

TEST_F(FeedbackLearning, ManyDifferencesPromoteWithoutPairing) {
  // Five custom words missing from the transcript: promoted, no variant.
  learn("status", "statos", {"Alphax", "Betaxx", "Gammax", "Deltax", "Epsilo"});
  // statos alone would be a fitting variant of status (1 - 1/6, same first letter). With six terms
  // missing, pairing is left out for the whole correction, while promotion still reaches each of
  // them.
  for (const char* key : {"alphax", "betaxx", "gammax", "deltax", "epsilo", "status"}) {
    const VocabularyEntry* e = entry("language:en", key);
    ASSERT_NE(e, nullptr) << key;
    EXPECT_TRUE(e->observed_variant_counts.empty()) << key;
  }
  // Five misheard terms against one missing term: no pairing either.
  learn("Quorbit", "Quorbat alpha1 beta2 gamma3 delta4");
  // Quorbat is one letter away from Quorbit, so here too the number of candidates and not the
  // similarity prevents the pairing.
  EXPECT_TRUE(entry("language:en", "quorbit")->observed_variant_counts.empty());
}

TEST_F(FeedbackLearning, AMisheardTermPairsWithOneMissingTermOnly) {
  // Both resemble Vexlin equally; Vexlan ranks first (bytes) and takes it.
  learn("Vexlon Vexlan", "Vexlin");
  EXPECT_EQ(entry("language:en", "vexlan")->observed_variant_counts.count("vexlin"), 1u);
  // Vexlon was missing as well and has its entry through promotion, which is why the lookup finds
  // one. The single misheard term was already used up.
  EXPECT_TRUE(entry("language:en", "vexlon")->observed_variant_counts.empty());
}

TEST_F(FeedbackLearning, TheSecondPassCreatesNothingAndKeepsEightVariantsCanonicalFirst) {
  VocabularyEntry seeded;
  seeded.canonical_word = "Vexlon";
  seeded.observed_variants = {"Vexlon", "stray"};  // "stray" has no count
  for (int i = 0; i < 9; ++i) {
    std::string variant = "Vexlo" + std::string(1, static_cast<char>('a' + i));
    seeded.observed_variants.push_back(variant);
    // The counts run from 10 for vexloa to 18 for vexloi. Their keys are in lower case, while the
    // variant list keeps the written form.
    seeded.observed_variant_counts[std::string("vexlo") + static_cast<char>('a' + i)] = static_cast<std::uint32_t>(10 + i);
  }
  store_.scopes["language:en"]["vexlon"] = seeded;
  learn("Vexlon", "Vexlob", {}, 5000);
  const VocabularyEntry* vexlon = entry("language:en", "vexlon");
  // After the canonical word come the seven highest counts: i 18, h 17, g 16, f 15, e 14, d 13,
  // then b with 12. Vexloc, Vexloa and the uncounted stray fall out, and the counts are pruned
  // along with the list.
  ASSERT_EQ(vexlon->observed_variants.size(), MAX_OBSERVED_VARIANTS);
  EXPECT_EQ(vexlon->observed_variants[0], "Vexlon");
  EXPECT_EQ(vexlon->observed_variants[1], "Vexloi");  // count 18
  EXPECT_EQ(vexlon->observed_variants[7], "Vexlob");  // 11 + 1 = 12 ties Vexloc, bytes decide
  EXPECT_EQ(vexlon->observed_variant_counts.count("vexloa"), 0u) << "a dropped variant loses its count";
  EXPECT_EQ(vexlon->observed_variant_counts.count("vexlon"), 0u);
  EXPECT_EQ(vexlon->observed_variant_counts.size(), 7u);
  // The first pass made the entry of the model scope; the second pass
  // found it and paired there too.
  EXPECT_EQ(entry("model_language:m1:en", "vexlon")->observed_variant_counts.at("vexlob"), 1u);
}

}  // namespace
}  // namespace brindlow::text::vocabulary
