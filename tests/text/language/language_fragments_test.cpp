// Word fragments and the French chunk heuristics.
#include "text/language/language_fragments.h"

#include <gtest/gtest.h>

namespace brindlow::text::language {
namespace {

using Fragments = std::vector<std::string>;

// Pins that marks are cut from the edges of a fragment while those inside stay, so "3.5" and
// "c'est-à-dire" come out whole. Apostrophes stay even at the edges, and a piece made only of
// marks gives no fragment at all.
TEST(LanguageFragments, Tokenise) {
  const std::vector<std::pair<std::string, Fragments>> cases{
      {"  «Bonjour,»  ", {"bonjour"}},
      {"C'EST-À-DIRE!", {"c'est-à-dire"}},
      {"...", {}},
      {"", {}},
      {"version 3.5, peut-être\u2019", {"version", "3.5", "peut-être\u2019"}},
      {"'quoted'", {"'quoted'"}},
      {"HELLO World I", {"hello", "world", "i"}},
  };
  for (const auto& [text, fragments] : cases) EXPECT_EQ(tokenize_language_fragments(text), fragments) << text;
}

// The lookup takes lowercase words exactly as spelled: "deja" is found but "déjà" is not, and one
// extra letter on "applications" is enough to miss.
TEST(LanguageFragments, KnownFrenchWords) {
  for (const char* yes : {"l", "d", "deja", "français", "applications", "wesh", "ok"}) {
    EXPECT_TRUE(is_known_french_word_no_accent(yes)) << yes;
  }
  for (const char* no : {"Bonjour", "déjà", "lesquelles2", "", "applicationss"}) {
    EXPECT_FALSE(is_known_french_word_no_accent(no)) << no;
  }
}

// A leading l and apostrophe count, straight or curly, but "d'accord" does not, and a lone
// apostrophe does.
TEST(LanguageFragments, LikelyFrenchFragment) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"été", true}, {"âge", false}, {"l'homme", true}, {"d'accord", false}, {"'", true},
      {"l\u2019homme", true}, {"", false}, {"hello", false}};
  for (const auto& [fragment, french] : cases) EXPECT_EQ(is_likely_french_fragment_token(fragment), french) << fragment;
}

TEST(LanguageFragments, HybridChunk) {
  // The upper limit is inclusive: 96'000 samples still qualify and 96'001 do not. The language
  // code must be exactly "fr".
  const std::vector<std::tuple<std::string, std::string, std::uint64_t, bool>> cases{
      {"ok the fish c'est", "fr", 40'000, true},
      {"ok the fish c'est", "fr", 96'000, true},
      {"ok the fish c'est", "fr", 96'001, false},
      {"ok the fish c'est", "en", 40'000, false},
      {"ok the fish", "fr", 40'000, false},
      {"ok the fish c'est", "FR", 40'000, false},
  };
  for (const auto& [text, language, samples, expected] : cases) {
    EXPECT_EQ(is_suspicious_hybrid_language_chunk(text, language, samples), expected) << text << " " << samples;
  }
}

TEST(LanguageFragments, ShortChunk) {
  // Columns are text, samples, is_final and the expected answer. "hello" shows the limits: the
  // same text stops forcing a retry once the chunk is final or lasts 48'001 samples.
  const std::vector<std::tuple<std::string, std::uint64_t, bool, bool>> cases{
      {"hello", 30'000, false, true},   {"bonjour", 30'000, false, false}, {"hello", 30'000, true, false},
      {"hello", 48'001, false, false},  {"the", 30'000, false, true},      {"xyzzy plugh", 30'000, false, true},
      {"je suis la maintenant ici", 30'000, false, false},
  };
  for (const auto& [text, samples, is_final, expected] : cases) {
    EXPECT_EQ(should_force_short_chunk_context_retry(text, "fr", samples, is_final), expected) << text;
  }
}

TEST(LanguageFragments, MixedChunk) {
  // Seven fragments, with "the design" in the middle of French. The second row puts "chose"
  // between those two words and no longer qualifies.
  const std::string run = "je crois que the design est bon";
  // 48'000 samples are enough and 47'999 are not. Three runs joined by two "et" make 3 x 7 + 2 =
  // 23 fragments, which is too many.
  const std::vector<std::tuple<std::string, std::uint64_t, bool>> cases{
      {run, 64'000, true},
      {"je crois que the chose design est bon", 64'000, false},
      {run, 48'000, true},
      {run, 47'999, false},
      {run, 128'001, false},
      {"je the design bon", 64'000, false},  // 4 fragments
      {run + " et " + run + " et " + run, 64'000, false},  // 23 fragments
  };
  for (const auto& [text, samples, expected] : cases) {
    EXPECT_EQ(should_force_mixed_chunk_context_retry(text, "fr", samples, false), expected) << text << " " << samples;
  }
  // The same run at 64'000 samples qualifies above, so here only the final flag, and then only the
  // language, can turn the answer to false.
  EXPECT_FALSE(should_force_mixed_chunk_context_retry(run, "fr", 64'000, true));
  EXPECT_FALSE(should_force_mixed_chunk_context_retry(run, "en", 64'000, false));
}

}  // namespace
}  // namespace brindlow::text::language
