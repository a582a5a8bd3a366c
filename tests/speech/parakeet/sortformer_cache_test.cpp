/*
 * Tests how an overfull speaker cache is cut down to SPKCACHE_CAPACITY rows. Per-speaker scores
 * are boosted for the best rows, compression_picks turns probabilities into a sorted list of
 * picks, and compress_spkcache rebuilds embeddings and predictions from that list. A pick is
 * speaker * (n + 3) + row, where rows n to n + 2 are silence slots that belong to no real frame.
 * Places that cannot be filled hold DISABLED_PICK, which sorts last.
 */
#include "speech/parakeet/sortformer_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

namespace brindlow::speech::parakeet::sortformer {
namespace {

constexpr float MINUS_INF = -std::numeric_limits<float>::infinity();
constexpr float LN2_F32 = 0.6931472f;

// n x 4 probabilities filled per speaker by `p(row)`.
template <class F>
std::vector<float> cache_probabilities(std::size_t n, F p) {
  std::vector<float> preds(n * NUM_SPEAKERS);
  for (std::size_t t = 0; t < n; ++t)
    for (std::size_t s = 0; s < NUM_SPEAKERS; ++s) preds[t * NUM_SPEAKERS + s] = p(t, s);
  return preds;
}

// Half-open: end itself is not included, so pick_range(0, 3) gives 0, 1, 2.
std::vector<std::uint64_t> pick_range(std::uint64_t first, std::uint64_t end) {
  std::vector<std::uint64_t> v(end - first);
  std::iota(v.begin(), v.end(), first);
  return v;
}

std::vector<std::uint64_t> joined_picks(std::initializer_list<std::vector<std::uint64_t>> parts) {
  std::vector<std::uint64_t> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

TEST(SortformerBoostTopk, BoostsEachColumnsBestRowsStably) {
  // Column 0: ties between rows 0 and 3 go to the earlier row; column 1
  // has fewer finite scores than k; columns 2 and 3 are independent.
  const Scores scores{3, MINUS_INF, 0, 1,  //
                      1, 2, 0, 0,          //
                      2, MINUS_INF, 0, 5,  //
                      3, MINUS_INF, 0, 2};
  // With k = 2 and scale 1, each boosted score gains ln 2. Column 2 is all ties, so rows 0 and 1
  // win; column 3 holds 1, 0, 5, 2, so rows 2 and 3 win; column 1 has one finite score, and only
  // that one is raised.
  const Scores boosted = boost_topk_scores(scores, 2, 1.0f);
  const Scores expected{3 + LN2_F32, MINUS_INF, LN2_F32, 1,  //
                        1, 2 + LN2_F32, LN2_F32, 0,          //
                        2, MINUS_INF, 0, 5 + LN2_F32,        //
                        3 + LN2_F32, MINUS_INF, 0, 2 + LN2_F32};
  EXPECT_EQ(boosted, expected);

  // k beyond n boosts every finite score; -inf stays.
  const Scores all = boost_topk_scores(scores, 10, 2.0f);
  for (std::size_t i = 0; i < scores.size(); ++i) {
    if (scores[i] == MINUS_INF) {
      EXPECT_EQ(all[i], MINUS_INF);
    } else {
      EXPECT_FLOAT_EQ(all[i], scores[i] + 2.0f * LN2_F32) << i;
    }
  }
}

TEST(SortformerCompression, PicksPerCase) {
  struct Case {
    const char* name;
    std::size_t n;
    std::vector<float> preds;
    std::vector<std::uint64_t> expected;
  };
  const std::size_t n = 200;
  // Distance between the first picks of two neighbouring speakers: n frames plus three silence
  // slots. With n = 200, speaker 1 starts at 203 and its slots are 403 to 405.
  const std::uint64_t pad = n + 3;
  // One row more than the capacity of 188, the smallest cache that has to be compressed.
  const std::size_t m = 189;
  const std::uint64_t mpad = m + 3;
  // Each expected list adds up to 188. The twelve silence slots are in every list, which leaves
  // 176 places for frames. With two equal speakers, 66 boosted rows of each take 132 places, and
  // the other 44 go to speaker 0, whose picks are lower: 66 + 44 = 110. In the last case 10 frames
  // and 12 slots leave 166 disabled picks.
  const std::vector<Case> cases{
      {"one speaker: the earliest frames win equal scores; silent speakers keep only their slots", n,
       cache_probabilities(n, [](std::size_t, std::size_t s) { return s == 0 ? 0.9f : 0.0f; }),
       joined_picks({pick_range(0, 176), pick_range(n, n + 3), pick_range(pad + n, pad + n + 3),
               pick_range(2 * pad + n, 2 * pad + n + 3), pick_range(3 * pad + n, 3 * pad + n + 3)})},
      {"two equal speakers: boosted frames of both first, then speaker 0 wins the ties", m,
       cache_probabilities(m, [](std::size_t, std::size_t s) { return s < 2 ? 0.9f : 0.0f; }),
       joined_picks({pick_range(0, 110), pick_range(m, m + 3), pick_range(mpad, mpad + 66),
               pick_range(mpad + m, mpad + m + 3), pick_range(2 * mpad + m, 2 * mpad + m + 3),
               pick_range(3 * mpad + m, 3 * mpad + m + 3)})},
      {"exactly 0.5 is no candidate; the missing picks are disabled ones at the end", m,
       cache_probabilities(m, [](std::size_t t, std::size_t s) { return s == 1 ? 0.5f : (s == 0 && t < 10 ? 0.9f : 0.0f); }),
       joined_picks({pick_range(0, 10), pick_range(m, m + 3), pick_range(mpad + m, mpad + m + 3),
               pick_range(2 * mpad + m, 2 * mpad + m + 3), pick_range(3 * mpad + m, 3 * mpad + m + 3),
               std::vector<std::uint64_t>(166, DISABLED_PICK)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto picks = compression_picks(c.preds, c.n);
    ASSERT_EQ(picks.size(), SPKCACHE_CAPACITY);
    EXPECT_EQ(picks, c.expected);
  }
}

TEST(SortformerCompression, TwentyTwoPositiveScoresDisableTheRest) {
  // Scores are positive only for values above 1 (a probability of 1 still
  // scores ln 2 + 3 ln 0.75 < 0), so the rule is driven with 2.0 here.
  // Speaker 0: `strong` rows at 2.0, then rows at 0.9 (score about -0.27).
  for (const std::size_t strong : {21u, 22u}) {
    SCOPED_TRACE(strong);
    const std::size_t n = 189;
    const auto preds = cache_probabilities(n, [&](std::size_t t, std::size_t s) {
      if (s != 0) return 0.0f;
      if (t < strong) return 2.0f;
      return t < 40 ? 0.9f : 0.0f;
    });
    const auto picks = compression_picks(preds, n);
    // Picks below n are real frames of speaker 0. Its silence slots start at n, and the disabled
    // picks lie above them.
    const auto from_speaker0 = static_cast<std::size_t>(
        std::count_if(picks.begin(), picks.end(), [&](std::uint64_t x) { return x < n; }));
    EXPECT_EQ(from_speaker0, strong == 22 ? 22u : 40u);
  }
}

TEST(SortformerCompression, RebuildsTheCacheFromPicks) {
  const std::size_t n = 189;
  StreamState state;
  state.spkcache = Array3::zeros(1, n, EMBEDDING_DIM);
  // Each embedding is filled with its own row number, so the rebuilt cache reveals which source
  // row every place came from.
  for (std::size_t t = 0; t < n; ++t) std::fill_n(state.spkcache.frame(t), EMBEDDING_DIM, static_cast<float>(t));
  state.spkcache_preds = Array3{1, n, NUM_SPEAKERS,
                                cache_probabilities(n, [](std::size_t t, std::size_t s) {
                                  return s == 2 && t >= 100 && t < 105 ? 0.9f : 0.0f;
                                })};
  // A value that no frame has, which makes rows filled with the silence mean easy to tell from
  // copied ones.
  state.silence_emb_mean.assign(EMBEDDING_DIM, -1.5f);

  compress_spkcache(state);
  ASSERT_EQ(state.spkcache.frames(), SPKCACHE_CAPACITY);
  ASSERT_TRUE(state.spkcache_preds);
  ASSERT_EQ(state.spkcache_preds->frames(), SPKCACHE_CAPACITY);
  // Speakers 0 and 1 have only their silence slots (6), then speaker 2's
  // five frames, its slots, speaker 3's slots, then disabled picks.
  for (std::size_t i = 0; i < SPKCACHE_CAPACITY; ++i) {
    // Places 6 to 10 hold source rows 100 to 104; place 8, for example, comes from row 102.
    // Silence slots and disabled picks alike receive the silence mean and zero probabilities.
    const bool frame = i >= 6 && i < 11;
    const float expected_embedding = frame ? static_cast<float>(100 + i - 6) : -1.5f;
    EXPECT_EQ(state.spkcache.frame(i)[0], expected_embedding) << i;
    EXPECT_EQ(state.spkcache.frame(i)[EMBEDDING_DIM - 1], expected_embedding) << i;
    EXPECT_EQ(state.spkcache_preds->frame(i)[2], frame ? 0.9f : 0.0f) << i;
  }
}

TEST(SortformerCompression, LeavesASmallCacheOrOneWithoutPredictionsAlone) {
  StreamState small;
  // Exactly at capacity, which does not yet count as too large.
  small.spkcache = Array3::zeros(1, SPKCACHE_CAPACITY, EMBEDDING_DIM);
  small.spkcache_preds = Array3::zeros(1, SPKCACHE_CAPACITY, NUM_SPEAKERS);
  small.spkcache_preds->data[0] = 0.9f;
  compress_spkcache(small);
  EXPECT_EQ(small.spkcache_preds->data[0], 0.9f);

  StreamState without;
  // Well over capacity, but without predictions there is nothing to score the rows by, so the
  // length stays at 250.
  without.spkcache = Array3::zeros(1, 250, EMBEDDING_DIM);
  compress_spkcache(without);
  EXPECT_EQ(without.spkcache.frames(), 250u);
}

TEST(SortformerCompression, NaNProbabilitiesStillRankTheOthers) {
  const std::size_t n = 189;
  // NaN compares false with every number, so an ordering built on plain comparisons could be upset
  // by it. Speaker 3 is NaN throughout, yet the five active frames of speaker 0 must still come
  // first.
  const auto preds = cache_probabilities(n, [](std::size_t t, std::size_t s) {
    if (s == 3) return std::numeric_limits<float>::quiet_NaN();
    return s == 0 && t < 5 ? 0.9f : 0.0f;
  });
  const auto picks = compression_picks(preds, n);
  EXPECT_EQ(std::vector<std::uint64_t>(picks.begin(), picks.begin() + 5), pick_range(0, 5));
}

}  // namespace
}  // namespace brindlow::speech::parakeet::sortformer
