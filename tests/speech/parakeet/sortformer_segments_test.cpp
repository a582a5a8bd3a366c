/*
 * Tests the step from speaker probabilities to timed segments, and the median filter that smooths
 * such probabilities over time. binarize reads a PredsView, a pointer with sizes and strides, and
 * returns segments ordered by start time. Its cases are written in frame numbers, and two helpers
 * convert these to seconds with the padding included. The filter tests work on flat row-major
 * arrays and check one speaker's column at a time.
 */
#include "speech/parakeet/sortformer_segments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brindlow::speech::parakeet::sortformer {
namespace {

constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

// T x 4 probabilities, all 0 but the runs set by `set`.
struct SpeakerTrack {
  std::size_t rows;
  // The initialiser uses rows, so rows must stay declared above it. SpeakerTrack{20} sets only
  // rows and gets 80 zeros.
  std::vector<float> values = std::vector<float>(rows * NUM_SPEAKERS, 0.0f);

  // Fills the half-open range from first to end; a later call overwrites an earlier one. The
  // returned reference allows several runs to be chained in one expression.
  SpeakerTrack& set(std::size_t speaker, std::size_t first, std::size_t end, float p) {
    for (std::size_t k = first; k < end; ++k) values[k * NUM_SPEAKERS + speaker] = p;
    return *this;
  }
  // The view borrows values, so the track must outlive it.
  PredsView view() const { return PredsView::row_major(values.data(), rows, NUM_SPEAKERS); }
};

// A start is moved 0.229 s earlier but never below zero: frame 4 gives 0.32 - 0.229 = 0.091, and
// frame 0 gives 0.
float segment_start_at_frame(std::size_t k) { return std::max(static_cast<float>(k) * 0.08f - 0.229f, 0.0f); }
// Here k is the first frame after the run, so a run of frames 10 to 12 ends at 13 * 0.08 + 0.079 =
// 1.119.
float segment_end_at_frame(std::size_t k) { return static_cast<float>(k) * 0.08f + 0.079f; }

TEST(SortformerBinarize, Cases) {
  struct Case {
    const char* name;
    SpeakerTrack track;
    std::vector<SpeakerSegment> expected;
  };
  // Lengths and pauses are judged after padding. Frames 10 and 11 give 0.571 to 1.039, or 0.468 s,
  // which is dropped; a third frame makes 0.548 s, which is kept. A pause of 7 frames shrinks to
  // 0.252 s and is closed, while one of 8 frames leaves 0.332 s and stays. The padded blip would
  // touch both neighbours, so short segments must be dropped before pauses are closed.
  const std::vector<Case> cases{
      {"no frames", SpeakerTrack{0}, {}},
      {"active from frame 4 to the end", SpeakerTrack{20}.set(1, 4, 20, 0.9f), {{1, 0.091f, segment_end_at_frame(20)}}},
      {"two active frames are too short", SpeakerTrack{30}.set(0, 10, 12, 0.9f), {}},
      {"three active frames are kept", SpeakerTrack{30}.set(0, 10, 13, 0.9f), {{0, segment_start_at_frame(10), segment_end_at_frame(13)}}},
      {"five frames from the start are too short", SpeakerTrack{30}.set(2, 0, 5, 0.9f), {}},
      {"six frames from the start are kept", SpeakerTrack{30}.set(2, 0, 6, 0.9f), {{2, 0.0f, segment_end_at_frame(6)}}},
      {"a pause of 7 frames is closed",
       SpeakerTrack{40}.set(3, 5, 10, 0.9f).set(3, 17, 22, 0.9f), {{3, segment_start_at_frame(5), segment_end_at_frame(22)}}},
      {"a pause of 8 frames stays",
       SpeakerTrack{40}.set(3, 5, 10, 0.9f).set(3, 18, 23, 0.9f),
       {{3, segment_start_at_frame(5), segment_end_at_frame(10)}, {3, segment_start_at_frame(18), segment_end_at_frame(23)}}},
      {"a dropped blip does not bridge a pause",
       SpeakerTrack{40}.set(0, 5, 10, 0.9f).set(0, 13, 15, 0.9f).set(0, 18, 23, 0.9f),
       {{0, segment_start_at_frame(5), segment_end_at_frame(10)}, {0, segment_start_at_frame(18), segment_end_at_frame(23)}}},
      {"between the thresholds neither starts nor ends",
       SpeakerTrack{30}.set(1, 2, 4, 0.6f).set(1, 5, 6, 0.7f).set(1, 6, 12, 0.6f), {{1, segment_start_at_frame(5), segment_end_at_frame(12)}}},
      {"exactly onset starts and exactly offset does not end",
       SpeakerTrack{30}.set(1, 5, 6, 0.641f).set(1, 6, 12, 0.561f), {{1, segment_start_at_frame(5), segment_end_at_frame(12)}}},
      {"NaN neither starts nor ends",
       SpeakerTrack{30}.set(0, 3, 4, NOT_A_NUMBER).set(0, 5, 10, 0.9f).set(0, 10, 12, NOT_A_NUMBER).set(0, 12, 13, 0.9f),
       {{0, segment_start_at_frame(5), segment_end_at_frame(13)}}},
      {"ordered by start across speakers, overlaps kept",
       SpeakerTrack{40}.set(0, 10, 20, 0.9f).set(2, 4, 15, 0.9f).set(1, 10, 14, 0.9f),
       {{2, segment_start_at_frame(4), segment_end_at_frame(15)}, {0, segment_start_at_frame(10), segment_end_at_frame(20)}, {1, segment_start_at_frame(10), segment_end_at_frame(14)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = binarize(BinarizeParams{}, c.track.view());
    // Asserted first, since the loop uses one index for both lists.
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].speaker, c.expected[i].speaker) << i;
      EXPECT_FLOAT_EQ(got[i].start, c.expected[i].start) << i;
      EXPECT_FLOAT_EQ(got[i].end, c.expected[i].end) << i;
    }
  }
}

TEST(SortformerBinarize, ReadsStridedAndNarrowViews) {
  SpeakerTrack track{30};
  track.set(0, 2, 12, 0.9f).set(3, 14, 25, 0.9f);
  const auto expected = binarize(BinarizeParams{}, track.view());
  ASSERT_EQ(expected.size(), 2u);

  // The same values stored speaker-major.
  std::vector<float> column_major(track.values.size());
  for (std::size_t k = 0; k < track.rows; ++k)
    for (std::size_t s = 0; s < NUM_SPEAKERS; ++s) column_major[s * track.rows + k] = track.values[k * NUM_SPEAKERS + s];
  // Row stride 1 and column stride 30: speaker 3 at frame 14 is read from 3 * 30 + 14 = 104.
  const PredsView strided{column_major.data(), track.rows, NUM_SPEAKERS, 1, static_cast<std::ptrdiff_t>(track.rows)};
  EXPECT_EQ(binarize(BinarizeParams{}, strided), expected);

  // A view of two columns never reads past them.
  const PredsView narrow{track.values.data(), track.rows, 2, static_cast<std::ptrdiff_t>(NUM_SPEAKERS), 1};
  const auto got = binarize(BinarizeParams{}, narrow);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].speaker, 0u);
}

TEST(SortformerMedianFilter, WindowsAtTheEdgesAndInside) {
  // Column 0 carries the values; the others stay 0.
  const std::vector<float> column{5, 1, 4, 2, 6, 3, 9, 7, 8, 0, 10, 11, 12};
  std::vector<float> preds(column.size() * NUM_SPEAKERS, 0.0f);
  for (std::size_t t = 0; t < column.size(); ++t) preds[t * NUM_SPEAKERS] = column[t];
  // A window of 11 reaches five rows to each side and is cut off at the ends of the data instead
  // of being padded.
  const auto smoothed = median_filter(preds, column.size(), 11);
  // Row 0 sees rows 0..5 {1,2,3,4,5,6}: index 3 of six, the upper median.
  EXPECT_EQ(smoothed[0], 4.0f);
  // Row 5 sees rows 0..10, the values 0 to 10: index 5 of eleven.
  EXPECT_EQ(smoothed[5 * NUM_SPEAKERS], 5.0f);
  // Row 12 sees rows 7..12 {7,8,0,10,11,12}: sorted index 3.
  EXPECT_EQ(smoothed[12 * NUM_SPEAKERS], 10.0f);
  // A column without values must stay zero, which shows that speakers are not mixed.
  for (std::size_t t = 0; t < column.size(); ++t) EXPECT_EQ(smoothed[t * NUM_SPEAKERS + 2], 0.0f);
}

TEST(SortformerMedianFilter, ReadsOnlyUnsmoothedValues) {
  // With window 3 a smoothed row written in place would pull the next one.
  std::vector<float> preds(5 * NUM_SPEAKERS, 0.0f);
  const float column[] = {0.0f, 1.0f, 1.0f, 0.0f, 0.0f};
  for (std::size_t t = 0; t < 5; ++t) preds[t * NUM_SPEAKERS + 1] = column[t];
  const auto smoothed = median_filter(preds, 5, 3);
  // Row 0 sees only {0, 1}, and the upper median is 1; row 3 sees {1, 0, 0} and gives 0.
  const float expected[] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f};
  for (std::size_t t = 0; t < 5; ++t) EXPECT_EQ(smoothed[t * NUM_SPEAKERS + 1], expected[t]) << "row " << t;
}

TEST(SortformerMedianFilter, SmallWindowsAndNaN) {
  std::vector<float> preds{NOT_A_NUMBER, 0, 0, 0, 0.1f, 0, 0, 0, 0.2f, 0, 0, 0};
  // Windows of 1 and 0 both reach no neighbour, so each value comes back unchanged, even next to a
  // NaN.
  EXPECT_EQ(median_filter(preds, 3, 1)[4], 0.1f);
  EXPECT_EQ(median_filter(preds, 3, 0)[8], 0.2f);
  const auto smoothed = median_filter(preds, 3, 3);
  // NaN sorts above the numbers: row 1 sees {0.1, 0.2, NaN}.
  EXPECT_EQ(smoothed[4], 0.2f);
  // Row 0 sees {NaN, 0.1}: index 1 of two is the NaN.
  EXPECT_TRUE(std::isnan(smoothed[0]));
}

}  // namespace
}  // namespace brindlow::speech::parakeet::sortformer
