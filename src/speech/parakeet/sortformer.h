#pragma once
// Streaming speaker diarisation for up to four speakers over a whole
// recording: the features are cut into chunks of 992 frames (9.92 s), each
// given to the model together with a FIFO of recent embedding frames and a
// speaker cache of selected older ones; the chunk predictions are joined,
// smoothed and cut into segments.
//
// Ownership: a Sortformer owns its model runner (the ONNX Runtime session)
// and all of its state; dropping it releases the session.
// Thread-safety: not shareable; diarize and reset_state need the object
// exclusively. ONNX Runtime uses up to 4 threads inside one run.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "speech/parakeet/error.h"
#include "speech/parakeet/sortformer_array.h"
#include "speech/parakeet/sortformer_cache.h"
#include "speech/parakeet/sortformer_features.h"
#include "speech/parakeet/sortformer_segments.h"

namespace brindlow::speech::parakeet::sortformer {

inline constexpr std::size_t CHUNK_FEATURE_FRAMES = 992;
inline constexpr std::size_t SUBSAMPLING_FACTOR = 8;
inline constexpr float SILENCE_THRESHOLD = 0.2f;
inline constexpr std::size_t MEDIAN_WINDOW = 11;
inline constexpr std::size_t SORTFORMER_INTRA_THREADS = 4;

// What the model receives for one chunk. `chunk` always holds 992 x 128
// values, zero rows after the `chunk_length` real ones.
struct ChunkInputs {
  std::span<const float> chunk;
  std::int64_t chunk_length = 0;
  const Array3& spkcache;
  const Array3& fifo;
};

// Both outputs read as three-dimensional arrays: predictions in the order
// cache, FIFO, chunk (width 4) and the chunk's embeddings (width 512).
struct ChunkOutputs {
  Array3 preds;
  Array3 embs;
};

// One model run. The production runner wraps the ONNX Runtime session;
// tests give scripted runners.
class ChunkRunner {
 public:
  virtual ~ChunkRunner() = default;
  // Errors: Ort for the run; Model for outputs that cannot be extracted or
  // reshaped.
  virtual Outcome<ChunkOutputs> run(const ChunkInputs& inputs) = 0;
};

// The runner over "diar_sortformer_4spk_v2.onnx"-style model files, its
// session configured with the speech runtime's options and 4 intra-op
// threads. Errors: Ort.
Outcome<std::unique_ptr<ChunkRunner>> open_chunk_runner(const std::filesystem::path& model_path);

class Sortformer {
 public:
  // Loads the model file. Errors: Ort.
  static Outcome<Sortformer> create(const std::filesystem::path& model_path);
  // Over any runner (tests, benchmarks that wrap the session).
  explicit Sortformer(std::unique_ptr<ChunkRunner> runner);

  // Empties the cache, the FIFO, their predictions and the silence mean.
  void reset_state();

  // 16 kHz mono samples to the segments of every speaker, ordered by start.
  // Starts from an empty state whatever an earlier call left. An empty
  // recording has no segments. Errors: those of the runner, plus Model when
  // the outputs hold fewer frames or other widths than the model contract
  // gives; the state is then left as the failing step found it.
  Outcome<std::vector<SpeakerSegment>> diarize(std::vector<float> samples);

  static Array3 concat_axis1(const Array3& a, const Array3& b) { return sortformer::concat_axis1(a, b); }
  // Segments of `preds` under this object's thresholds and durations.
  std::vector<SpeakerSegment> binarize(PredsView preds) const {
    return sortformer::binarize({onset, offset, pad_onset, pad_offset, min_duration_on, min_duration_off}, preds);
  }
  static Scores boost_topk_scores(Scores scores, std::size_t k, float scale) {
    return sortformer::boost_topk_scores(std::move(scores), k, scale);
  }

  const StreamState& state() const { return state_; }
  const MelFilterbank& mel_filterbank() const { return mel_filterbank_; }
  // The joined, unsmoothed chunk predictions (T' x 4) of the last diarize.
  const std::vector<float>& last_predictions() const { return last_predictions_; }

  // Smoothing window in output frames (none at 0 or 1), thresholds on
  // probabilities, paddings and durations in seconds.
  std::size_t median_window = MEDIAN_WINDOW;
  float onset = BinarizeParams{}.onset;
  float offset = BinarizeParams{}.offset;
  float pad_onset = BinarizeParams{}.pad_onset;
  float pad_offset = BinarizeParams{}.pad_offset;
  float min_duration_on = BinarizeParams{}.min_duration_on;
  float min_duration_off = BinarizeParams{}.min_duration_off;

 private:
  Outcome<void> step(std::span<const float> chunk, std::size_t length, std::vector<float>& predictions);

  std::unique_ptr<ChunkRunner> runner_;
  MelFilterbank mel_filterbank_;
  StreamState state_;
  std::vector<float> last_predictions_;
};

}  // namespace brindlow::speech::parakeet::sortformer
