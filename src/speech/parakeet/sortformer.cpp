/*
 * Works out which speaker talks when in a recording. diarize turns the samples into mel features,
 * feeds them to the model in fixed-size chunks, and smooths and thresholds the collected scores
 * into segments. step runs one chunk together with the state carried between chunks: a queue of
 * recent frames and a cache of older ones. New frames enter the queue, the oldest move on to the
 * cache, and the cache is compressed when it outgrows its capacity. Chunks must therefore be given
 * in time order, from a reset state.
 */
#include "speech/parakeet/sortformer.h"

#include <algorithm>
#include <array>
#include <string>

#include "speech/parakeet/execution.h"
#include "speech/parakeet/execution_ort.h"
#include "speech/parakeet/features.h"

namespace brindlow::speech::parakeet::sortformer {
namespace {

constexpr const char* PREDS_OUTPUT = "spkcache_fifo_chunk_preds";
constexpr const char* EMBS_OUTPUT = "chunk_pre_encode_embs";

// Used for failure texts only; a type without a case here is shown by its number.
std::string element_type_name(ONNXTensorElementDataType type) {
  switch (type) {
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT: return "f32";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_DOUBLE: return "f64";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT16: return "f16";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64: return "i64";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32: return "i32";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT8: return "i8";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT8: return "u8";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_BOOL: return "bool";
    default: return "element type " + std::to_string(static_cast<int>(type));
  }
}

// One output as a three-dimensional array of its first three reported
// dimensions. `label` is "preds" or "embs", the name of the failure texts.
Outcome<Array3> read_output(std::vector<Ort::Value>& values, const std::vector<std::string>& names,
                            const char* wanted, const char* label) {
  // `names` and `values` run in parallel, because the run asked for its outputs in the order of
  // `names`. The position found in one is the index into the other.
  const auto found = std::find(names.begin(), names.end(), wanted);
  if (found == names.end())
    return Error::model(std::string("Failed to extract ") + label + ": the model has no output \"" + wanted + "\"");
  Ort::Value& value = values[static_cast<std::size_t>(found - names.begin())];
  auto info = execution::ort_call([&] { return value.GetTensorTypeAndShapeInfo(); });
  if (info.is_err()) return Error::model(std::string("Failed to extract ") + label + ": " + info.error().payload());
  // Must come before GetTensorData<float>, which casts the buffer without checking what it holds.
  if (info->GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
    return Error::model(std::string("Failed to extract ") + label + ": data type mismatch: the tensor holds " +
                        element_type_name(info->GetElementType()) + ", not f32");
  }
  const std::vector<int64_t> shape = info->GetShape();
  const std::size_t count = info->GetElementCount();
  if (shape.size() < 3) {
    return Error::model(std::string("Failed to reshape ") + label + ": shape " + features::shape_text(shape) +
                        " has fewer than 3 dimensions");
  }
  std::size_t needed = 1;
  // Dimensions after the third are tolerated only if they add no values: 1 x 10 x 4 x 1 holds the
  // 40 values needed, while 1 x 10 x 4 x 2 holds 80 and is refused. A negative dimension counts as
  // 0.
  for (std::size_t i = 0; i < 3; ++i) needed *= static_cast<std::size_t>(std::max<int64_t>(shape[i], 0));
  if (needed != count) {
    return Error::model(std::string("Failed to reshape ") + label + ": shape " +
                        features::shape_text(std::span<const int64_t>(shape.data(), 3)) + " needs " +
                        std::to_string(needed) + " values, the output holds " + std::to_string(count));
  }
  // For an empty output both ends of the copy below are null, which gives an empty array.
  const float* data = count ? value.GetTensorData<float>() : nullptr;
  Array3 array{static_cast<std::size_t>(shape[0]), static_cast<std::size_t>(shape[1]),
               static_cast<std::size_t>(shape[2]), {}};
  array.data.assign(data, data + count);
  return array;
}

// Runs the ONNX session behind the ChunkRunner interface. The output names are read once and kept
// as strings, since each run passes pointers into them.
class SessionChunkRunner final : public ChunkRunner {
 public:
  explicit SessionChunkRunner(execution::Session session) : session_(std::move(session)) {
    for (const auto& output : session_.outputs()) output_names_.push_back(output.name);
  }

  // The input tensors borrow memory instead of copying it, so the caller's arrays and the local
  // lengths have to stay in place until Run returns. The outputs are copied into plain arrays
  // before `values` is destroyed.
  Outcome<ChunkOutputs> run(const ChunkInputs& inputs) override {
    std::vector<Ort::Value> values;
    auto ran = execution::ort_call([&] {
      auto memory = Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeCPU);
      int64_t chunk_length = inputs.chunk_length;
      // The lengths are named locals because a tensor needs an address to point at. With nothing
      // cached the length is 0 and the cache tensor has the shape 1 x 0 x EMBEDDING_DIM.
      int64_t spkcache_length = static_cast<int64_t>(inputs.spkcache.frames());
      int64_t fifo_length = static_cast<int64_t>(inputs.fifo.frames());
      const std::array<int64_t, 3> chunk_shape{1, static_cast<int64_t>(CHUNK_FEATURE_FRAMES),
                                               static_cast<int64_t>(MEL_BINS)};
      const std::array<int64_t, 3> spkcache_shape{1, spkcache_length, static_cast<int64_t>(EMBEDDING_DIM)};
      const std::array<int64_t, 3> fifo_shape{1, fifo_length, static_cast<int64_t>(EMBEDDING_DIM)};
      const std::array<int64_t, 1> length_shape{1};
      // The session only reads its inputs; the wrapper wants mutable
      // pointers. An empty array still needs a non-null address.
      static float empty_slot = 0.0f;
      const auto address = [](const std::vector<float>& v) {
        return v.empty() ? &empty_slot : const_cast<float*>(v.data());
      };
      std::array<Ort::Value, 6> tensors{
          Ort::Value::CreateTensor<float>(memory, const_cast<float*>(inputs.chunk.data()), inputs.chunk.size(),
                                          chunk_shape.data(), 3),
          Ort::Value::CreateTensor<int64_t>(memory, &chunk_length, 1, length_shape.data(), 1),
          Ort::Value::CreateTensor<float>(memory, address(inputs.spkcache.data), inputs.spkcache.data.size(),
                                          spkcache_shape.data(), 3),
          Ort::Value::CreateTensor<int64_t>(memory, &spkcache_length, 1, length_shape.data(), 1),
          Ort::Value::CreateTensor<float>(memory, address(inputs.fifo.data), inputs.fifo.data.size(),
                                          fifo_shape.data(), 3),
          Ort::Value::CreateTensor<int64_t>(memory, &fifo_length, 1, length_shape.data(), 1)};
      // Paired with `tensors` by position: changing the order of one means changing the other.
      static const char* INPUT_NAMES[] = {"chunk", "chunk_lengths", "spkcache", "spkcache_lengths", "fifo",
                                          "fifo_lengths"};
      std::vector<const char*> output_names;
      // Every output is requested, in the order of output_names_, which read_output depends on.
      for (const auto& name : output_names_) output_names.push_back(name.c_str());
      values = session_.impl().session.Run(Ort::RunOptions{nullptr}, INPUT_NAMES, tensors.data(),
                                           tensors.size(), output_names.data(), output_names.size());
    });
    if (ran.is_err()) return std::move(ran).take_error();
    auto preds = read_output(values, output_names_, PREDS_OUTPUT, "preds");
    if (preds.is_err()) return std::move(preds).take_error();
    auto embs = read_output(values, output_names_, EMBS_OUTPUT, "embs");
    if (embs.is_err()) return std::move(embs).take_error();
    return ChunkOutputs{std::move(*preds), std::move(*embs)};
  }

 private:
  execution::Session session_;
  std::vector<std::string> output_names_;
};

// Batch 0 of an output, as the 1 x frames x width arrays the state is made of.
Array3 first_batch(Array3 a) {
  // Batches lie one after another, so cutting the data to d1 * d2 values keeps the first: 2 x 10 x
  // 4 goes from 80 values to 40.
  if (a.d0 <= 1) return a;
  a.data.resize(a.d1 * a.d2);
  a.d0 = 1;
  return a;
}

}  // namespace

Outcome<std::unique_ptr<ChunkRunner>> open_chunk_runner(const std::filesystem::path& model_path) {
  execution::ModelConfig config;
  config.intra_threads = SORTFORMER_INTRA_THREADS;
  // No cache folder is passed, so no optimised copy of this model is kept.
  auto session = config.build_session(model_path, std::nullopt);
  if (session.is_err()) return std::move(session).take_error();
  return std::unique_ptr<ChunkRunner>(std::make_unique<SessionChunkRunner>(std::move(*session)));
}

Outcome<Sortformer> Sortformer::create(const std::filesystem::path& model_path) {
  auto runner = open_chunk_runner(model_path);
  if (runner.is_err()) return std::move(runner).take_error();
  return Sortformer(std::move(*runner));
}

// The filterbank is computed once here and reused for every recording.
Sortformer::Sortformer(std::unique_ptr<ChunkRunner> runner)
    : runner_(std::move(runner)), mel_filterbank_(sortformer_mel_filterbank()) {
  reset_state();
}

void Sortformer::reset_state() { state_ = StreamState{}; }

Outcome<std::vector<SpeakerSegment>> Sortformer::diarize(std::vector<float> samples) {
  // Both are cleared before the check for empty input, so even then nothing of an earlier
  // recording remains.
  reset_state();
  last_predictions_.clear();
  if (samples.empty()) return std::vector<SpeakerSegment>{};
  const features::FeatureMatrix features = sortformer_features(samples, mel_filterbank_);
  samples = {};

  constexpr std::size_t CHUNK_VALUES = CHUNK_FEATURE_FRAMES * MEL_BINS;
  std::vector<float> padded_chunk;
  // Two full chunks and ten more frames take three passes, the last one with a length of 10.
  for (std::size_t first = 0; first < features.frames; first += CHUNK_FEATURE_FRAMES) {
    const std::size_t length = std::min(CHUNK_FEATURE_FRAMES, features.frames - first);
    const float* real = features.data.data() + first * MEL_BINS;
    if (length == CHUNK_FEATURE_FRAMES) {
      // A full chunk is given to the model where it lies.
      PARAKEET_TRY(step(std::span<const float>(real, CHUNK_VALUES), length, last_predictions_));
      continue;
    }
    // The model's chunk input has a fixed size, so a short last chunk is filled up with zeros;
    // `length` tells the model how many frames are real.
    padded_chunk.assign(CHUNK_VALUES, 0.0f);
    std::copy_n(real, length * MEL_BINS, padded_chunk.begin());
    PARAKEET_TRY(step(padded_chunk, length, last_predictions_));
  }
  // Each output frame has one score per speaker, stored row by row. The smoothing goes into a
  // separate array, and last_predictions_ keeps the raw scores.
  const std::size_t rows = last_predictions_.size() / NUM_SPEAKERS;
  const std::vector<float> smoothed = median_filter(last_predictions_, rows, median_window);
  return binarize(PredsView::row_major(smoothed.data(), rows, NUM_SPEAKERS));
}

// Runs one chunk and appends its scores to `predictions`. The model scores the cached frames, the
// queued frames and the chunk in that order, and the slices below rely on it. The state is changed
// only after both shape checks, so a step that fails leaves it as it was.
Outcome<void> Sortformer::step(std::span<const float> chunk, std::size_t length, std::vector<float>& predictions) {
  // Both counts are taken before the run because they describe its input; the queue has already
  // grown by the time `queued` is used again below.
  const std::size_t cached = state_.spkcache.frames();
  const std::size_t queued = state_.fifo.frames();
  auto ran = runner_->run({chunk, static_cast<std::int64_t>(length), state_.spkcache, state_.fifo});
  if (ran.is_err()) return std::move(ran).take_error();
  const Array3 preds = first_batch(std::move(ran->preds));
  const Array3 embs = first_batch(std::move(ran->embs));
  // Rounds up, so a partly filled last group still counts as a frame: with a factor of 8, 10
  // feature frames would give (10 + 7) / 8 = 2.
  const std::size_t valid = (length + SUBSAMPLING_FACTOR - 1) / SUBSAMPLING_FACTOR;

  // Reading past a short output would take another frame's values (or
  // memory that is not the output's at all).
  if (preds.d2 != NUM_SPEAKERS || preds.d1 < cached + queued + valid) {
    return Error::model("diarisation predictions of shape " + features::shape_text(std::vector<int64_t>{
                            static_cast<int64_t>(preds.d0), static_cast<int64_t>(preds.d1),
                            static_cast<int64_t>(preds.d2)}) +
                        " do not hold " + std::to_string(cached + queued + valid) + " frames of " +
                        std::to_string(NUM_SPEAKERS) + " speakers");
  }
  if (embs.d2 != EMBEDDING_DIM || embs.d1 < valid) {
    return Error::model("diarisation embeddings of shape " + features::shape_text(std::vector<int64_t>{
                            static_cast<int64_t>(embs.d0), static_cast<int64_t>(embs.d1),
                            static_cast<int64_t>(embs.d2)}) +
                        " do not hold " + std::to_string(valid) + " frames of width " +
                        std::to_string(EMBEDDING_DIM));
  }

  const Array3 fifo_part = slice_frames(preds, cached, queued);
  const Array3 chunk_part = slice_frames(preds, cached + queued, valid);
  state_.fifo = concat_axis1(state_.fifo, slice_frames(embs, 0, valid));
  // Replaced, not appended to: the queued frames were scored again in this run with the new chunk
  // beside them. The rows still match the queue, queued + valid of each.
  state_.fifo_preds = concat_axis1(fifo_part, chunk_part);

  const std::size_t filled = state_.fifo.frames();
  if (filled > FIFO_CAPACITY) {
    const std::size_t overflow = valid > FIFO_CAPACITY ? valid - FIFO_CAPACITY : 0;
    // Takes out at least a full capacity at once, not just the excess. With a capacity of 100, 90
    // queued and 20 new frames make 110, of which 100 move and 10 stay. With 50 queued and 180
    // new, overflow is 80 and 130 move, leaving 100. What stays never exceeds the capacity.
    const std::size_t pop = std::min(filled, std::max(FIFO_CAPACITY, queued + overflow));
    const Array3 moved = slice_frames(state_.fifo, 0, pop);
    const Array3 moved_preds = slice_frames(state_.fifo_preds, 0, pop);
    for (std::size_t t = 0; t < pop; ++t) {
      const float* p = moved_preds.frame(t);
      // A frame counts as silent when its speaker scores add up to less than the threshold. The
      // sum spells out four speakers, so NUM_SPEAKERS has to stay in step with it.
      if (p[0] + p[1] + p[2] + p[3] < SILENCE_THRESHOLD) {
        state_.silence_frame_count += 1;
        // Running mean over the silent frames, without storing them: the third one gives (mean * 2
        // + embedding) / 3. The count is raised first, so it is at least 1 and the first silent
        // frame replaces the initial mean outright.
        const auto count = static_cast<float>(state_.silence_frame_count);
        const float* embedding = moved.frame(t);
        for (std::size_t d = 0; d < EMBEDDING_DIM; ++d)
          state_.silence_emb_mean[d] = (state_.silence_emb_mean[d] * (count - 1.0f) + embedding[d]) / count;
      }
    }
    // The moved frames were copied out above, so the queue and its scores can now be cut at the
    // same place.
    state_.fifo = slice_frames(state_.fifo, pop, filled - pop);
    state_.fifo_preds = slice_frames(state_.fifo_preds, pop, filled - pop);
    state_.spkcache = concat_axis1(state_.spkcache, moved);
    // The cache's scores do not exist until it first outgrows its capacity; while they do, they
    // grow with the cache so that rows and frames keep matching.
    if (state_.spkcache_preds) state_.spkcache_preds = concat_axis1(*state_.spkcache_preds, moved_preds);
    if (state_.spkcache.frames() > SPKCACHE_CAPACITY) {
      // On the first overflow the older rows come from this run, whose first `cached` predictions
      // are for the frames already in the cache. With the moved rows added there is one row per
      // cached frame before the compression.
      if (!state_.spkcache_preds) state_.spkcache_preds = concat_axis1(slice_frames(preds, 0, cached), moved_preds);
      compress_spkcache(state_);
    }
  }
  // Only the new chunk's rows are reported. The fresh scores of cached and queued frames stay
  // internal, so each frame appears once in the result.
  predictions.insert(predictions.end(), chunk_part.data.begin(), chunk_part.data.end());
  return {};
}

}  // namespace brindlow::speech::parakeet::sortformer
