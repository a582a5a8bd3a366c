#pragma once
// The diariser's streaming memory (a FIFO of recent embedding frames and a
// speaker cache of older ones, each with its speaker probabilities) and the
// compression that brings an overfull cache back to its capacity by keeping
// each speaker's most clearly single-speaker frames plus silence slots.
//
// Thread-safety: plain values and pure functions.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "speech/parakeet/sortformer_array.h"
#include "speech/parakeet/sortformer_segments.h"

namespace brindlow::speech::parakeet::sortformer {

inline constexpr std::size_t EMBEDDING_DIM = 512;
inline constexpr std::size_t FIFO_CAPACITY = 124;
inline constexpr std::size_t SPKCACHE_CAPACITY = 188;
// Index of a compressed-cache slot picked from a disabled (-inf) score.
inline constexpr std::uint64_t DISABLED_PICK = 99999;

struct StreamState {
  Array3 spkcache{1, 0, EMBEDDING_DIM, {}};
  std::optional<Array3> spkcache_preds;  // absent until the first compression
  Array3 fifo{1, 0, EMBEDDING_DIM, {}};
  Array3 fifo_preds{1, 0, NUM_SPEAKERS, {}};
  std::vector<float> silence_emb_mean = std::vector<float>(EMBEDDING_DIM, 0.0f);
  std::uint64_t silence_frame_count = 0;
};

// n x 4 scores, row-major (frame x speaker).
using Scores = std::vector<float>;

// Per speaker column: the k best rows (stable, highest first) gain
// scale * ln 2; a -inf score stays -inf but still takes one of the k places.
Scores boost_topk_scores(Scores scores, std::size_t k, float scale);

// The taken candidate indices of a compression, ascending: flat index
// speaker * (n + 3) + row, rows n .. n + 2 being the speaker's silence
// slots, DISABLED_PICK for a pick whose score was -inf. preds: n x 4.
std::vector<std::uint64_t> compression_picks(const std::vector<float>& preds, std::size_t n);

// Shrinks a cache of more than SPKCACHE_CAPACITY frames with present
// predictions to exactly SPKCACHE_CAPACITY; otherwise leaves it alone.
void compress_spkcache(StreamState& state);

}  // namespace brindlow::speech::parakeet::sortformer
