// The first-pass assessment, the acceptance test of a French retry, the
// gain for quiet French audio and the French boost list.
#include "speech/transcription_assessment.h"
#include "speech/transcription_recovery.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brindlow::speech {
namespace {

using S = FirstPassSignal;
using Tokens = std::vector<speech::parakeet::timestamps::TimedToken>;

// Word i starts at step * i and ends length seconds later; the last value is an end time, not a
// duration. With step 0.3 and length 0.35 each word runs 0.05 s into the next one.
Tokens even_words(std::size_t n, float step, float length) {
  Tokens out;
  for (std::size_t i = 0; i < n; ++i) out.push_back({"w", step * static_cast<float>(i), step * static_cast<float>(i) + length});
  return out;
}

TEST(FirstPassAssessment, SignalsTable) {
  struct Case {
    std::string text;
    std::string language;
    Tokens words;
    float seconds;
    std::vector<S> signals;
  };
  // Rows come in pairs around a limit. Empty text is tolerated at 1.9 s and flagged at 2.0 s.
  // Words overlapping by 0.05 s count as compressed, by 0.01 s they do not. "we can we can"
  // repeats side by side, while "one two three one two" has a word between. Six words in 9 s,
  // about 0.67 a second, are slow in both languages but catastrophic in French alone.
  const std::vector<Case> cases{
      {"merci", "fr", {}, 10.0f, {S::EmptyOrTinyOutput, S::LowWordRate, S::BoundaryArtifactTail}},
      {"merci", "en", {}, 10.0f, {S::EmptyOrTinyOutput, S::LowWordRate, S::BoundaryArtifactTail}},
      {"", "en", {}, 1.9f, {}},
      {"", "en", {}, 2.0f, {S::EmptyOrTinyOutput}},
      {"we can we can go", "en", {}, 2.0f, {S::AdjacentRepetitionLoop}},
      {"one two three one two", "en", {}, 2.0f, {}},
      {"a b c d e", "en", even_words(5, 0.5f, 0.4f), 3.0f, {S::BoundaryArtifactTail}},
      {"alpha beta gamma delta epsilon", "en", even_words(5, 0.01f, 0.005f), 3.0f, {S::CompressedTimestamps}},
      {"alpha beta gamma delta epsilon", "en", even_words(5, 0.3f, 0.35f), 3.0f, {S::CompressedTimestamps}},
      {"alpha beta gamma delta epsilon", "en", even_words(5, 0.3f, 0.31f), 3.0f, {}},
      {"the chunk did not", "fr", {}, 2.0f, {S::FrenchLanguageDrift}},
      {"the chunk did not", "en", {}, 2.0f, {}},
      {"je pense que the model is not good pour le projet", "fr", {}, 5.0f, {S::FrenchLocalEnglishContamination}},
      {"un deux trois quatre cinq six", "fr", {}, 9.0f, {S::LowWordRate, S::FrenchCatastrophicLowWordRate}},
      {"un deux trois quatre cinq six", "en", {}, 9.0f, {S::LowWordRate}},
  };
  for (const auto& c : cases) {
    const auto a = assess_parakeet_first_pass(c.text, c.language, c.words, c.seconds);
    // The vectors are compared in order, so a row must list its signals in the order the
    // assessment reports them.
    EXPECT_EQ(a.signals, c.signals) << c.text << " / " << c.language << " " << a.signal_list();
    float score = 0.0f;
    // The score must be the plain sum of the weights of the expected signals, which makes it 0 for
    // a row without signals.
    for (const S s : c.signals) score += first_pass_signal_weight(s);
    EXPECT_FLOAT_EQ(a.score, score) << c.text;
  }
}

TEST(FirstPassAssessment, TenSecondsOfMerciScoresOnePointFourFive) {
  const auto a = assess_parakeet_first_pass("Merci.", "fr", {}, 10.0f);
  EXPECT_NEAR(a.score, 1.45f, 1e-6);
  EXPECT_EQ(a.word_count, 1u);
  EXPECT_FLOAT_EQ(a.words_per_second, 0.1f);
  EXPECT_EQ(a.signal_list(), "[EmptyOrTinyOutput, LowWordRate, BoundaryArtifactTail]");
  // A duration of zero still gives a finite rate: two words count as spoken in 0.1 s, which is 20
  // words per second.
  EXPECT_FLOAT_EQ(assess_parakeet_first_pass("a b", "en", {}, 0.0f).words_per_second, 20.0f);
}

TEST(FrenchRetryRejection, ReasonsTable) {
  // Each row holds the baseline, the retry and the expected reason, where nullopt means the retry
  // is accepted. Adding "que" to the baseline passes. "tu penses il faut" has four words like the
  // baseline, so it is refused for not being longer before its changed words matter.
  const std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> cases{
      {"je pense il faut", "   ", "empty"},
      {"je pense il faut", "je pense que il faut", std::nullopt},
      {"je pense il faut", "je pense qu il faut", "non_function_addition"},
      {"je pense il faut", "je pense que le il", "non_function_addition"},  // "faut" dropped, two added
      {"je pense il faut", "tu penses il faut", "not_longer"},
      {"je pense il faut", "je pense que il faut ok", "bad_signal"},
  };
  for (const auto& [baseline, retry, reason] : cases) {
    EXPECT_EQ(french_blank_nonblank_decode_retry_rejection_reason(baseline, retry, "fr", 2.0f), reason) << retry;
  }
}

TEST(PrepareDecoderAudio, BoostsOnlyQuietFrenchAudioByEnough) {
  struct Case {
    std::string language;
    float rms_level;  // every sample at this level except one peak sample
    float peak;
    std::string path;
  };
  // The gain lifts the peak to 0.98: 0.98 / 0.3 = 3.27 and 0.98 / 0.5 = 1.96. A peak of 0.9 would
  // allow only 1.09, too little to be applied. A level of 0.06 is not quiet enough, and silence is
  // left as it is.
  const std::vector<Case> cases{
      {"fr", 0.02f, 0.3f, "fr_rms_boost_gain_3.27"},
      {"fr", 0.04f, 0.5f, "fr_rms_boost_gain_1.96"},
      {"fr", 0.04f, 0.9f, "raw_no_boost_no_pad"},
      {"fr", 0.06f, 0.06f, "raw_no_boost_no_pad"},
      {"fr", 0.0f, 0.0f, "raw_no_boost_no_pad"},
      {"fr-CA", 0.02f, 0.3f, "fr_rms_boost_gain_3.27"},
      {"en", 0.02f, 0.3f, "raw_no_boost_no_pad"},
  };
  for (const auto& c : cases) {
    // 100,000 samples keep the single peak from moving the RMS visibly.
    std::vector<float> samples(100'000, c.rms_level);
    // The peak is negative, so a gain worked out from the largest signed sample instead of the
    // largest magnitude would come out wrong.
    samples[10] = -c.peak;
    const auto prepared = prepare_decoder_audio(samples, c.language);
    EXPECT_EQ(prepared.path, c.path) << c.language << " " << c.rms_level << " " << c.peak;
    if (c.path == "raw_no_boost_no_pad") {
      EXPECT_EQ(prepared.samples, samples);
    }
  }
  const auto boosted = prepare_decoder_audio({0.02f, -0.3f, 0.0f}, "fr");
  for (const float s : boosted.samples) EXPECT_LE(std::fabs(s), 1.0f);
}

TEST(FrenchBoostIds, OnlyForExactlyFrenchInTableOrder) {
  const std::vector<std::string> vocab{"▁de", "▁le", "x", "▁que", "▁le", "<blk>"};
  // The ids follow the order of the function-word table and not of the vocabulary: "▁le" at 1
  // comes before "▁de" at 0. The second "▁le" at 4 is not added. Unlike the audio boost, the list
  // is not given for "fr-CA".
  EXPECT_EQ(french_function_word_boost_ids(vocab, "fr"), (std::vector<std::size_t>{1, 0, 3}));
  EXPECT_TRUE(french_function_word_boost_ids(vocab, "fr-CA").empty());
  EXPECT_TRUE(french_function_word_boost_ids(vocab, "en").empty());
  EXPECT_TRUE(french_function_word_boost_ids({"x", "<blk>"}, "fr").empty());
}

TEST(RecoveryTextChecks, ForwardToTheAssessmentWithoutTimings) {
  const ManagerRecoveryTextChecks checks([](std::string_view, std::string_view next, std::size_t) {
    return std::string(next);
  });
  const auto a = checks.assess_first_pass("merci", "fr", 10.0f);
  EXPECT_EQ(a.signals, (std::vector<S>{S::EmptyOrTinyOutput, S::LowWordRate, S::BoundaryArtifactTail}));
  EXPECT_NEAR(a.score, 1.45f, 1e-6);
  EXPECT_EQ(checks.french_local_english_contamination_score("je pense que the model is not good pour le projet"), 15u);
  EXPECT_EQ(checks.deduplicate_boundary_n("a", "b", 3), "b");
}

}  // namespace
}  // namespace brindlow::speech
