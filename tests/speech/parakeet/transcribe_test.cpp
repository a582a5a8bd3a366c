/*
 * Tests the path from audio to timed text in two layers. The first tests call the text functions
 * directly, with token ids, frames and durations written by hand, and check joining, grouping and
 * end times, as well as the reading of feature arrays. The TranscribeTest cases build a model
 * folder, load it through ONNX Runtime and feed audio whose samples are themselves the decoder
 * scores, so the expected words can be read off the input. Both layers count 0.08 s per encoder
 * frame.
 */
#include <gtest/gtest.h>

#include "speech/parakeet/features.h"
#include "speech/parakeet/parakeet_tdt.h"
#include "standin_folder.h"
#include "support/temp_dir.h"

namespace brindlow::speech::parakeet::parakeet_tdt {
namespace {

using brindlow::testing::TempDir;
using decoder_tdt::DecoderEnvironment;
using decoder_tdt::TdtDecodeOutput;
using namespace testing;  // NOLINT: the stand-in token names

// Answers every lookup with nothing, so variables set on the machine cannot change the decoding
// through it.
const DecoderEnvironment NO_ENV{[](const char*) -> std::optional<std::string> { return std::nullopt; }};

std::vector<std::string> standin_vocab() {
  auto v = vocab::Vocabulary::parse(standin_vocab_text());
  return v->id_to_token;
}

// The three lists run in parallel: token i starts at frames[i] and lasts durations[i] frames.
TdtDecodeOutput decoded(std::vector<std::size_t> tokens, std::vector<std::size_t> frames,
                        std::vector<std::size_t> durations) {
  return {std::move(tokens), std::move(frames), std::move(durations), std::nullopt};
}

void expect_timed(const std::vector<TimedToken>& got, const std::vector<TimedToken>& want) {
  // Ends this helper on a size mismatch, so the loop cannot read past the shorter list; the
  // calling test carries on.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].text, want[i].text) << i;
    EXPECT_FLOAT_EQ(got[i].start, want[i].start) << got[i].text;
    EXPECT_FLOAT_EQ(got[i].end, want[i].end) << got[i].text;
  }
}

TEST(ParakeetWords, PiecesBecomeTimedWords) {
  // At 0.08 s a frame, "world" starts at 2 * 0.08 = 0.16 and ends at (2 + 3) * 0.08 = 0.40. The
  // comma keeps its own timed entry although the text joins it to "hello".
  auto r = build_transcription(decoded({HELLO, COMMA, WORLD}, {0, 1, 2}, {1, 1, 3}), standin_vocab(),
                               TimestampMode::Words);
  EXPECT_EQ(r.text, "hello, world");
  expect_timed(r.timestamps, {{"hello", 0.0f, 0.08f}, {",", 0.08f, 0.16f}, {"world", 0.16f, 0.40f}});
}

TEST(ParakeetWords, JoiningAndSpacingRules) {
  // THREE has no word mark, yet it gets a space after "page" and none after "B" or another digit.
  // Unknown ids are left out without disturbing the spacing around them.
  struct Case {
    std::vector<std::size_t> tokens;
    std::string text;
  } cases[] = {
      {{IT, APOS_S, GOOD}, "it's good"},
      {{WELL, DASH_BASED}, "well-based"},
      {{PAGE, THREE}, "page 3"},
      {{B, THREE}, "B3"},
      {{HELLO, UNK, WORLD}, "hello world"},
      {{HELLO, 99, WORLD}, "hello world"},  // outside the vocabulary
      {{THREE, THREE}, "33"},
      {{HOW, QUESTION}, "how?"},
  };
  for (const auto& c : cases) {
    std::vector<std::size_t> frames, durations;
    for (std::size_t i = 0; i < c.tokens.size(); ++i) frames.push_back(i), durations.push_back(1);
    auto r = build_transcription(decoded(c.tokens, frames, durations), standin_vocab(), TimestampMode::Words);
    EXPECT_EQ(r.text, c.text);
    // The unknown token must be absent from the timed words too, not just from the text.
    for (const auto& w : r.timestamps) EXPECT_EQ(w.text.find("unk"), std::string::npos);
  }
}

TEST(ParakeetWords, EndTimesWithoutADuration) {
  // No duration: the next token's start, and start + 0.08 s for the last one.
  auto r = build_transcription(decoded({HELLO, WORLD}, {2, 7}, {0, 0}), standin_vocab(), TimestampMode::Words);
  // "hello" ends where frame 7 starts, 7 * 0.08 = 0.56, and "world" ends at 0.56 + 0.08 = 0.64.
  expect_timed(r.timestamps, {{"hello", 0.16f, 0.56f}, {"world", 0.56f, 0.64f}});
}

// In the first case "c" has no word mark but still starts a word, because the blank piece before
// it closed "ab". The blank's own time, 2 to 3, belongs to neither.
TEST(ParakeetWords, GroupingOfRawPieces) {
  using timestamps::group_by_words;
  // A blank piece ends the word before it; a leading "▁" or space starts one.
  expect_timed(group_by_words({{" a", 0, 1}, {"b", 1, 2}, {"  ", 2, 3}, {"c", 3, 4}, {"\xE2\x96\x81" "d", 4, 5}}),
               {{"ab", 0, 2}, {"c", 3, 4}, {"d", 4, 5}});
  expect_timed(group_by_words({{"  ", 0, 1}}), {});
  // The apostrophe wins over the leading space, so both pieces form one word spanning 0 to 2.
  expect_timed(group_by_words({{"-x", 0, 1}, {" 'y", 1, 2}}), {{"-x'y", 0, 2}});
  EXPECT_EQ(timestamps::format_sentence({{"a", 0, 0}, {")", 0, 0}, {"b", 0, 0}, {"...", 0, 0}, {"!", 0, 0}}),
            "a) b ...!");
  EXPECT_EQ(timestamps::format_sentence({}), "");
}

TEST(ParakeetSentences, WordsWithStopsCloseSentences) {
  using timestamps::group_by_sentences;
  // Words left over after the last stop form a sentence of their own, here "Fine".
  auto s = group_by_sentences({{"Hello", 0, 1}, {"there.", 1, 2}, {"How", 2, 3}, {"are", 3, 4}, {"you?", 4, 5},
                               {"Fine", 5, 6}});
  expect_timed(s, {{"Hello there.", 0, 2}, {"How are you?", 2, 5}, {"Fine", 5, 6}});
  // The stop need not end the word: the point inside "3.5" closes a sentence as well.
  expect_timed(group_by_sentences({{"3.5", 0, 1}, {"kg", 1, 2}}), {{"3.5", 0, 1}, {"kg", 1, 2}});

  auto r = build_transcription(decoded({HELLO, WORLD, PERIOD, HOW, QUESTION, GOOD}, {0, 1, 2, 3, 4, 5},
                                       {1, 1, 1, 1, 1, 1}),
                               standin_vocab(), TimestampMode::Sentences);
  EXPECT_EQ(r.text, "hello world. how? good");
  ASSERT_EQ(r.timestamps.size(), 3u);
  // The second sentence, "how?", covers frames 3 and 4, so it runs from 3 * 0.08 = 0.24 to 5 *
  // 0.08 = 0.40.
  EXPECT_FLOAT_EQ(r.timestamps[1].start, 0.24f);
  EXPECT_FLOAT_EQ(r.timestamps[1].end, 0.40f);
}

TEST(ParakeetFeatures, OrientationAndShapeErrors) {
  using features::features_from_output;
  // Each value equals its index, so the result shows which position was read. Frame 1, band 2 is
  // index 2 * 3 + 1 = 7 when the bands come first and 1 * 128 + 2 = 130 when time does.
  std::vector<float> v(128 * 3);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i);
  auto mel = features_from_output(std::vector<int64_t>{1, 128, 3}, v, 128);
  ASSERT_TRUE(mel.is_ok());
  EXPECT_EQ(mel->frames, 3u);
  EXPECT_EQ(mel->at(1, 2), 2 * 3 + 1);
  auto time = features_from_output(std::vector<int64_t>{1, 3, 128}, v, 128);
  ASSERT_TRUE(time.is_ok());
  EXPECT_EQ(time->at(1, 2), 128 + 2);

  struct Case {
    std::vector<int64_t> shape;
    std::size_t values;
    std::string message;
  } cases[] = {
      {{128, 3}, 384, "Model error: unexpected nemo128 output shape: [128, 3]"},
      {{1, 80, 3}, 240, "Model error: unexpected nemo128 output shape: [1, 80, 3] (expected one dimension to be "
                        "feature_size=128)"},
      {{2, 3, 128}, 768, "Model error: feature array reshape: "},
      {{0, 128, 3}, 0, "Model error: nemo128 output too small for shape [0, 128, 3] at idx=0"},
  };
  for (const auto& c : cases) {
    // Zeros will do, since the errors depend on the shape and the number of values.
    std::vector<float> values(c.values);
    auto r = features_from_output(c.shape, values, 128);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().text().rfind(c.message, 0), 0u) << r.error().text();
  }
}

// A runtime that cannot be loaded fails these tests instead of skipping them, because
// use_test_runtime() asserts.
class TranscribeTest : public ::testing::Test {
 protected:
  void SetUp() override { use_test_runtime(); }

  // Call it once per test: the folder inside dir_ is filled with copy_file, which reports an error
  // when the target exists. EXPECT is used because ASSERT cannot return from a function that has a
  // result.
  ParakeetTDT load(std::map<std::string, std::string> files = {}) {
    auto tdt = ParakeetTDT::from_folder(make_model_folder(dir_, std::move(files)), 1, std::nullopt);
    EXPECT_TRUE(tdt.is_ok()) << tdt.error().text();
    return std::move(tdt).value();
  }

  TempDir dir_;
};

TEST_F(TranscribeTest, ScoresInTheAudioComeBackAsTimedWords) {
  // The duration of 3 moves the search from frame 2 to frame 5, the end of the audio, so the two
  // blank frames are stepped over.
  const auto audio = score_audio({{HELLO, 1}, {COMMA, 1}, {WORLD, 3}, {}, {}});
  for (const char* extractor : {"nemo128.onnx", "nemo128_time_major.onnx"}) {
    TempDir dir;
    auto tdt = ParakeetTDT::from_folder(make_model_folder(dir, {{"nemo128.onnx", extractor}}), 1, std::nullopt);
    ASSERT_TRUE(tdt.is_ok()) << tdt.error().text();
    auto r = tdt->transcribe_samples_with_config(audio, TimestampMode::Words, false, NO_ENV);
    ASSERT_TRUE(r.is_ok()) << r.error().text();
    EXPECT_EQ(r->text, "hello, world") << extractor;
    expect_timed(r->timestamps, {{"hello", 0.0f, 0.08f}, {",", 0.08f, 0.16f}, {"world", 0.16f, 0.40f}});
    ASSERT_TRUE(r->decoder_stats.has_value());
    EXPECT_EQ(r->decoder_stats->emitted_tokens, 3u);
    // The winning score leads by 20, 10 against -10, which puts its probability close to 1.
    EXPECT_GT(r->decoder_stats->min_token_probability, 0.99f);
  }
}

TEST_F(TranscribeTest, SilenceFlagBoostAndSymbolsPerFrame) {
  auto tdt = load();
  // Empty audio is a success with empty text, and no decoder statistics are reported.
  auto silent = tdt.transcribe_samples_with_config({}, TimestampMode::Words, false, NO_ENV);
  ASSERT_TRUE(silent.is_ok()) << silent.error().text();
  EXPECT_EQ(silent->text, "");
  EXPECT_TRUE(silent->timestamps.empty());
  EXPECT_FALSE(silent->decoder_stats.has_value());

  // The blank leads "good" by 0.3: only the flag emits it.
  const auto close_call = score_audio({{BLANK, 1, {{GOOD, 9.7f}}}});
  EXPECT_EQ(tdt.transcribe_samples_with_config(close_call, TimestampMode::Words, false, NO_ENV)->text, "");
  EXPECT_EQ(tdt.transcribe_samples_with_config(close_call, TimestampMode::Words, true, NO_ENV)->text, "good");
  // The flag is off in the next call, so boosting alone lets "how", at 9.0, overtake the blank at
  // 10.
  tdt.boosted_token_ids = {HOW};
  EXPECT_EQ(tdt.transcribe_samples_with_config(score_audio({{BLANK, 1, {{HOW, 9.0f}}}}), TimestampMode::Words, false,
                                               NO_ENV)
                ->text,
            "how");
  // tdt is shared by the whole test, so the boost must not reach the next call.
  tdt.boosted_token_ids.clear();

  // Duration 0 keeps the search on the frame until five tokens came out.
  auto repeated = tdt.transcribe_samples_with_config(score_audio({{GOOD, 0}, {}}), TimestampMode::Words, false, NO_ENV);
  ASSERT_TRUE(repeated.is_ok());
  EXPECT_EQ(repeated->text, "good good good good good");
  // All five start at frame 0 with duration 0, so the last one ends at the fallback of 0 + 0.08 s.
  EXPECT_FLOAT_EQ(repeated->timestamps.back().end, 0.08f);
}

TEST_F(TranscribeTest, MalformedModelOutputsFailTheCall) {
  // Each case swaps one file of a working folder for a model whose output has an unexpected shape.
  struct Case {
    std::map<std::string, std::string> files;
    std::string message;
  } cases[] = {
      {{{"nemo128.onnx", "nemo128_bands80.onnx"}},
       "Model error: unexpected nemo128 output shape: [1, 80, 25] (expected one dimension to be feature_size=128)"},
      {{{"nemo128.onnx", "nemo128_rank2.onnx"}}, "Model error: unexpected nemo128 output shape: [128, 16]"},
      {{{"nemo128.onnx", "nemo128_batch2.onnx"}}, "Model error: feature array reshape: "},
      {{{"encoder-model.onnx", "encoder_rank2.onnx"}}, "Model error: Expected 3D encoder output, got shape: [1024, 2]"},
      {{{"encoder-model.onnx", "encoder_dim512.onnx"}},
       "Model error: unexpected encoder output shape [1, 512, 4]; decoder expects encoder dim 1024"},
      {{{"decoder_joint-model.onnx", "decoder_joint_dynamic.onnx"}},
       "Model error: decoder_joint output dimension mismatch: expected vocab_size + 5 = 21, got 22"},
      {{{"decoder_joint-model.onnx", "decoder_joint_flat_states.onnx"}}, "Model error: Failed to update state_h: "},
  };
  const auto audio = score_audio({{HELLO, 1}, {WORLD, 1}});
  for (const auto& c : cases) {
    // A new folder per case, as copying into the previous one would fail on the files already
    // there.
    TempDir dir;
    auto tdt = ParakeetTDT::from_folder(make_model_folder(dir, c.files), 1, std::nullopt);
    // Loading succeeds in each case; the shapes are checked when audio is run through the models.
    ASSERT_TRUE(tdt.is_ok()) << tdt.error().text();
    auto r = tdt->transcribe_samples_with_config(audio, TimestampMode::Words, false, NO_ENV);
    ASSERT_TRUE(r.is_err()) << c.message;
    // Some of the messages above stop at a colon, so just the start is compared.
    EXPECT_EQ(r.error().text().rfind(c.message, 0), 0u) << r.error().text();
  }
}

}  // namespace
}  // namespace brindlow::speech::parakeet::parakeet_tdt
