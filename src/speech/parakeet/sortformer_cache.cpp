/*
 * Ranks the cached frames separately for each speaker and rebuilds the cache from the winners.
 * compress_spkcache passes the cached probabilities to compression_picks, which scores them, lifts
 * each speaker's best through boost_topk_scores and returns flat indices. compress_spkcache then
 * turns each index back into a copied frame or a silence row. Cache and predictions must match row
 * for row on entry, and they do again afterwards.
 */
#include "speech/parakeet/sortformer_cache.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace brindlow::speech::parakeet::sortformer {
namespace {

constexpr float LN2 = 0.6931472f;
// Applied to p and to 1 - p, so no logarithm drops below ln 0.25 (about -1.39) or becomes -inf at
// a probability of 0 or 1.
constexpr float PROBABILITY_FLOOR = 0.25f;
constexpr float CANDIDATE_PROBABILITY = 0.5f;
constexpr std::size_t MIN_POSITIVE_SCORES = 22;
constexpr std::size_t STRONG_BOOST_K = 33;
constexpr float STRONG_BOOST_SCALE = 2.0f;
constexpr std::size_t WEAK_BOOST_K = 66;
constexpr float WEAK_BOOST_SCALE = 1.0f;
constexpr std::size_t SILENCE_SLOTS = 3;
constexpr float NEG_INF = -std::numeric_limits<float>::infinity();
constexpr float POS_INF = std::numeric_limits<float>::infinity();

// fmax drops a NaN operand: a NaN probability counts as the floor instead of
// turning the other speakers' scores of its frame into NaN, which no ranking
// could order.
float floored(float p) { return std::fmax(p, PROBABILITY_FLOOR); }

}  // namespace

Scores boost_topk_scores(Scores scores, std::size_t k, float scale) {
  const std::size_t n = scores.size() / NUM_SPEAKERS;
  std::vector<std::size_t> rows(n);
  for (std::size_t s = 0; s < NUM_SPEAKERS; ++s) {
    std::iota(rows.begin(), rows.end(), std::size_t{0});
    std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
      return scores[a * NUM_SPEAKERS + s] > scores[b * NUM_SPEAKERS + s];
    });
    for (std::size_t i = 0; i < std::min(n, k); ++i) {
      float& score = scores[rows[i] * NUM_SPEAKERS + s];
      if (score != NEG_INF) score += scale * LN2;
    }
  }
  return scores;
}

std::vector<std::uint64_t> compression_picks(const std::vector<float>& preds, std::size_t n) {
  Scores scores(n * NUM_SPEAKERS);
  for (std::size_t t = 0; t < n; ++t) {
    const float* p = preds.data() + t * NUM_SPEAKERS;
    float log_complement[NUM_SPEAKERS];
    float all = 0.0f;
    for (std::size_t j = 0; j < NUM_SPEAKERS; ++j) {
      log_complement[j] = std::log(std::fmax(1.0f - floored(p[j]), PROBABILITY_FLOOR));
      all = all + log_complement[j];
    }
    // Cancels the speaker's own complement, leaving ln p of this speaker plus ln(1 - p) of the
    // other three, plus ln 2. For speaker 0, (0.9, 0.1, 0.1, 0.1) scores about -0.28, while the
    // overlap (0.9, 0.9, 0.1, 0.1) scores about -1.37.
    for (std::size_t s = 0; s < NUM_SPEAKERS; ++s)
      scores[t * NUM_SPEAKERS + s] = ((std::log(floored(p[s])) - log_complement[s]) + all) + LN2;
  }
  std::size_t positive[NUM_SPEAKERS] = {};
  for (std::size_t t = 0; t < n; ++t)
    for (std::size_t s = 0; s < NUM_SPEAKERS; ++s) positive[s] += scores[t * NUM_SPEAKERS + s] > 0.0f ? 1 : 0;
  for (std::size_t t = 0; t < n; ++t) {
    for (std::size_t s = 0; s < NUM_SPEAKERS; ++s) {
      float& score = scores[t * NUM_SPEAKERS + s];
      // The negated comparison also disables a NaN probability, as well as exactly 0.5.
      const bool unlikely = !(preds[t * NUM_SPEAKERS + s] > CANDIDATE_PROBABILITY);
      const bool weak = !(score > 0.0f) && positive[s] >= MIN_POSITIVE_SCORES;
      if (unlikely || weak) score = NEG_INF;
    }
  }
  scores = boost_topk_scores(std::move(scores), STRONG_BOOST_K, STRONG_BOOST_SCALE);
  // Ranks the scores already boosted, so a speaker's top 33 gain 3 ln 2 (about 2.08) in total and
  // the next 33 gain ln 2.
  scores = boost_topk_scores(std::move(scores), WEAK_BOOST_K, WEAK_BOOST_SCALE);

  const std::size_t padded_rows = n + SILENCE_SLOTS;
  struct Candidate {
    std::uint64_t index;
    float score;
  };
  std::vector<Candidate> candidates;
  candidates.reserve(NUM_SPEAKERS * padded_rows);
  for (std::size_t s = 0; s < NUM_SPEAKERS; ++s) {
    for (std::size_t t = 0; t < padded_rows; ++t) {
      // Infinite scores put all 12 silence slots ahead of real frames, leaving 176 of the 188
      // places for those.
      const float score = t < n ? scores[t * NUM_SPEAKERS + s] : POS_INF;
      candidates.push_back({s * padded_rows + t, score});
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  const std::size_t taken = std::min(candidates.size(), SPKCACHE_CAPACITY);
  std::vector<std::uint64_t> picks;
  picks.reserve(taken);
  for (std::size_t i = 0; i < taken; ++i)
    picks.push_back(candidates[i].score == NEG_INF ? DISABLED_PICK : candidates[i].index);
  // Restores speaker order, then frame order within a speaker. A frame picked for two speakers has
  // two indices and is stored twice.
  std::sort(picks.begin(), picks.end());
  return picks;
}

void compress_spkcache(StreamState& state) {
  const std::size_t n = state.spkcache.frames();
  if (n <= SPKCACHE_CAPACITY || !state.spkcache_preds) return;
  const Array3& preds = *state.spkcache_preds;
  const std::vector<std::uint64_t> picks = compression_picks(preds.data, n);
  const std::size_t padded_rows = n + SILENCE_SLOTS;
  Array3 embeddings = Array3::zeros(1, picks.size(), EMBEDDING_DIM);
  Array3 probabilities = Array3::zeros(1, picks.size(), NUM_SPEAKERS);
  for (std::size_t i = 0; i < picks.size(); ++i) {
    const std::uint64_t row = picks[i] % padded_rows;
    // DISABLED_PICK needs its own test because its remainder can look like a real row: with n =
    // 200, 99999 % 203 is 123. Silence rows keep zero probabilities.
    if (picks[i] == DISABLED_PICK || row >= n) {
      std::copy(state.silence_emb_mean.begin(), state.silence_emb_mean.end(), embeddings.frame(i));
      continue;
    }
    std::copy_n(state.spkcache.frame(row), EMBEDDING_DIM, embeddings.frame(i));
    std::copy_n(preds.frame(row), NUM_SPEAKERS, probabilities.frame(i));
  }
  // Replaced only after the loop, which still reads the old frames and, through preds, the old
  // predictions.
  state.spkcache = std::move(embeddings);
  state.spkcache_preds = std::move(probabilities);
}

}  // namespace brindlow::speech::parakeet::sortformer
