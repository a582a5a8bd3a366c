// The shared recording behind the chunk sampler's views: blocks that never
// move, views that keep what they saw, and the trim that mirrors the
// recorder's length limit.
#include "audio/shared_recording.h"

#include <gtest/gtest.h>

#include <numeric>

namespace brindlow::audio {
namespace {

std::vector<float> counting(std::size_t from, std::size_t n) {
  std::vector<float> v(n);
  std::iota(v.begin(), v.end(), static_cast<float>(from));
  return v;
}

TEST(SharedRecording, ViewsReadAcrossBlocksAndKeepTheirLengthWhileTheRecordingGrows) {
  SharedRecording recording;
  std::size_t total = 0;
  // Odd sizes so that appends straddle block boundaries.
  for (std::size_t n : {100u, 32'668u, 1u, 70'000u, 3u}) {
    recording.append(counting(total, n));
    total += n;
  }
  const RecordingView view = recording.view();
  recording.append(counting(total, 50'000));
  ASSERT_EQ(view.size(), total);
  EXPECT_EQ(view.to_vector(), counting(0, total));
  EXPECT_EQ(view.copy_range(32'760, 32'780), counting(32'760, 20));
  EXPECT_EQ(view.copy_range(total - 5, total + 100), counting(total - 5, 5)) << "clamped to the view";
  EXPECT_TRUE(view.copy_range(10, 10).empty());
  EXPECT_EQ(recording.view().size(), total + 50'000);
}

TEST(SharedRecording, TrimKeepsTheNewestSamplesAndOldViewsStayIntact) {
  SharedRecording recording;
  recording.append(counting(0, 100'000));
  const RecordingView before = recording.view();
  recording.trim_to_limit(40'000);
  recording.append(counting(100'000, 10'000));
  recording.trim_to_limit(40'000);
  const RecordingView after = recording.view();
  ASSERT_EQ(after.size(), 40'000u);
  EXPECT_EQ(after.to_vector(), counting(70'000, 40'000));
  EXPECT_EQ(before.to_vector(), counting(0, 100'000)) << "dropped blocks live on in the views holding them";

  recording.clear();
  EXPECT_TRUE(recording.view().empty());
  recording.append(counting(5, 3));
  EXPECT_EQ(recording.view().to_vector(), counting(5, 3));
}

}  // namespace
}  // namespace brindlow::audio
