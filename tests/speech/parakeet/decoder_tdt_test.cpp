/*
 * Runs the greedy token search against a scripted network, and checks the helpers that lay out
 * encoder output and parse settings. Each test frame holds its own index as its single value,
 * which lets the scripted network tell which frame it is asked about, pick the answer for it and
 * record the call. Settings reach the search through a lookup function, so the tests leave the
 * process environment alone.
 */
#include <cmath>
#include <deque>
#include <limits>
#include <map>

#include <gtest/gtest.h>

#include "speech/parakeet/decoder_tdt.h"

namespace brindlow::speech::parakeet::decoder_tdt {
namespace {

constexpr std::size_t V = 4;  // ids 0..2 and the blank 3
// The blank is the last id. It also stands in as the last token before anything has been emitted.
constexpr std::size_t BLANK = V - 1;

// Scores of one step: token scores then duration scores.
std::vector<float> step(std::vector<float> tokens, std::size_t duration) {
  std::vector<float> s = std::move(tokens);
  // The chosen duration scores 1 and the others 0. With 4 token scores and 5 duration scores a
  // step has 9 values, the length the search insists on.
  for (std::size_t k = 0; k < DURATION_COUNT; ++k) s.push_back(k == duration ? 1.0f : 0.0f);
  return s;
}
// The winner leads by 10, far beyond the blank margins used in these tests, so the override can't
// change the outcome.
std::vector<float> winner(std::size_t token, std::size_t duration) {
  std::vector<float> t(V, -5.0f);
  t[token] = 5.0f;
  return step(t, duration);
}

// Answers with scripted steps per frame (the last entry repeats), records
// what it was asked.
class ScriptedJoint final : public JointNetwork {
 public:
  // Keyed by frame index. Asking for a frame without a script throws in at(), so a search that
  // strays to an unexpected frame fails its test.
  std::map<std::size_t, std::deque<std::vector<float>>> script;
  std::vector<std::pair<std::size_t, int32_t>> calls;
  int accepted = 0;
  int resets = 0;

  void reset_states() override { ++resets; }
  Outcome<std::span<const float>> run(std::span<const float> frame, int32_t last) override {
    const auto t = static_cast<std::size_t>(frame[0]);
    calls.emplace_back(t, last);
    auto& queue = script.at(t);
    // Copied to a member because the queue entry may be popped on the next line while the returned
    // span must still point at live data. The span holds until the next run.
    current_ = queue.front();
    if (queue.size() > 1) queue.pop_front();
    return std::span<const float>(current_);
  }
  Outcome<void> accept_states() override {
    ++accepted;
    return {};
  }

 private:
  std::vector<float> current_;
};

EncoderFrames frames(std::size_t n) {
  EncoderFrames f;
  f.frames = n;
  f.dim = 1;
  for (std::size_t i = 0; i < n; ++i) f.data.push_back(static_cast<float>(i));
  return f;
}

DecoderEnvironment env(std::map<std::string, std::string> values = {}) {
  // Captures the map by value, so the lookup keeps working after the argument is gone.
  return {[values](const char* name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }};
}

Outcome<TdtDecodeOutput> search(ScriptedJoint& joint, std::size_t n, SearchOptions options = {},
                                const DecoderEnvironment& e = env()) {
  return greedy_search(frames(n), V, joint, options, e);
}

TEST(TdtSearch, NoFramesMeansNoRunAndNoStats) {
  ScriptedJoint joint;
  auto out = search(joint, 0);
  ASSERT_TRUE(out.is_ok());
  EXPECT_TRUE(joint.calls.empty());
  EXPECT_TRUE(out->tokens.empty());
  EXPECT_FALSE(out->stats.has_value());
}

TEST(TdtSearch, EmitsWithFramesDurationsAndFeedsTheLastToken) {
  ScriptedJoint joint;
  joint.script[0] = {winner(1, 0), winner(BLANK, 0)};  // token stays on frame 0, then blank moves on
  joint.script[1] = {winner(2, 2)};                     // token and skip two frames -> end
  auto out = search(joint, 3);
  ASSERT_TRUE(out.is_ok());
  EXPECT_EQ(out->tokens, (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(out->frames, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(out->durations, (std::vector<std::size_t>{0, 2}));
  // Each pair is the frame and the last token. The first call gets the blank, 3, as there is no
  // token yet. Token 1 with duration 0 stays on frame 0 and is fed back. The blank there moves on
  // one frame despite its duration of 0 and doesn't replace the last token, so frame 1 is also
  // asked with 1.
  EXPECT_EQ(joint.calls, (std::vector<std::pair<std::size_t, int32_t>>{{0, 3}, {0, 1}, {1, 1}}));
  EXPECT_EQ(joint.accepted, 2);  // a blank keeps the states
  EXPECT_EQ(joint.resets, 1);
  ASSERT_TRUE(out->stats.has_value());
  EXPECT_EQ(out->stats->emitted_tokens, 2u);
}

TEST(TdtSearch, SymbolsPerFrameBoundAndDurationClamp) {
  struct Case {
    // Unset and empty are separate cases. Blanks and a leading plus are accepted; zero, negative
    // numbers, a lone sign, other text and a number too large to hold fall back to 5.
    std::optional<std::string> env_value;
    std::size_t per_frame;
  } cases[] = {{std::nullopt, 5}, {"0", 5}, {"abc", 5}, {"-3", 5}, {" +7 ", 7}, {"2", 2}, {"+", 5}, {"", 5},
               {"99999999999999999999", 5}};
  for (const auto& c : cases) {
    ScriptedJoint joint;
    // This token has duration 0 and repeats, so only the bound gets the search off frame 0. With
    // the default that is 5 runs here and one on frame 1, 6 calls in all.
    joint.script[0] = {winner(0, 0)};
    joint.script[1] = {winner(BLANK, 4)};  // duration 4 at t = N - 2 ends the search at N
    std::map<std::string, std::string> values;
    if (c.env_value) values[MAX_TOKENS_ENV] = *c.env_value;
    auto out = search(joint, 3, {}, env(values));
    ASSERT_TRUE(out.is_ok());
    EXPECT_EQ(out->tokens.size(), c.per_frame) << c.env_value.value_or("unset");
    EXPECT_EQ(joint.calls.size(), c.per_frame + 1);
    EXPECT_EQ(joint.calls.back().first, 1u);
  }
}

// Two tie rules meet here. The plain choice takes the higher index, so {1, 2, 2, 0} gives 2, while
// the blank override takes the lowest of equal non-blanks, so {0.9, 0.9, 0, 1.0} gives 0. The
// override needs a lead within the margin: with the flag, 0.3 is close enough and 0.5 is not. An
// exact tie with the blank leaves the blank standing even with the flag set.
TEST(TdtSearch, TiesAndTheBlankOverride) {
  const float NEG_INF = -std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::vector<float> tokens;
    bool flag;
    std::optional<std::string> margin_env;
    std::optional<std::size_t> emitted;  // nullopt: the blank stands
  } cases[] = {
      {"tie picks the higher index", {1, 2, 2, 0}, false, std::nullopt, 2},
      {"tie with the blank picks the blank", {1, 2, 0, 2}, true, std::nullopt, std::nullopt},
      {"blank leads by 0.3, flag", {0, 0.7f, 0, 1.0f}, true, std::nullopt, 1},
      {"blank leads by 0.3, no flag, no env", {0, 0.7f, 0, 1.0f}, false, std::nullopt, std::nullopt},
      {"blank leads by 0.5, flag", {0, 0.5f, 0, 1.0f}, true, std::nullopt, std::nullopt},
      {"env margin 0.6", {0, 0.5f, 0, 1.0f}, false, " 6e-1 ", 1},
      {"env margin not a number", {0, 0.5f, 0, 1.0f}, false, "wide", std::nullopt},
      {"env margin ignored with the flag", {0, 0.5f, 0, 1.0f}, true, "0.6", std::nullopt},
      {"lowest index among equal non-blanks", {0.9f, 0.9f, 0, 1.0f}, true, std::nullopt, 0},
      {"only -inf non-blanks", {NEG_INF, NEG_INF, NEG_INF, 1.0f}, true, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    ScriptedJoint joint;
    // Duration 1 on a single frame ends the search after one run, whether a token or the blank
    // wins.
    joint.script[0] = {step(c.tokens, 1)};
    std::map<std::string, std::string> values;
    if (c.margin_env) values[BLANK_MARGIN_ENV] = *c.margin_env;
    auto out = search(joint, 1, {.boosted_token_ids = {}, .blank_margin_flag = c.flag}, env(values));
    ASSERT_TRUE(out.is_ok()) << c.what;
    if (c.emitted) {
      EXPECT_EQ(out->tokens, std::vector<std::size_t>{*c.emitted}) << c.what;
    } else {
      EXPECT_TRUE(out->tokens.empty()) << c.what;
    }
  }
}

TEST(TdtSearch, BoostAndDurationTies) {
  const std::vector<std::size_t> boosted{0, 0, 7};  // twice boosted; 7 is outside the vocabulary
  ScriptedJoint joint;
  // -1 + 2 x 2.0 beats the blank's 2.5; durations 0, 1 and 2 tie and 2 wins.
  joint.script[0] = {step({-1.0f, 0, 0, 2.5f}, 0)};
  // The duration scores start at index V. Raising those for 1 and 2 to the 1.0 that duration 0
  // already has makes the three-way tie.
  joint.script[0].front()[V + 1] = 1;
  joint.script[0].front()[V + 2] = 1;
  auto out = search(joint, 1, {.boosted_token_ids = boosted});
  ASSERT_TRUE(out.is_ok());
  EXPECT_EQ(out->tokens, std::vector<std::size_t>{0});
  EXPECT_EQ(out->durations, std::vector<std::size_t>{2});
}

TEST(TdtSearch, ConfidenceStatistics) {
  ScriptedJoint joint;
  joint.script[0] = {step({2, 1, 0, -1}, 1)};
  joint.script[1] = {step({1, 1, 0, -1}, 1)};  // max occurs twice: margin 0, choice is id 1
  auto out = search(joint, 2);
  ASSERT_TRUE(out.is_ok());
  ASSERT_TRUE(out->stats.has_value());
  // Probabilities are a softmax over the token scores alone, without the durations. Each sum is
  // taken relative to the largest score, which makes the winner's term 1 and its probability 1 /
  // z0, about 0.644.
  const double z0 = 1 + std::exp(-1.0) + std::exp(-2.0) + std::exp(-3.0);
  // Two scores share the maximum, so they add 2 to the sum and the winner's probability drops to
  // about 0.400.
  const double z1 = 2 + std::exp(-1.0) + std::exp(-2.0);
  const double p0 = 1 / z0, p1 = 1 / z1;
  EXPECT_EQ(out->tokens, (std::vector<std::size_t>{0, 1}));
  EXPECT_NEAR(out->stats->mean_token_probability, (p0 + p1) / 2, 1e-6);
  EXPECT_NEAR(out->stats->min_token_probability, p1, 1e-6);
  // The gaps between the best two scores are 1 on frame 0 and 0 on frame 1.
  EXPECT_NEAR(out->stats->mean_top2_margin, 0.5, 1e-6);
  EXPECT_NEAR(out->stats->min_top2_margin, 0.0, 1e-6);
}

TEST(TdtSearch, WrongOutputLengthAbandonsTheCall) {
  ScriptedJoint joint;
  joint.script[0] = {winner(0, 1)};
  // Ten values where nine are expected. Frame 0 has already given a token by then, yet the call
  // returns an error and no partial result.
  joint.script[1] = {std::vector<float>(V + 6, 0.0f)};
  auto out = search(joint, 2);
  ASSERT_TRUE(out.is_err());
  EXPECT_EQ(out.error().text(), "Model error: decoder_joint output dimension mismatch: expected vocab_size + 5 = 9, got 10");
}

TEST(TdtEncoderLayout, ShapesAndLengths) {
  // values 0..11 for shape [1, 3, 4] or [1, 4, 3]
  std::vector<float> v(12);
  // Each value equals its position, so the expected first frame shows how the data was walked: {0,
  // 1, 2, 3} is read in a row, {0, 3, 6, 9} in steps of 3 because time is the last axis and has 3
  // entries.
  for (int i = 0; i < 12; ++i) v[i] = static_cast<float>(i);
  struct Case {
    std::vector<int64_t> shape;
    int64_t length;
    std::optional<int64_t> dim;
    std::size_t frames, frame_dim;
    std::vector<float> first_frame;
  } cases[] = {
      {{1, 3, 4}, 10, 4, 3, 4, {0, 1, 2, 3}},     // [1, time, D]
      {{1, 4, 3}, 10, 4, 3, 4, {0, 3, 6, 9}},     // [1, D, time]: swapped
      {{1, 4, 3}, 2, 4, 2, 4, {0, 3, 6, 9}},      // cut to the encoded length
      {{1, 4, 3}, -7, 4, 0, 4, {}},               // a negative length decodes nothing
      {{1, 4, 3}, 10, std::nullopt, 3, 4, {0, 3, 6, 9}},  // no declared D, C <= B: swapped
      {{1, 3, 4}, 10, std::nullopt, 3, 4, {0, 1, 2, 3}},  // no declared D, C > B: kept
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    auto f = encoder_frames_from_output(c.shape, v, c.length, c.dim);
    ASSERT_TRUE(f.is_ok()) << i << ": " << f.error().text();
    EXPECT_EQ(f->frames, c.frames) << i;
    EXPECT_EQ(f->dim, c.frame_dim) << i;
    // With no frames there is no frame 0 to read.
    if (c.frames) {
      EXPECT_EQ(std::vector<float>(f->frame(0).begin(), f->frame(0).end()), c.first_frame) << i;
    }
  }
  // Neither axis is 5, so no swap can make the shape fit the declared size.
  auto wrong = encoder_frames_from_output(std::vector<int64_t>{1, 3, 4}, v, 3, 5);
  ASSERT_TRUE(wrong.is_err());
  EXPECT_EQ(wrong.error().text(), "Model error: unexpected encoder output shape [1, 3, 4]; decoder expects encoder dim 5");
  // The number of values is right, but the shape must have three axes.
  auto flat = encoder_frames_from_output(std::vector<int64_t>{1, 12}, v, 3, 4);
  ASSERT_TRUE(flat.is_err());
  EXPECT_EQ(flat.error().text(), "Model error: Expected 3D encoder output, got shape: [1, 12]");
}

TEST(TdtEnvironment, MarginSyntax) {
  struct Case {
    std::optional<std::string> text;
    std::optional<float> margin;
  } cases[] = {{std::nullopt, std::nullopt}, {"0.35", 0.35f}, {" 1e-2\n", 0.01f}, {"-0.5", -0.5f}, {".5", 0.5f},
               {"abc", std::nullopt},        {"1e", std::nullopt}, {"nan", std::nullopt}, {"", std::nullopt}};
  // The whole trimmed text has to be a number, so "1e" is refused rather than read as 1. Negative
  // margins are accepted; nan counts as no margin.
  for (const auto& c : cases) EXPECT_EQ(parse_margin(c.text), c.margin) << c.text.value_or("unset");
  // The result is the smaller of the available frames and the encoded length, with a negative
  // length taken as 0.
  EXPECT_EQ(frames_to_decode(10, 4), 4u);
  EXPECT_EQ(frames_to_decode(3, 40), 3u);
  EXPECT_EQ(frames_to_decode(3, -1), 0u);
}

}  // namespace
}  // namespace brindlow::speech::parakeet::decoder_tdt
