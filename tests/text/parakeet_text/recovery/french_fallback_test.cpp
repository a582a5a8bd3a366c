/*
 * Exercises the fallback that cuts a recording into pieces at pauses, transcribes them in order
 * and merges the texts. Synthetic audio goes in, and a ScriptedTranscriber records the samples of
 * each request and hands out queued answers in turn, so cuts, pre-roll and dither can be read from
 * the requests and merging from the result. Answers must be queued before the call, in piece
 * order. ScriptedChecks supplies contamination scores by piece text, which feed the
 * needs_full_retry flag.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "text/parakeet_text/recovery/french_fallback.h"
#include "scripted_transcriber.h"

namespace brindlow::text::parakeet_text::recovery {
namespace {

using testing::ScriptedChecks;
using testing::ScriptedTranscriber;

constexpr std::size_t secs_to_samples(double s) { return static_cast<std::size_t>(s * 16000.0); }

// Voiced audio whose value tells where it came from (position modulo 1,000),
// with silent stretches [start, start + length).
std::vector<float> recording(std::size_t total, std::vector<std::pair<std::size_t, std::size_t>> silences = {}) {
  std::vector<float> samples(total);
  // Values run from 0.05 to 0.1499 in steps of 1e-4, far coarser than the 2e-6 tolerance used
  // below, so a dithered sample still reveals its position within the 1,000.
  for (std::size_t i = 0; i < total; ++i) samples[i] = 0.05f + static_cast<float>(i % 1000) * 1e-4f;
  for (const auto& [start, length] : silences) {
    for (std::size_t i = start; i < start + length && i < total; ++i) samples[i] = 0.0f;
  }
  return samples;
}

std::vector<std::size_t> request_sizes(const ScriptedTranscriber& t) {
  std::vector<std::size_t> sizes;
  for (const auto& r : t.requests) sizes.push_back(r.size());
  return sizes;
}

// The cut falls at the end of the pause: 192,000 + 9,600 = 201,600. A pause must reach 8,000
// samples, or 25 frames of 320; 7,680 samples are only 24, so the chunk keeps its full 224,000.
// The pause starting at 110,000 ends at 126,000, before the window opens at 128,000.
TEST(FrenchVadawareFallback, CutsAtTheLastLongPauseOfTheChunkTail) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::size_t, std::size_t>> silences;
    std::size_t first_piece;
  };
  // 40 s, 14 s chunks, 500 ms pauses: the first chunk's search window is
  // 8 s to 14 s, scanned in 20 ms frames.
  const Case cases[] = {
      {"no pause", {}, 224000},
      {"600 ms pause at 12 s", {{192000, 9600}}, 201600},
      {"480 ms pause is too short", {{192000, 7680}}, 224000},
      {"pause in the first five seconds is not looked for", {{40000, 16000}}, 224000},
      {"pause before the window is not looked for", {{110000, 16000}}, 224000},
      {"the later of two pauses wins", {{140000, 9600}, {192000, 9600}}, 201600},
  };
  for (const Case& c : cases) {
    const std::vector<float> samples = recording(secs_to_samples(40), c.silences);
    ScriptedTranscriber transcriber;
    ScriptedChecks checks;
    const auto result = transcribe_french_vadaware_fallback(transcriber, checks, samples, "fr", 224000, 8000);
    ASSERT_TRUE(result.is_ok()) << c.label;
    ASSERT_FALSE(transcriber.requests.empty()) << c.label;
    EXPECT_EQ(transcriber.requests[0].size(), c.first_piece) << c.label;
    // The next piece starts where this one ended, with one second of pre-roll.
    ASSERT_GE(transcriber.requests.size(), 2u) << c.label;
    // Pre-roll comes on top of the chunk length, so the request has 240,000 samples and begins
    // 16,000 before the cut. The comparison allows for dither.
    EXPECT_EQ(transcriber.requests[1].size(), 224000u + 16000u) << c.label;
    EXPECT_NEAR(transcriber.requests[1][0], samples[c.first_piece - 16000], 2e-6f) << c.label;
  }
}

TEST(FrenchVadawareFallback, PiecesPreRollAndMerge) {
  const std::vector<float> samples = recording(640000, {{192000, 9600}});  // 40 s
  ScriptedTranscriber transcriber;
  transcriber.answer("Bonjour à tous, nous commençons.");
  // The second piece heard the end of the first in its pre-roll.
  transcriber.answer(TranscriptionOutput{"commençons. Voici le plan",
                                         std::vector<TranscriptSegment>{{"commençons", 0.4f}, {".", 0.9f}, {"Voici", 1.0f},
                                                                        {"le", 1.4f}, {"plan", 1.6f}}});
  // Segments of the second piece that start before 1.0 s belong to its pre-roll and are dropped,
  // leaving "Voici le plan"; the one at exactly 1.0 s stays. This answer is trimmed, and its
  // leading "le plan" is removed as an overlap.
  transcriber.answer("  le plan de la semaine prochaine.  ");
  ScriptedChecks checks;

  const auto result = transcribe_french_vadaware_fallback(transcriber, checks, samples, "fr", 224000, 8000);
  ASSERT_TRUE(result.is_ok());
  // The second piece covers 201,600 to 425,600 plus 16,000 of pre-roll. The remainder is 640,000 -
  // 425,600 = 214,400.
  EXPECT_EQ(request_sizes(transcriber), (std::vector<std::size_t>{201600, 240000, 214400}));
  // The remainder has no pre-roll.
  EXPECT_NEAR(transcriber.requests[2][0], samples[425600], 2e-6f);
  EXPECT_EQ(result->chunk_count, 3u);
  EXPECT_EQ(result->text, "Bonjour à tous, nous commençons. Voici le plan de la semaine prochaine.");
  EXPECT_FALSE(result->needs_full_retry);

  // A French recording of 40 s is dithered piece by piece, never by more than
  // the dither's amplitude.
  bool changed = false;
  // The tolerance alone would also accept untouched audio, so changed records that at least one
  // sample really moved.
  for (std::size_t i = 0; i < transcriber.requests[0].size(); ++i) {
    ASSERT_NEAR(transcriber.requests[0][i], samples[i], 1.1e-6f);
    changed = changed || transcriber.requests[0][i] != samples[i];
  }
  EXPECT_TRUE(changed);
}

TEST(FrenchVadawareFallback, ShortRecordingsAndRemainders) {
  {
    // Shorter than a chunk: one whole piece, not dithered below 20 s, and its
    // segments ignored since nothing precedes it.
    const std::vector<float> samples = recording(secs_to_samples(10));
    ScriptedTranscriber transcriber;
    // Building the text from the segments would give only "texte", so the expected result shows
    // that the plain text was used.
    transcriber.answer(TranscriptionOutput{"tout le texte", std::vector<TranscriptSegment>{{"texte", 2.0f}}});
    ScriptedChecks checks;
    const auto result = transcribe_french_vadaware_fallback(transcriber, checks, samples, "fr", 224000, 8000);
    ASSERT_TRUE(result.is_ok());
    ASSERT_EQ(transcriber.requests.size(), 1u);
    EXPECT_EQ(transcriber.requests[0], samples);
    EXPECT_EQ(result->text, "tout le texte");
    EXPECT_EQ(result->chunk_count, 1u);
  }
  // Below 8,000 samples, half a second, nothing is sent, yet the result is a success with empty
  // text and not an error.
  for (const std::size_t total : {std::size_t{7999}, std::size_t{0}}) {
    ScriptedTranscriber transcriber;
    ScriptedChecks checks;
    const auto result = transcribe_french_vadaware_fallback(transcriber, checks, recording(total), "fr", 224000, 8000);
    ASSERT_TRUE(result.is_ok());
    EXPECT_TRUE(transcriber.requests.empty());
    EXPECT_EQ(result->text, "");
    EXPECT_EQ(result->chunk_count, 0u);
    EXPECT_FALSE(result->needs_full_retry);
  }
  {
    ScriptedTranscriber transcriber;
    ScriptedChecks checks;
    const auto result = transcribe_french_vadaware_fallback(transcriber, checks, recording(8000), "fr", 224000, 8000);
    ASSERT_TRUE(result.is_ok());
    EXPECT_EQ(request_sizes(transcriber), (std::vector<std::size_t>{8000}));
  }
  {
    // A remainder of 7,999 samples after whole chunks is dropped.
    ScriptedTranscriber transcriber;
    ScriptedChecks checks;
    const auto result =
        transcribe_french_vadaware_fallback(transcriber, checks, recording(224000 + 7999), "fr", 224000, 8000);
    ASSERT_TRUE(result.is_ok());
    EXPECT_EQ(request_sizes(transcriber), (std::vector<std::size_t>{224000}));
  }
}

// The second request fails, so the third answer stays unused. The error text is passed on
// unchanged, and the first piece's text is not returned as a partial result.
TEST(FrenchVadawareFallback, FirstErrorEndsIt) {
  ScriptedTranscriber transcriber;
  transcriber.answer("première partie");
  transcriber.fail("Model is not loaded");
  transcriber.answer("jamais demandé");
  ScriptedChecks checks;
  const auto result =
      transcribe_french_vadaware_fallback(transcriber, checks, recording(secs_to_samples(40)), "fr", 224000, 8000);
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error(), "Model is not loaded");
  EXPECT_EQ(transcriber.requests.size(), 2u);
}

// Two things ask for a retry: a French piece with a contamination score of at least 2, or a last
// piece that seems to break off. For a 5 s remainder, two words without a full stop, or no text,
// count as broken off; four words or a closing full stop do not. A 2 s remainder with one word is
// let through.
TEST(FrenchVadawareFallback, WhenAFullRetryIsAsked) {
  struct Case {
    const char* label;
    std::string language;
    std::size_t total;
    std::vector<std::string> texts;
    std::uint32_t contamination;  // of the second piece's text
    bool needs_full_retry;
  };
  // 33 s gives two chunks and a 5 s remainder; 30 s a 2 s remainder.
  const std::vector<Case> cases = {
      {"clean", "fr", 528000, {"un deux trois", "quatre cinq six", "sept huit neuf dix"}, 0, false},
      {"contaminated piece", "fr", 528000, {"un deux trois", "quatre cinq six", "sept huit neuf dix"}, 2, true},
      {"one sign is not contamination", "fr", 528000, {"un deux trois", "quatre cinq six", "sept huit neuf dix"}, 1,
       false},
      {"not tested outside French", "en", 528000, {"one two three", "quatre cinq six", "seven eight nine ten"}, 5,
       false},
      {"last piece gave up after 5 s", "fr", 528000, {"un deux trois", "quatre cinq six", "sept huit"}, 0, true},
      {"last piece short but finished", "fr", 528000, {"un deux trois", "quatre cinq six", "sept huit."}, 0, false},
      {"last piece under 3 s", "fr", 480000, {"un deux trois", "quatre cinq six", "sept"}, 0, false},
      {"last piece empty", "fr", 528000, {"un deux trois", "quatre cinq six", ""}, 0, true},
  };
  for (const Case& c : cases) {
    ScriptedTranscriber transcriber;
    for (const std::string& t : c.texts) transcriber.answer(t);
    ScriptedChecks checks;
    // The score belongs to the middle piece, so a contaminated piece counts wherever it stands.
    // The English row uses the same French text with a score of 5, which leaves the language to
    // decide.
    checks.contamination[c.texts[1]] = c.contamination;
    const auto result =
        transcribe_french_vadaware_fallback(transcriber, checks, recording(c.total), c.language, 224000, 8000);
    ASSERT_TRUE(result.is_ok()) << c.label;
    EXPECT_EQ(result->chunk_count, 3u) << c.label;
    EXPECT_EQ(result->needs_full_retry, c.needs_full_retry) << c.label;
  }
}

// The blank middle piece must not reset the merge: the third text is still matched against "a b c
// d", so its leading "c d" is not repeated.
TEST(FrenchVadawareFallback, EmptyPiecesCountButDoNotJoin) {
  ScriptedTranscriber transcriber;
  transcriber.answer("a b c d");
  transcriber.answer("   ");
  transcriber.answer("c d e f.");
  ScriptedChecks checks;
  const auto result = transcribe_french_vadaware_fallback(transcriber, checks, recording(528000), "fr", 224000, 8000);
  ASSERT_TRUE(result.is_ok());
  EXPECT_EQ(result->chunk_count, 3u);
  EXPECT_EQ(result->text, "a b c d e f.");
}

// This entry point takes no language or sizes. The 480,000 samples split as 224,000, then 224,000
// with 16,000 of pre-roll, then 32,000 left over. Only the first answer is queued, and its score
// of 3 is enough to ask for a retry.
TEST(FrenchChunk14Fallback, FourteenSecondPiecesOfFrench) {
  ScriptedTranscriber transcriber;
  ScriptedChecks checks;
  checks.contamination["the meeting"] = 3;
  transcriber.answer("the meeting");
  const auto result = transcribe_french_chunk14_vadaware_fallback(transcriber, checks, recording(480000));
  ASSERT_TRUE(result.is_ok());
  EXPECT_EQ(request_sizes(transcriber), (std::vector<std::size_t>{224000, 240000, 32000}));
  EXPECT_TRUE(result->needs_full_retry);  // contamination is tested: the language is French
}

}  // namespace
}  // namespace brindlow::text::parakeet_text::recovery
