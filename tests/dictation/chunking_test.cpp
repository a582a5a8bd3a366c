// Which dictations are chunked and with which sizes, and how the words two
// neighbouring chunk texts share at their boundary are removed.
#include "dictation/chunking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindlow::dictation::chunking {
namespace {

constexpr std::string_view V3 = "parakeet-tdt-0.6b-v3";

std::optional<ChunkVoiceStats> no_profile_stats() { return std::nullopt; }

TEST(ChunkingProfile, WithoutCatalogueEntryEveryLanguageGetsFifteenSecondChunks) {
  for (const char* language : {"fr", "en", "de", "auto", ""}) {
    auto profile = chunking_profile_for(std::nullopt, language, true, [] {
      ADD_FAILURE() << "the voice profile is not consulted without a model entry";
      return std::optional<ChunkVoiceStats>();
    });
    ASSERT_TRUE(profile.has_value()) << language;
    EXPECT_EQ(*profile, (ChunkingProfile{240'000, 24'000})) << language;
  }
}

TEST(ChunkingProfile, OnlyParakeetV3OutsideEnglishAndFrenchIsChunked) {
  struct Case {
    std::string_view model;
    std::string_view language;
    bool chunked;
  };
  const Case cases[] = {
      {V3, "en", false},          {V3, "fr", false},         {V3, "en-US", false},
      {V3, "fr-CA", false},       {V3, "auto", true},        {V3, "de", true},
      {V3, "", true},             {V3, "e", true},           {V3, "english", true},
      {"parakeet-tdt-0.6b-v3-multilingual", "es", true},   {"parakeet-tdt-0.6b-v3b", "de", false},
      {"parakeet-tdt-0.6b-v2", "de", false},               {"whisper-small", "de", false},
  };
  for (const auto& c : cases) {
    auto profile = chunking_profile_for(c.model, c.language, false, no_profile_stats);
    EXPECT_EQ(profile.has_value(), c.chunked) << c.model << " / " << c.language;
  }
}

TEST(ChunkingProfile, VoiceStatisticsShortenChunksAndTuneTheOverlap) {
  struct Case {
    const char* name;
    bool adaptive;
    std::optional<ChunkVoiceStats> stats;
    ChunkingProfile expected;
  };
  const Case cases[] = {
      {"no profile", true, std::nullopt, {4'080'000, 16'000}},
      {"profile without sessions", true, ChunkVoiceStats{0, 200.0f, 100.0f}, {4'080'000, 16'000}},
      {"setting off, fast with short pauses", false, ChunkVoiceStats{3, 170.0f, 100.0f}, {224'000, 20'480}},
      {"setting on, fast with short pauses", true, ChunkVoiceStats{3, 170.0f, 100.0f}, {224'000, 25'280}},
      {"setting on, 150 wpm, long pauses", true, ChunkVoiceStats{3, 150.0f, 800.0f}, {224'000, 16'640}},
      {"slow speaker with long pauses loses 80 ms", false, ChunkVoiceStats{1, 90.0f, 900.0f}, {224'000, 14'720}},
      {"pause of 0 ms adds nothing", false, ChunkVoiceStats{1, 100.0f, 0.0f}, {224'000, 16'000}},
  };
  for (const auto& c : cases) {
    auto profile = chunking_profile_for(V3, "de", c.adaptive, [&] { return c.stats; });
    ASSERT_TRUE(profile.has_value()) << c.name;
    EXPECT_EQ(*profile, c.expected) << c.name;
  }
}

TEST(ChunkingProfile, OverlapStaysWithinItsClampWhateverTheStatistics) {
  // 1,300 from the first adjustment + 120 + 160 stays under 1,600; a slow
  // speaker with long pauses loses 80 ms from 1,000 and stays above 700.
  auto fastest = chunking_profile_for(V3, "de", true, [] { return std::optional(ChunkVoiceStats{9, 400.0f, 10.0f}); });
  EXPECT_EQ(fastest->overlap_samples, 1'580u * 16);
  auto slowest = chunking_profile_for(V3, "de", true, [] { return std::optional(ChunkVoiceStats{9, 10.0f, 5'000.0f}); });
  EXPECT_EQ(slowest->overlap_samples, 920u * 16);
}

TEST(BoundaryWordKey, LowerCasesAndStripsOuterPunctuationOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"World!", "world"}, {"world...", "world"}, {"...", ""},           {"-", ""},
      {"L'Été", "l'été"},  {"«Straße»", "straße"}, {"(42)", "42"},       {"ÉCOLE,", "école"},
  };
  for (auto [word, key] : cases) EXPECT_EQ(boundary_word_key(word), key) << word;
}

TEST(DeduplicateBoundary, RemovesTheLongestRepeatedRun) {
  struct Case {
    const char* previous;
    const char* next;
    std::size_t max_words;
    const char* expected;
  };
  const Case cases[] = {
      {"we went to the", "to the store", 4, "store"},
      {"Hello, World!", "world... again", 2, "again"},
      // k = 1 on a function word removes nothing, spacing included.
      {"I saw the", "the  cat", 3, "the  cat"},
      {"il a vu le", "le  chat", 3, "le  chat"},
      // A one-word match that is not a function word is removed; the rest is
      // re-joined with single spaces.
      {"we saw cats", "cats  and   dogs", 3, "and dogs"},
      // A previous text ending in a word without a key never matches.
      {"to the store -", "store - more", 4, "store - more"},
      {"", "  keep  this ", 4, "  keep  this "},
      {"some words", "   ", 4, "   "},
      // The run is capped at max_words.
      {"a b c d e f", "b c d e f g", 3, "b c d e f g"},
      {"a b c d e f", "b c d e f g", 5, "g"},
      // A next text made only of the repeat becomes empty.
      {"go to the market", "the market", 5, ""},
      // No match at all.
      {"one two", "three four", 4, "three four"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(deduplicate_boundary_n(c.previous, c.next, c.max_words), c.expected)
        << "'" << c.previous << "' + '" << c.next << "'";
  }
}

}  // namespace
}  // namespace brindlow::dictation::chunking
