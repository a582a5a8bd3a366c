/*
 * Tests the streaming diariser from two sides. Scripted runners replace the model: diarize() hands
 * each step's cache, FIFO and padded chunk to run(), which records their sizes and answers with
 * probabilities from a test's own function, so the tests can check how frames move from FIFO to
 * cache, how the cache is compressed and how errors end a call. A second group runs ONNX files
 * through ONNX Runtime, with tones that select a speaker. The diariser owns its runner, so tests
 * keep a raw pointer to read the recorded steps afterwards.
 */
#include "speech/parakeet/sortformer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "speech/parakeet/ort_runtime.h"
#include "support/build_paths.h"

namespace brindlow::speech::parakeet::sortformer {
namespace {

namespace fs = std::filesystem;

// Samples giving exactly `frames` feature frames.
std::vector<float> samples_for_frames(std::size_t frames, float value = 0.0f) {
  // n frames need n - 1 hops. One frame would give zero samples, which is an empty recording,
  // hence the minimum of one. frames must be at least 1, because the unsigned subtraction wraps at
  // 0.
  return std::vector<float>(std::max<std::size_t>((frames - 1) * HOP_SAMPLES, 1), value);
}

struct SeenStep {
  std::size_t spkcache = 0;
  std::size_t fifo = 0;
  std::int64_t chunk_length = 0;
  std::size_t chunk_values = 0;
  bool padding_is_zero = true;
  bool had_spkcache_preds = false;
};

// Called from inside run(), so owner->state() shows the state at the moment the model is called. A
// null owner skips that read and leaves the flag false.
SeenStep seen_step(const ChunkInputs& in, const Sortformer* owner) {
  SeenStep seen{in.spkcache.frames(), in.fifo.frames(), in.chunk_length, in.chunk.size()};
  // Values are stored frame after frame, so padding starts at chunk_length * MEL_BINS. A full
  // chunk has no padding and the flag stays true.
  for (std::size_t i = static_cast<std::size_t>(in.chunk_length) * MEL_BINS; i < in.chunk.size(); ++i)
    seen.padding_is_zero = seen.padding_is_zero && in.chunk[i] == 0.0f;
  if (owner) seen.had_spkcache_preds = owner->state().spkcache_preds.has_value();
  return seen;
}

// A model whose embedding of chunk output frame j carries a running frame
// id in its first value, and whose probabilities come from `probability`
// given that id, the speaker, the step (1-based) and where the row sits.
enum class RowPart { Cache, Fifo, Chunk };
using ProbabilityScript = std::function<float(float id, std::size_t speaker, std::size_t step, RowPart part)>;

// Each frame's id is written into the first value of its embedding. The diariser keeps that
// embedding in FIFO and cache, and later steps read it back here, so a test can tell which frame a
// cache row came from even after compression. The last three public fields inject faults and are
// set before diarize().
class ScriptedDiarisationRunner final : public ChunkRunner {
 public:
  explicit ScriptedDiarisationRunner(ProbabilityScript probability) : probability_(std::move(probability)) {}

  Outcome<ChunkOutputs> run(const ChunkInputs& in) override {
    // Recorded before the failure check, so a step that fails still counts in steps.
    steps.push_back(seen_step(in, owner));
    // Only the first step of a call sees an empty cache and FIFO.
    if (in.spkcache.frames() == 0 && in.fifo.frames() == 0) next_id_ = 0;
    // steps.size() is already 1 or more here, so the default of 0 never matches.
    if (fail_at_step == steps.size()) return Error::ort("scripted failure");
    // Rounds up to whole output frames: 501 feature frames give 508 / 8 = 63, and a single one
    // gives 1.
    const std::size_t valid = (static_cast<std::size_t>(in.chunk_length) + 7) / 8;
    const std::size_t s = in.spkcache.frames(), f = in.fifo.frames();
    // Like the real model, the chunk part always has all 124 rows.
    const std::size_t rows = s + f + CHUNK_FEATURE_FRAMES / SUBSAMPLING_FACTOR - short_by;
    // The embedding values after the first stay zero, which the silence mean test relies on.
    ChunkOutputs out{Array3::zeros(1, rows, NUM_SPEAKERS), Array3::zeros(1, 124, embedding_width)};
    for (std::size_t r = 0; r < rows; ++r) {
      RowPart part = r < s ? RowPart::Cache : (r < s + f ? RowPart::Fifo : RowPart::Chunk);
      // Cache and FIFO rows take the id carried by their embedding, while chunk rows are numbered
      // on from next_id_. With s = 124 and f = 124, row 250 is chunk row 2.
      const float id = part == RowPart::Cache  ? in.spkcache.frame(r)[0]
                       : part == RowPart::Fifo ? in.fifo.frame(r - s)[0]
                                               : static_cast<float>(next_id_ + (r - s - f));
      // The step number keeps growing over several diarize() calls unless the test clears steps.
      for (std::size_t sp = 0; sp < NUM_SPEAKERS; ++sp) out.preds.frame(r)[sp] = probability_(id, sp, steps.size(), part);
    }
    for (std::size_t j = 0; j < 124 && embedding_width; ++j) out.embs.frame(j)[0] = static_cast<float>(next_id_ + j);
    // Advances by the valid rows alone, so ids stay consecutive from chunk to chunk: a chunk of
    // length 1 moves it by 1 although 124 rows were numbered.
    next_id_ += valid;
    return out;
  }

  std::vector<SeenStep> steps;
  const Sortformer* owner = nullptr;
  std::size_t fail_at_step = 0;
  // Rows taken off the end of the predictions. It must not exceed cache + FIFO + 124, or the
  // unsigned row count wraps.
  std::size_t short_by = 0;
  std::size_t embedding_width = EMBEDDING_DIM;

 private:
  ProbabilityScript probability_;
  std::size_t next_id_ = 0;
};

// runner points to the object that diariser owns, so it is valid just as long as diariser keeps
// it.
struct ScriptedDiariser {
  ScriptedDiarisationRunner* runner;
  Sortformer diariser;
};

ScriptedDiariser scripted_diariser(ProbabilityScript probability) {
  auto runner = std::make_unique<ScriptedDiarisationRunner>(std::move(probability));
  // Taken before the move, which leaves the unique_ptr empty; the heap object itself keeps its
  // address. owner is not set here, since the Sortformer may still move on return.
  auto* raw = runner.get();
  ScriptedDiariser made{raw, Sortformer(std::move(runner))};
  return made;
}

float silent_everywhere(float, std::size_t, std::size_t, RowPart) { return 0.0f; }

std::vector<std::pair<std::size_t, std::size_t>> cache_and_fifo(const std::vector<SeenStep>& steps) {
  std::vector<std::pair<std::size_t, std::size_t>> v;
  for (const auto& s : steps) v.emplace_back(s.spkcache, s.fifo);
  return v;
}

// The FIFO holds the latest chunk. When the next one arrives, the older frames move to the cache,
// and a cache that would pass 188 is cut back to 188. With three chunks the cache goes from 0 to
// 124, then to 124 + 124 = 248, cut to 188.
TEST(SortformerStreaming, ChunkCountsAndLengths) {
  using Lengths = std::vector<std::pair<std::size_t, std::size_t>>;
  struct Case {
    const char* name;
    std::size_t frames;
    std::vector<std::int64_t> chunk_lengths;
    Lengths seen;             // (cache, FIFO) given to each step
    Lengths after;            // (cache, FIFO) once done
    // Output frames over the whole recording, without the padded tail: 124 + 1 = 125 for 993
    // feature frames.
    std::size_t prediction_rows;
  };
  const std::vector<Case> cases{
      {"short recording", 501, {501}, {{0, 0}}, {{0, 63}}, 63},
      {"one sample", 1, {1}, {{0, 0}}, {{0, 1}}, 1},
      {"exactly one chunk", 992, {992}, {{0, 0}}, {{0, 124}}, 124},
      {"one frame past a chunk", 993, {992, 1}, {{0, 0}, {0, 124}}, {{124, 1}}, 125},
      {"three chunks", 2976, {992, 992, 992}, {{0, 0}, {0, 124}, {124, 124}}, {{188, 124}}, 372},
      {"four chunks", 3968, {992, 992, 992, 992}, {{0, 0}, {0, 124}, {124, 124}, {188, 124}}, {{188, 124}}, 496},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [runner, diariser] = scripted_diariser(silent_everywhere);
    auto segments = diariser.diarize(samples_for_frames(c.frames));
    ASSERT_TRUE(segments.is_ok()) << segments.error().text();
    EXPECT_TRUE(segments->empty());
    ASSERT_EQ(runner->steps.size(), c.chunk_lengths.size());
    for (std::size_t i = 0; i < runner->steps.size(); ++i) {
      EXPECT_EQ(runner->steps[i].chunk_length, c.chunk_lengths[i]) << i;
      // The chunk is passed at full size even when a single frame of it is real.
      EXPECT_EQ(runner->steps[i].chunk_values, CHUNK_FEATURE_FRAMES * MEL_BINS) << i;
      EXPECT_TRUE(runner->steps[i].padding_is_zero) << i;
    }
    EXPECT_EQ(cache_and_fifo(runner->steps), c.seen);
    const StreamState& state = diariser.state();
    EXPECT_EQ(Lengths({{state.spkcache.frames(), state.fifo.frames()}}), c.after);
    // Each FIFO frame keeps its own predictions, so the two must grow and shrink together.
    EXPECT_EQ(state.fifo_preds.frames(), state.fifo.frames());
    // Absent until the cache has once exceeded its capacity, so the shorter cases have nothing to
    // compare.
    if (state.spkcache_preds) {
      EXPECT_EQ(state.spkcache_preds->frames(), state.spkcache.frames());
    }
    EXPECT_EQ(diariser.last_predictions().size(), c.prediction_rows * NUM_SPEAKERS);
  }
}

// Compression happens in step 3, when 124 cached frames plus 124 moved ones exceed 188.
TEST(SortformerStreaming, CachePredictionsComeFromTheStepThatFirstOverfillsTheCache) {
  // Speaker 1 is only ever likely for cache rows in step 3: if the cache's
  // probabilities came from the FIFO, compression would find no frame of
  // speaker 1.
  auto [runner, diariser] = scripted_diariser([](float, std::size_t speaker, std::size_t step, RowPart part) {
    return speaker == 1 && step == 3 && part == RowPart::Cache ? 0.9f : 0.0f;
  });
  // Set once the binding holds the diariser at its final address. Without it had_spkcache_preds
  // would stay false and the two checks on it would prove nothing.
  runner->owner = &diariser;
  ASSERT_TRUE(diariser.diarize(samples_for_frames(2976)).is_ok());
  ASSERT_EQ(runner->steps.size(), 3u);
  EXPECT_FALSE(runner->steps[1].had_spkcache_preds);
  EXPECT_FALSE(runner->steps[2].had_spkcache_preds);  // the state after step 2
  const StreamState& state = diariser.state();
  ASSERT_TRUE(state.spkcache_preds);
  // Speaker 0's three silence slots, then speaker 1's frames: the first 124
  // frames ever seen (ids 0..123, boosted and ranked by time), in order.
  std::size_t found = 0;
  for (std::size_t i = 0; i < state.spkcache.frames(); ++i) {
    // Exact comparison works because the probability is carried over unchanged. found is also the
    // expected id, so a misplaced frame shows at once.
    if (state.spkcache_preds->frame(i)[1] == 0.9f) {
      EXPECT_EQ(state.spkcache.frame(i)[0], static_cast<float>(found)) << i;
      ++found;
    }
  }
  EXPECT_EQ(found, 124u);
}

// The second chunk, of one frame, is needed: its arrival moves the first 124 frames out of the
// FIFO, and the silence statistics are updated on that move. The limit is strict, so a sum of
// exactly 0.2 must not count.
TEST(SortformerStreaming, MovedFramesBelowTheSilenceSumUpdateTheSilenceMean) {
  // Every third frame sums to 0.15 (silence), the others to exactly 0.2.
  auto [runner, diariser] = scripted_diariser([](float id, std::size_t speaker, std::size_t, RowPart) {
    if (speaker == 0) return 0.1f;
    if (speaker == 1) return static_cast<int>(id) % 3 == 0 ? 0.05f : 0.1f;
    return 0.0f;
  });
  ASSERT_TRUE(diariser.diarize(samples_for_frames(993)).is_ok());
  const StreamState& state = diariser.state();
  // Frames 0..123 moved; 0, 3, ..., 123 were silent.
  EXPECT_EQ(state.silence_frame_count, 42u);
  // The silent ids are evenly spaced, so their mean is (0 + 123) / 2 = 61.5.
  EXPECT_NEAR(state.silence_emb_mean[0], 61.5f, 1e-3f);
  EXPECT_EQ(state.silence_emb_mean[1], 0.0f);
  EXPECT_FALSE(state.spkcache_preds);
}

// Four speakers at 0.01 sum to 0.04, so the frames moved in the first call count as silence and
// leave something to reset.
TEST(SortformerStreaming, EveryCallStartsFromAnEmptyState) {
  auto [runner, diariser] = scripted_diariser([](float, std::size_t, std::size_t, RowPart) { return 0.01f; });
  ASSERT_TRUE(diariser.diarize(samples_for_frames(3968)).is_ok());
  ASSERT_GT(diariser.state().silence_frame_count, 0u);
  runner->steps.clear();
  // Ten feature frames give one step, in which nothing leaves the FIFO. A silence count of 0
  // afterwards therefore shows a reset.
  ASSERT_TRUE(diariser.diarize(samples_for_frames(10)).is_ok());
  EXPECT_EQ(cache_and_fifo(runner->steps), (std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}}));
  EXPECT_EQ(diariser.state().silence_frame_count, 0u);
  EXPECT_EQ(diariser.state().silence_emb_mean, std::vector<float>(EMBEDDING_DIM, 0.0f));
  EXPECT_FALSE(diariser.state().spkcache_preds);

  // The emptied arrays have no frames but still carry their width.
  diariser.reset_state();
  EXPECT_EQ(diariser.state().fifo.frames(), 0u);
  EXPECT_EQ(diariser.state().fifo.d2, EMBEDDING_DIM);
  EXPECT_EQ(diariser.state().fifo_preds.d2, NUM_SPEAKERS);
}

TEST(SortformerStreaming, AnEmptyRecordingHasNoSegmentsAndRunsNoStep) {
  auto [runner, diariser] = scripted_diariser(silent_everywhere);
  auto segments = diariser.diarize({});
  ASSERT_TRUE(segments.is_ok());
  EXPECT_TRUE(segments->empty());
  EXPECT_TRUE(runner->steps.empty());
}

TEST(SortformerStreaming, StepFailuresStopTheCallWhereTheyHappen) {
  {
    auto [runner, diariser] = scripted_diariser(silent_everywhere);
    // The third chunk is never given to the runner, and the state is not rolled back.
    runner->fail_at_step = 2;
    auto segments = diariser.diarize(samples_for_frames(2976));
    ASSERT_TRUE(segments.is_err());
    EXPECT_EQ(segments.error().text(), "ONNX Runtime error: scripted failure");
    EXPECT_EQ(runner->steps.size(), 2u);
    EXPECT_EQ(diariser.state().fifo.frames(), 124u);  // as step 1 left it
  }
  {
    // Predictions one frame short of cache + FIFO + chunk.
    auto [runner, diariser] = scripted_diariser(silent_everywhere);
    // The first step has no cache or FIFO, so 0 + 0 + 124 - 124 leaves 0 rows, the 0 in the
    // message.
    runner->short_by = 124;
    auto segments = diariser.diarize(samples_for_frames(992));
    ASSERT_TRUE(segments.is_err());
    EXPECT_EQ(segments.error().kind(), ErrorKind::Model);
    EXPECT_EQ(segments.error().text(),
              "Model error: diarisation predictions of shape [1, 0, 4] do not hold 124 frames of 4 speakers");
  }
  {
    auto [runner, diariser] = scripted_diariser(silent_everywhere);
    // The predictions keep their proper shape here, so the error comes from the check on the
    // embeddings.
    runner->embedding_width = 256;
    auto segments = diariser.diarize(samples_for_frames(992));
    ASSERT_TRUE(segments.is_err());
    EXPECT_EQ(segments.error().text(),
              "Model error: diarisation embeddings of shape [1, 124, 256] do not hold 124 frames of width 512");
  }
}

TEST(SortformerStreaming, SmoothsThenBinarisesTheJoinedPredictions) {
  // Speaker 2 likely for chunk frames 20..59, speaker 3 for a spike of
  // three frames (long enough for a segment) that the median filter removes.
  auto [runner, diariser] = scripted_diariser([](float id, std::size_t speaker, std::size_t, RowPart) {
    if (speaker == 3) return id >= 80 && id < 83 ? 0.9f : 0.0f;
    return speaker == 2 && id >= 20 && id < 60 ? 0.9f : 0.0f;
  });
  auto segments = diariser.diarize(samples_for_frames(992));
  ASSERT_TRUE(segments.is_ok());
  ASSERT_EQ(segments->size(), 1u);
  EXPECT_EQ((*segments)[0].speaker, 2u);
  // The segment runs from the start of frame 20 to the end of frame 59 at 0.08 s a frame, widened
  // by 0.229 s before and 0.079 s after: 1.371 s to 4.879 s.
  EXPECT_FLOAT_EQ((*segments)[0].start, 20 * 0.08f - 0.229f);
  EXPECT_FLOAT_EQ((*segments)[0].end, 60 * 0.08f + 0.079f);

  // A window of 1 leaves the values as they are, so the spike survives. The ids restart at 0 in
  // each call, so the script gives the same probabilities again.
  diariser.median_window = 1;
  segments = diariser.diarize(samples_for_frames(992));
  ASSERT_TRUE(segments.is_ok());
  EXPECT_EQ(segments->size(), 2u);

  // The object's own durations decide.
  diariser.min_duration_on = 1.0f;
  // The spike lasts 3 * 0.08 = 0.24 s, or 0.548 s when widened, under 1.0 s either way, while
  // speaker 2's 40 frames last 3.2 s. median_window is still 1.
  segments = diariser.diarize(samples_for_frames(992));
  ASSERT_TRUE(segments.is_ok());
  ASSERT_EQ(segments->size(), 1u);
  EXPECT_EQ((*segments)[0].speaker, 2u);
}

TEST(SortformerStreaming, ConcatJoinsFramesAndCopiesAnEmptySide) {
  const Array3 empty{1, 0, 2, {}};
  const Array3 a{1, 2, 2, {1, 2, 3, 4}};
  const Array3 b{1, 1, 2, {5, 6}};
  EXPECT_EQ(Sortformer::concat_axis1(a, b), (Array3{1, 3, 2, {1, 2, 3, 4, 5, 6}}));
  EXPECT_EQ(Sortformer::concat_axis1(empty, b), b);
  EXPECT_EQ(Sortformer::concat_axis1(a, empty), a);
}

// --- over the stand-in model and ONNX Runtime ---

fs::path diariser_standin(const char* name) { return fs::path(BRINDLOW_TEST_MODELS_DIR) / "sortformer" / name; }

// Wraps another runner and notes each step's inputs before passing them on; the result or error of
// inner_ comes back unchanged.
class RecordingDiarisationRunner final : public ChunkRunner {
 public:
  explicit RecordingDiarisationRunner(std::unique_ptr<ChunkRunner> inner) : inner_(std::move(inner)) {}
  Outcome<ChunkOutputs> run(const ChunkInputs& in) override {
    steps.push_back(seen_step(in, owner));
    return inner_->run(in);
  }
  std::vector<SeenStep> steps;
  const Sortformer* owner = nullptr;

 private:
  std::unique_ptr<ChunkRunner> inner_;
};

class SortformerStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the load, which depends on it. The 1 overwrites a value inherited from the
    // shell.
    setenv(ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 1);
    // Skipping in SetUp also keeps the test body from running.
    if (load_ort_api().is_err()) GTEST_SKIP() << "ONNX Runtime not loadable from " << BRINDLOW_ORT_LIBRARY;
  }
};

// A tone per speaker: the stand-in gives the speaker whose quarter of the
// mel bands is loudest.
constexpr float SPEAKER_TONE_HZ[NUM_SPEAKERS] = {400.0f, 1200.0f, 2600.0f, 5500.0f};

// Adds to what is there, so overlapping tones are mixed. Times become sample positions at 16 kHz,
// 0.5 s being sample 8000, and the end is cut to the recording's length.
void add_speaker_tone(std::vector<float>& samples, std::size_t speaker, double from_s, double to_s) {
  const auto first = static_cast<std::size_t>(from_s * 16000);
  const auto end = std::min(samples.size(), static_cast<std::size_t>(to_s * 16000));
  for (std::size_t i = first; i < end; ++i)
    samples[i] += 0.5f * static_cast<float>(std::sin(2.0 * std::acos(-1.0) * SPEAKER_TONE_HZ[speaker] * i / 16000.0));
}

// The tone ends at 3 s, inside the first chunk of 124 * 0.08 = 9.92 s, so each case must give the
// same single segment however many silent chunks follow.
TEST_F(SortformerStandIn, StreamsOneTwoAndThreeChunksWithTheirCacheAndFifoLengths) {
  using Lengths = std::vector<std::pair<std::size_t, std::size_t>>;
  struct Case {
    const char* name;
    std::size_t frames;
    Lengths seen;
    std::pair<std::size_t, std::size_t> after;
  };
  const std::vector<Case> cases{
      {"one chunk", 501, {{0, 0}}, {0, 63}},
      {"two chunks", 993, {{0, 0}, {0, 124}}, {124, 1}},
      {"three chunks", 2976, {{0, 0}, {0, 124}, {124, 124}}, {188, 124}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto inner = open_chunk_runner(diariser_standin("diar_sortformer_4spk_v2.onnx"));
    ASSERT_TRUE(inner.is_ok()) << inner.error().text();
    auto recording = std::make_unique<RecordingDiarisationRunner>(std::move(*inner));
    // Read before the move empties recording; owner can be set after the diariser exists.
    auto* runner = recording.get();
    Sortformer diariser(std::move(recording));
    runner->owner = &diariser;
    std::vector<float> samples = samples_for_frames(c.frames);
    add_speaker_tone(samples, 1, 0.5, 3.0);
    auto segments = diariser.diarize(std::move(samples));
    ASSERT_TRUE(segments.is_ok()) << segments.error().text();
    EXPECT_EQ(cache_and_fifo(runner->steps), c.seen);
    EXPECT_EQ(std::make_pair(diariser.state().spkcache.frames(), diariser.state().fifo.frames()), c.after);
    // Predictions for the cache appear with the first compression, which leaves the cache exactly
    // at capacity.
    EXPECT_EQ(diariser.state().spkcache_preds.has_value(), c.after.first == SPKCACHE_CAPACITY);
    ASSERT_EQ(segments->size(), 1u);
    EXPECT_EQ((*segments)[0].speaker, 1u);
  }
}

TEST_F(SortformerStandIn, TwoSpeakersGiveTheirSegments) {
  auto diariser = Sortformer::create(diariser_standin("diar_sortformer_4spk_v2.onnx"));
  ASSERT_TRUE(diariser.is_ok()) << diariser.error().text();
  // 20 s over three chunks: speaker 0, a pause, speaker 2 across the first
  // chunk boundary (9.92 s), a pause, speaker 0 again to the end.
  std::vector<float> samples(20 * 16000, 0.0f);
  add_speaker_tone(samples, 0, 0.0, 6.0);
  add_speaker_tone(samples, 2, 7.0, 13.0);
  add_speaker_tone(samples, 0, 14.0, 20.0);
  auto segments = diariser->diarize(std::move(samples));
  ASSERT_TRUE(segments.is_ok()) << segments.error().text();
  ASSERT_EQ(segments->size(), 3u);
  // Widening would begin the first segment at -0.229, so it starts at 0 instead. The last ends at
  // 20.159 because 20 s give 2001 feature frames in chunks of 992, 992 and 17, hence 124 + 124 + 3
  // = 251 output frames, and 251 * 0.08 + 0.079 = 20.159.
  const SpeakerSegment expected[] = {{0, 0.0f, 6.079f}, {2, 7.0f - 0.229f, 13.079f}, {0, 14.0f - 0.229f, 20.159f}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*segments)[i].speaker, expected[i].speaker);
    // The tolerance is a little over one output frame of 0.08 s, as tone edges need not fall on
    // frame borders: 7.0 / 0.08 is 87.5.
    EXPECT_NEAR((*segments)[i].start, expected[i].start, 0.09f);
    EXPECT_NEAR((*segments)[i].end, expected[i].end, 0.09f);
  }
}

TEST_F(SortformerStandIn, BrokenOutputsAndModelFiles) {
  struct Case {
    const char* model;
    const char* expected_prefix;
  };
  const Case cases[] = {
      {"diar_no_embs.onnx", "Model error: Failed to extract embs: "},
      {"diar_int_preds.onnx", "Model error: Failed to extract preds: "},
      {"diar_rank2_preds.onnx", "Model error: Failed to reshape preds: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    auto diariser = Sortformer::create(diariser_standin(c.model));
    // These models load without error; the bad output is found when a step runs.
    ASSERT_TRUE(diariser.is_ok()) << diariser.error().text();
    auto segments = diariser->diarize(samples_for_frames(100));
    ASSERT_TRUE(segments.is_err());
    // rfind with position 0 matches at the start or not at all, so this tests for a prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(segments.error().text().rfind(c.expected_prefix, 0), 0u) << segments.error().text();
  }
  auto missing = Sortformer::create(diariser_standin("no-such-model.onnx"));
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error().kind(), ErrorKind::Ort);
}

}  // namespace
}  // namespace brindlow::speech::parakeet::sortformer
