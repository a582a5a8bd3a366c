/*
 * Checks the rules that decide when a recording gets another transcription attempt and whether the
 * new text may replace the old one. The rules are called directly with texts, durations and scores
 * placed around their limits, so a moved threshold shows up as a named case. Where a rule consults
 * the text checks, a ScriptedChecks object answers from maps keyed by the exact text, which must
 * be filled before the call. The router tests change the process environment, so a fixture
 * restores it afterwards. Tables are walked with non-fatal expectations, so one wrong row does not
 * hide the others.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "text/parakeet_text/recovery/decisions.h"
#include "scripted_transcriber.h"

namespace brindlow::text::parakeet_text::recovery {
namespace {

using testing::ScriptedChecks;

// Sample counts are at 16 kHz, with any fraction cut off. secs(24) is exactly 384,000, so it sits
// on the 24 s limit and not just below it.
constexpr std::size_t secs(double s) { return static_cast<std::size_t>(s * 16000.0); }

// The 11 assembled words and the 16 of the full text line up through "milk and". The five words
// after "bread" are appended, and the assembled "brad" stays as it was.
TEST(FullAudioRecovery, TailSpliceKeepsTheAssemblyAndAddsTheLostEnding) {
  const char* assembled = "please remember that we need to buy fresh milk and brad";
  const char* full = "please remember that we need to buy fresh milk and bread then we go home now";
  // The full-audio text grew, but it lost "brad" on a long recording, so it
  // is not taken whole; its tail after "bread" is spliced on instead.
  EXPECT_EQ(full_audio_recovery_candidate(assembled, full, secs(30)),
            std::optional<std::string>("please remember that we need to buy fresh milk and brad then we go home now"));
  // A tail of two words is not worth a splice.
  EXPECT_EQ(full_audio_recovery_candidate(
                assembled, "so please remember that we need to buy fresh milk and bread then home", secs(30)),
            std::nullopt);
  // Below 24 s the guard does not apply and the grown text is taken whole.
  EXPECT_EQ(full_audio_recovery_candidate(assembled, full, secs(20)), std::optional<std::string>(full));
}

TEST(FullAudioRecovery, PromotesTextsThatFixAnArtefact) {
  struct Case {
    const char* label;
    const char* assembled;
    const char* full;
    double seconds;
    bool promoted;
  };
  // The word rate comes from the full text: 11 words in 2.0 s are exactly 5.5 words/s and pass, in
  // 1.99 s they are 5.53 and fail, and 15 words in 60 s are only 0.25. The other promoted rows
  // pass because an artefact disappears, not because of length: "repeat fixed" shrinks from 8
  // words to 6.
  const Case cases[] = {
      {"growth", "we need to ship the new build", "we need to ship the new build before friday so the team can test it",
       10, true},
      {"growth at 5.5 words/s", "we need to ship the new build", "we need to ship the new build before friday this week", 2.0,
       true},
      {"growth above 5.5 words/s", "we need to ship the new build", "we need to ship the new build before friday this week",
       1.99, false},
      {"growth below 0.3 words/s", "we need to ship the new build",
       "we need to ship the new build before friday so the team can test it", 60, false},
      {"modal fixed", "we should the review plan for the next release together",
       "we should finish the review plan for the next release together", 15, true},
      {"modal fixed needs 12 s", "we should the review plan for the next release together",
       "we should finish the review plan for the next release together", 11.9, false},
      {"orphan fixed", "i saw b and then we left the office early today together",
       "i saw bob and then we left the office early today together", 15, true},
      {"stutter fixed", "we st starting the meeting at nine with the whole team",
       "we are starting the meeting at nine with the whole team", 15, true},
      {"repeat fixed", "please move the meeting the meeting to monday", "please move the meeting to monday", 5, true},
      {"plural fixed", "the numbers for this quarter are looking things",
       "the numbers for this quarter are looking things up", 5, true},
      {"confusion fixed", "after the update the line on the chart keeps getting straight",
       "after the update the line on the chart keeps getting straighter", 6, true},
      {"nothing fixed", "we need to ship the new build", "we need to ship the new build", 10, false},
      {"full text repeats itself", "we ship today", "we ship today we ship today and then we rest a bit", 10, false},
      {"full text not viable", "so we", "so we a b c d e", 5, false},
  };
  for (const Case& c : cases) {
    const auto got = full_audio_recovery_candidate(c.assembled, c.full, secs(c.seconds));
    EXPECT_EQ(got.has_value(), c.promoted) << c.label;
    // The expectation above does not stop the loop, so testing got here keeps a missing result
    // from being dereferenced.
    if (c.promoted && got) {
      EXPECT_EQ(*got, c.full) << c.label;
    }
  }
}

// An attempt needs an English language tag and one reason: few words together with an empty
// background chunk, a weak final chunk, or an artefact in the text. The figures can decide alone,
// as "hello there" over 10 s is retried with one empty chunk and left alone with none.
TEST(EnglishFullAudioRecovery, AttemptedForASparseOrBrokenAssemblyOfAnEnglishDictation) {
  // Twelve words of ordinary speech, no artefact the detectors know.
  const char* twelve = "please send the report to the whole team before the meeting starts";
  // No verb stands between "should" and "the". The rows using this text have a healthy final chunk
  // of 3 s and 8 words, so only the artefact can trigger the attempt.
  const char* modal = "we should the review plan for the next release together";
  const char* tail = "this is the part of the plan that we can talk about the rest of it with.";
  struct Case {
    const char* label;
    const char* language;
    const char* text;
    double seconds;
    ChunkTailFigures figures;  // final chunk samples, its words, empty background chunks
    bool attempted;
  } cases[] = {
      {"sparse with an empty chunk", "en", "hello there", 10, {secs(5), 3, 1}, true},
      {"sparse without an empty chunk", "en", "hello there", 10, {secs(5), 3, 0}, false},
      {"short tail with no words", "en", twelve, 10, {secs(2), 0, 0}, true},
      {"short tail but a dense text", "en", twelve, 5, {secs(2), 0, 0}, false},  // 2.4 words/s, and under 6 s
      {"long final chunk almost empty", "en-US", twelve, 34, {secs(10), 1, 0}, true},
      {"too long for the sparse rule", "en", "hello there", 36, {secs(5), 3, 1}, false},
      {"the tail rule past 30 s", "en", twelve, 40, {secs(10), 1, 0}, true},
      {"healthy final chunk", "en", twelve, 10, {secs(3), 8, 0}, false},
      {"modal artefact from 12 s", "en", modal, 12, {secs(3), 8, 0}, true},
      {"modal artefact before 12 s", "en", modal, 11.9, {secs(3), 8, 0}, false},
      {"sentence tail from 24 s", "en", tail, 24, {secs(3), 8, 0}, true},
      {"sentence tail before 24 s", "en", tail, 23, {secs(3), 8, 0}, false},
      {"French is never asked", "fr", "hello there", 10, {secs(5), 3, 1}, false},
      {"nor a language that only starts like English", "eng", "hello there", 10, {secs(5), 3, 1}, false},
      {"nor auto", "auto", "hello there", 10, {secs(5), 3, 1}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(should_attempt_english_full_audio_recovery(c.language, c.text, secs(c.seconds), c.figures), c.attempted)
        << c.label;
  }
}

// The dither needs French, regional tags included, and a recording of at least 320,000 samples;
// otherwise the input comes back equal. The third argument is the length of the whole recording,
// so a caller working in pieces must not pass the piece size.
TEST(MicroDither, TwentySecondsOfFrenchAndDeterministic) {
  const std::vector<float> twenty(secs(20), 0.25f);
  const std::vector<float> just_under(319840, 0.25f);  // 19.99 s
  EXPECT_NE(maybe_apply_french_micro_dither(twenty, "fr", twenty.size()), twenty);
  EXPECT_EQ(maybe_apply_french_micro_dither(just_under, "fr", just_under.size()), just_under);
  EXPECT_EQ(maybe_apply_french_micro_dither(twenty, "en", twenty.size()), twenty);
  EXPECT_EQ(maybe_apply_french_micro_dither(twenty, "f", twenty.size()), twenty);
  // The recording's length decides, not the piece's.
  const std::vector<float> piece(1000, 0.25f);
  EXPECT_NE(maybe_apply_french_micro_dither(piece, "fr-CA", secs(25)), piece);
  EXPECT_EQ(maybe_apply_french_micro_dither(piece, "fr", secs(19.99)), piece);

  // Generator state must not carry over between calls, or the same recording would reach the model
  // with different samples each time.
  const std::vector<float> once = maybe_apply_french_micro_dither(twenty, "fr", twenty.size());
  EXPECT_EQ(maybe_apply_french_micro_dither(twenty, "fr", twenty.size()), once);
  for (const float s : once) ASSERT_NEAR(s, 0.25f, 1.1e-6f);

  // The generator's first outputs, bit for bit, and the clamp at full scale.
  const std::vector<float> out = maybe_apply_french_micro_dither({0.5f, -1.0f, 1.0f, 0.0f}, "fr", secs(20));
  ASSERT_EQ(out.size(), 4u);
  // Bit patterns leave no tolerance, so a change of generator, seed or arithmetic shows here.
  // 0x3efffff0 is 16 float steps below 0.5, an offset of about -4.8e-7.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(out[0]), 0x3efffff0u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(out[1]), 0xbf7ffff2u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(out[2]), 0x3f7ffff8u);
  // Silence is dithered too: the zero sample becomes about -2.4e-7.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(out[3]), 0xb4836577u);
  const std::vector<float> edge = maybe_apply_french_micro_dither(std::vector<float>(64, 1.0f), "fr", secs(20));
  for (const float s : edge) ASSERT_LE(s, 1.0f);
}

// A retry without signals needs at least as many words as the fallback: 8 and 7 pass against 7, 6
// does not. Some signals refuse even the longer retry, while a low word rate and compressed
// timestamps do not.
TEST(FrenchFullRetry, AssessmentAndWordCounts) {
  using S = FirstPassSignal;
  const std::string fallback = "nous avons parlé du projet hier soir";  // 7 words
  const std::string retry = "nous avons parlé du projet hier soir ensemble";  // 8 words
  struct Case {
    const char* label;
    std::vector<S> signals;
    std::string retry_text;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"clean and longer", {}, retry, true},
      {"clean and as long", {}, fallback, true},
      {"clean but shorter", {}, "nous avons parlé du projet hier", false},
      {"too few words for the duration", {S::EmptyOrTinyOutput}, retry, false},
      {"repeated phrase", {S::AdjacentRepetitionLoop}, retry, false},
      {"dangling last word", {S::BoundaryArtifactTail}, retry, false},
      {"English words in short French", {S::FrenchLanguageDrift}, retry, false},
      {"very low French word rate", {S::FrenchCatastrophicLowWordRate}, retry, false},
      {"low word rate is tolerated", {S::LowWordRate, S::CompressedTimestamps}, retry, true},
      {"two words never pass", {}, "bonjour merci", false},
      {"blank", {}, "   ", false},
  };
  // Several rows share the same retry text as map key, so each row gets its own checks. The score
  // stays at 1.0 throughout, which leaves signals and word counts to decide.
  for (const Case& c : cases) {
    ScriptedChecks checks;
    checks.assessments[c.retry_text] = FirstPassAssessment{.signals = c.signals, .score = 1.0f};
    EXPECT_EQ(should_accept_french_full_retry(checks, fallback, c.retry_text, "fr", 25.0f), c.accepted) << c.label;
  }
  // A two-word retry is refused before the checks are consulted, so no text is recorded as
  // assessed.
  ScriptedChecks unasked;
  EXPECT_FALSE(should_accept_french_full_retry(unasked, fallback, "deux mots", "fr", 25.0f));
  EXPECT_TRUE(unasked.assessed.empty());
}

// Local English contamination in the retry does not refuse it outright; the scores of both texts
// are compared, and the retry must be at least two lower. Unlike a retry without signals, it may
// be up to three words shorter than the fallback.
TEST(FrenchFullRetry, ContaminatedRetryMustBeClearlyCleaner) {
  const std::string fallback = "on a fait le meeting avec la team hier soir";  // 10 words
  struct Case {
    const char* label;
    std::uint32_t fallback_score;
    std::uint32_t retry_score;
    std::string retry_text;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"two below", 3, 1, "on a fait la réunion avec l'équipe hier", true},  // 8 + 3 >= 10
      {"one below", 3, 2, "on a fait la réunion avec l'équipe hier", false},
      {"fallback barely contaminated", 1, 0, "on a fait la réunion avec l'équipe hier", false},
      {"retry repeats itself", 4, 0, "on a fait on a fait la réunion hier", false},
      {"retry much shorter", 4, 0, "on a fait la réunion", false},  // 5 + 3 < 10
  };
  for (const Case& c : cases) {
    ScriptedChecks checks;
    checks.assessments[c.retry_text] = FirstPassAssessment{.signals = {FirstPassSignal::FrenchLocalEnglishContamination}, .score = 0.55f};
    checks.contamination[fallback] = c.fallback_score;
    checks.contamination[c.retry_text] = c.retry_score;
    EXPECT_EQ(should_accept_french_full_retry(checks, fallback, c.retry_text, "fr", 25.0f), c.accepted) << c.label;
  }
}

// Saves the variable before each test and puts it back afterwards. GoogleTest runs TearDown even
// after a failed assertion, so a value set in one test cannot leak into the next.
class RouterSwitch : public ::testing::Test {
 protected:
  static constexpr const char* NAME = "BRINDLOW_ENABLE_PARAKEET_ASSESSMENT_ROUTER";
  void SetUp() override {
    // Copied into a string because later setenv or unsetenv calls may invalidate the pointer that
    // getenv returned.
    if (const char* v = std::getenv(NAME)) saved_ = v;
  }
  void TearDown() override {
    // An empty optional means the variable was unset, which is not the same as set to an empty
    // string, so it is removed again.
    if (saved_) {
      setenv(NAME, saved_->c_str(), 1);
    } else {
      unsetenv(NAME);
    }
  }
  std::optional<std::string> saved_;
};

// The comparison is not case-insensitive: "true" and "TRUE" switch the router on, "True" does not.
// Surrounding blanks are dropped, but a second word or a stray leading byte still makes the value
// count as off.
TEST_F(RouterSwitch, ExactValuesAfterTrimming) {
  unsetenv(NAME);
  EXPECT_FALSE(parakeet_assessment_router_enabled());
  const std::pair<const char*, bool> values[] = {
      {"1", true},    {"on", true},  {"yes", true},  {"  yes \t", true}, {"true", true}, {"TRUE", true},
      {"Yes", false}, {"ON", false}, {"True", false}, {"0", false},       {"", false},    {"yes please", false},
      {"\xffyes", false},
  };
  for (const auto& [value, on] : values) {
    setenv(NAME, value, 1);
    EXPECT_EQ(parakeet_assessment_router_enabled(), on) << '"' << value << '"';
  }
}

// The switch, a French tag and a score of at least 1.0 must all hold. The last call follows
// successful ones with the variable removed, so the switch has to be read anew and not cached.
TEST_F(RouterSwitch, AssessmentFallbackGate) {
  setenv(NAME, "1", 1);
  EXPECT_TRUE(should_attempt_parakeet_assessment_fallback("fr", 1.0f));
  EXPECT_TRUE(should_attempt_parakeet_assessment_fallback("fr-BE", 2.5f));
  EXPECT_FALSE(should_attempt_parakeet_assessment_fallback("fr", 0.99f));
  EXPECT_FALSE(should_attempt_parakeet_assessment_fallback("en", 3.0f));
  EXPECT_FALSE(should_attempt_parakeet_assessment_fallback("f", 3.0f));
  unsetenv(NAME);
  EXPECT_FALSE(should_attempt_parakeet_assessment_fallback("fr", 3.0f));
}

TEST(AssessmentFallback, Acceptance) {
  const std::string ten = "nous allons revoir le plan de la semaine prochaine ensemble";
  struct Case {
    const char* label;
    std::string current;
    std::string fallback;
    float current_score;
    float fallback_score;
    bool accepted;
  };
  // Against the 10-word text, a score drop of 0.25 is accepted even with half the words, while a
  // drop of 0.15 is not. Growth must meet both measures: 14 words are four more and pass, 13 are
  // 30 % more but only three words and fail. The repeat rows have equal scores, so the vanished
  // repeat decides.
  const std::vector<Case> cases = {
      {"blank fallback", ten, "  ", 3.0f, 0.0f, false},
      {"fallback of two words", ten, "le plan", 3.0f, 0.0f, false},
      {"repeat removed, too short to use", "le plan le plan de la semaine prochaine", "le plan", 1.0f, 1.0f, false},
      {"repeat removed, long enough", "le plan le plan de la semaine prochaine", "le plan de la semaine", 1.0f, 1.0f,
       true},
      {"score clearly better", ten, "nous allons revoir le plan", 1.5f, 1.25f, true},
      {"score barely better", ten, "nous allons revoir le plan", 1.0f, 0.85f, false},
      {"grew by four and 15 %", ten, ten + " avec toute l'équipe demain", 1.0f, 1.0f, true},
      {"grew by three", ten, ten + " avec toute l'équipe", 1.0f, 1.0f, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(should_accept_parakeet_assessment_fallback(c.current, c.fallback, c.current_score, c.fallback_score),
              c.accepted)
        << c.label;
  }
}

// The preview rule weighs words and letters: four words with 8 letters fail, four with 19 pass.
// "réunion avec équipe" has 17 letters but 19 bytes in UTF-8, so counting bytes would overstate
// it. The final rule is looser, asking for three words with at least one letter among them.
TEST(RescueCandidates, WordsAndLetters) {
  EXPECT_FALSE(is_viable_preview_rescue_candidate("ok ok ok ok"));
  EXPECT_TRUE(is_viable_preview_rescue_candidate("please send the report"));
  EXPECT_FALSE(is_viable_preview_rescue_candidate("  réunion avec équipe  "));
  EXPECT_TRUE(is_viable_preview_rescue_candidate("réunion à 10 heures ce matin"));
  EXPECT_FALSE(is_viable_preview_rescue_candidate(""));

  EXPECT_TRUE(is_viable_final_recovery_candidate("one two three"));
  EXPECT_TRUE(is_viable_final_recovery_candidate("1 2 x"));
  EXPECT_FALSE(is_viable_final_recovery_candidate("1 2 3"));
  EXPECT_FALSE(is_viable_final_recovery_candidate("two words"));
}

// Each band includes its lower end: 45.0 s selects 14 s chunks, 44.9 s selects 18 s. Chunk length
// does not rise steadily with duration; from the shortest band up it is 9, 12, 18, 14 and 16 s.
TEST(FrenchFallbackProfile, ByRecordingDuration) {
  struct Case {
    float seconds;
    const char* label;
    std::size_t chunk;
    std::size_t pause;
  };
  const Case cases[] = {
      {90.0f, "long_fr_chunk16_silence300", 256000, 4800},   {60.0f, "long_fr_chunk16_silence300", 256000, 4800},
      {59.9f, "fallback_fr_chunk14_silence500", 224000, 8000}, {45.0f, "fallback_fr_chunk14_silence500", 224000, 8000},
      {44.9f, "extended_fr_chunk18_silence300", 288000, 4800}, {30.0f, "extended_fr_chunk18_silence300", 288000, 4800},
      {29.9f, "mid_fr_chunk12_silence500", 192000, 8000},      {21.0f, "mid_fr_chunk12_silence500", 192000, 8000},
      {20.9f, "short_fr_chunk9_silence300", 144000, 4800},     {18.0f, "short_fr_chunk9_silence300", 144000, 4800},
  };
  for (const Case& c : cases) {
    const FrenchFallbackProfile p = french_fallback_profile(c.seconds);
    EXPECT_EQ(p.label, c.label) << c.seconds;
    EXPECT_EQ(p.chunk_samples, c.chunk) << c.seconds;
    EXPECT_EQ(p.min_pause_samples, c.pause) << c.seconds;
  }
  // The gate opens at 18.0 s, the shortest duration in the table above.
  EXPECT_TRUE(should_use_french_vadaware_fallback("fr", 18.0f));
  EXPECT_FALSE(should_use_french_vadaware_fallback("fr", 17.9f));
  EXPECT_FALSE(should_use_french_vadaware_fallback("en", 40.0f));
}

}  // namespace
}  // namespace brindlow::text::parakeet_text::recovery
