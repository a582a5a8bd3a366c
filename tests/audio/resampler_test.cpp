/*
 * Feeds ramps, sine tones and silence to a FrameResampler and checks the 480-sample frames it
 * hands to a callback. At 16000 Hz samples pass through unchanged; at other rates they are
 * gathered into blocks and converted first. push hands out complete frames and keeps the
 * remainder, and finish pads that remainder with zeros, empties the converter and leaves the
 * object ready for a new signal.
 */
#include "audio/resampler.h"
#include "support/tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace brindlow::audio {
namespace {

// Collects every frame handed out, checking each is exactly 480 samples.
struct Frames {
  std::vector<std::vector<float>> frames;
  // The callback holds a pointer to this object, which therefore has to outlive it and stay in
  // place. It copies the frame, because a span does not own its samples.
  FrameResampler::FrameAction action() {
    return [this](std::span<const float> frame) {
      EXPECT_EQ(frame.size(), 480u);
      frames.emplace_back(frame.begin(), frame.end());
    };
  }
  std::vector<float> joined() const {
    std::vector<float> all;
    for (const auto& f : frames) all.insert(all.end(), f.begin(), f.end());
    return all;
  }
};

// Neighbouring values differ by exactly 1, so a lost, repeated or swapped sample shows up in a
// comparison. Floats hold whole numbers of this size exactly.
std::vector<float> ramp(std::size_t n, float first) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = first + static_cast<float>(i);
  return v;
}

using testing::sine_wave;

// Complete frames are the total divided by 480, and pending is the rest, however the input was
// split: four chunks of 300 make 1200, which is two frames and 240 pending.
TEST(FrameResampler, At16kHzCutsFramesInOrder) {
  struct Case {
    std::vector<std::size_t> chunks;
    std::size_t frames;
    std::size_t pending;
  };
  const Case cases[] = {
      {{1000}, 2, 40},
      {{0}, 0, 0},
      {{479}, 0, 479},
      {{480}, 1, 0},
      {{100, 380}, 1, 0},
      {{300, 300, 300, 300}, 2, 240},
      {{2400}, 5, 0},
  };
  for (const auto& c : cases) {
    auto resampler = FrameResampler::create(16000);
    ASSERT_TRUE(resampler.is_ok());
    Frames out;
    std::size_t fed = 0;
    for (std::size_t n : c.chunks) {
      // Each chunk starts at the count fed so far, so the chunks join into one unbroken ramp.
      resampler->push(ramp(n, static_cast<float>(fed)), out.action());
      fed += n;
    }
    EXPECT_EQ(out.frames.size(), c.frames) << "after " << fed << " samples";
    EXPECT_EQ(resampler->pending_output(), c.pending) << "after " << fed << " samples";
    EXPECT_EQ(out.joined(), ramp(c.frames * 480, 0.0f)) << "samples must come out unchanged and in order";
  }
}

TEST(FrameResampler, FinishPadsThePartialFrameOnceAndThenStartsFresh) {
  auto resampler = FrameResampler::create(16000);
  ASSERT_TRUE(resampler.is_ok());
  Frames out;
  // Starts at 1 so that no real sample equals the zero padding. Two frames carry 1 to 960, and
  // finish sends 961 to 1000 followed by 440 zeros.
  resampler->push(ramp(1000, 1.0f), out.action());
  resampler->finish(out.action());
  ASSERT_EQ(out.frames.size(), 3u);
  std::vector<float> expected_last = ramp(40, 961.0f);
  expected_last.resize(480, 0.0f);
  EXPECT_EQ(out.frames[2], expected_last);
  EXPECT_EQ(resampler->pending_output(), 0u);

  resampler->finish(out.action());
  EXPECT_EQ(out.frames.size(), 3u) << "a second finish has nothing to emit";

  // Values from 5000 up cannot be confused with anything left over from the first signal.
  resampler->push(ramp(480, 5000.0f), out.action());
  ASSERT_EQ(out.frames.size(), 4u);
  EXPECT_EQ(out.frames[3], ramp(480, 5000.0f)) << "no leftovers from before finish";

  auto empty = FrameResampler::create(16000);
  Frames none;
  empty->finish(none.action());
  EXPECT_TRUE(none.frames.empty());
}

// The converter takes blocks of 1024 input samples, so 1023 wait and one more releases them. Of
// 48000 samples, 46 blocks use 47104 and 896 stay buffered until finish.
TEST(FrameResampler, At48kHzConvertsOnlyFullBlocks) {
  auto resampler = FrameResampler::create(48000);
  ASSERT_TRUE(resampler.is_ok());
  Frames out;
  const auto input = sine_wave(440.0, 48000.0, 48000);
  resampler->push(std::span<const float>(input).first(1023), out.action());
  EXPECT_TRUE(out.frames.empty());
  EXPECT_EQ(resampler->buffered_input(), 1023u);
  resampler->push(std::span<const float>(input).subspan(1023, 1), out.action());
  EXPECT_EQ(resampler->buffered_input(), 0u) << "a full block goes to the converter at once";
  resampler->push({}, out.action());
  EXPECT_EQ(resampler->buffered_input(), 0u);

  // One second in, in capture-sized chunks: about 16,000 samples out, less
  // the converter's delay, cut into 480-sample frames.
  for (std::size_t at = 1024; at < input.size(); at += 441)
    resampler->push(std::span<const float>(input).subspan(at, std::min<std::size_t>(441, input.size() - at)),
                    out.action());
  EXPECT_EQ(resampler->buffered_input(), 48000u % 1024u);
  const std::size_t before_finish = out.frames.size();
  // 47104 input samples make about 15701 at 16 kHz, or 32 complete frames, fewer by the
  // converter's delay; the bounds leave room for that.
  EXPECT_GE(before_finish, 30u);
  EXPECT_LE(before_finish, 33u);
  resampler->finish(out.action());
  EXPECT_EQ(resampler->buffered_input(), 0u);
  EXPECT_EQ(resampler->pending_output(), 0u);
  EXPECT_LE(out.frames.size(), 35u);
  EXPECT_GT(out.frames.size(), before_finish);
}

TEST(FrameResampler, ConvertedSignalKeepsItsPitchAndLevel) {
  // Covers reducing by a whole factor, by an uneven one (44100), and raising the rate (8000).
  for (std::uint32_t rate : {48000u, 44100u, 8000u, 96000u}) {
    auto resampler = FrameResampler::create(rate);
    ASSERT_TRUE(resampler.is_ok()) << rate;
    Frames out;
    const auto input = sine_wave(440.0, rate, rate * 2);  // two seconds
    for (std::size_t at = 0; at < input.size(); at += 512)
      resampler->push(std::span<const float>(input).subspan(at, std::min<std::size_t>(512, input.size() - at)),
                      out.action());
    const auto output = out.joined();
    ASSERT_GT(output.size(), 16000u) << rate;
    // Look at one steady second after the converter's start-up delay.
    const std::span<const float> steady = std::span<const float>(output).subspan(4000, 16000);
    std::size_t crossings = 0;
    float peak = 0.0f;
    for (std::size_t i = 1; i < steady.size(); ++i) {
      // Zero counts as positive here, so a sample landing exactly on zero does not make one
      // crossing count twice.
      if ((steady[i - 1] < 0.0f) != (steady[i] < 0.0f)) ++crossings;
      peak = std::max(peak, std::abs(steady[i]));
    }
    EXPECT_NEAR(static_cast<double>(crossings), 880.0, 4.0) << rate << " Hz: a 440 Hz tone crosses zero 880 times a second";
    EXPECT_NEAR(peak, 0.5f, 0.02f) << rate;
  }
}

// Sums in double so that thousands of small squares do not lose precision. An empty span gives 0
// instead of a division by zero.
double rms_of(std::span<const float> samples) {
  double sum = 0.0;
  for (float s : samples) sum += static_cast<double>(s) * s;
  return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

float peak_of(std::span<const float> samples) {
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  return peak;
}

// A recording ends on a tone cut off mid-note: finish must hand out the
// converter's delayed tail, so the last 30 ms close this signal and none of
// it opens the next one.
TEST(FrameResampler, FinishHandsOutTheConvertersTailAndTheNextSignalStartsClean) {
  for (std::uint32_t rate : {8000u, 22050u, 44100u, 48000u, 96000u}) {
    auto resampler = FrameResampler::create(rate);
    ASSERT_TRUE(resampler.is_ok()) << rate;
    Frames first;
    const auto tone = sine_wave(440.0, rate, rate);  // exactly one second, then it stops
    for (std::size_t at = 0; at < tone.size(); at += 441)
      resampler->push(std::span<const float>(tone).subspan(at, std::min<std::size_t>(441, tone.size() - at)),
                      first.action());
    resampler->finish(first.action());
    const auto out = first.joined();
    ASSERT_GE(out.size(), 16000u) << rate << " Hz: the whole second must come out";
    // Whole frames covering at least 16000 samples mean at least 34 of them, or 16320 samples, so
    // the check from sample 16064 onwards has something to look at.
    EXPECT_EQ(out.size() % 480, 0u);
    // The last 30 ms of the tone, short of the filter's few-sample edge.
    const auto last_30ms = std::span<const float>(out).subspan(16000 - 480, 470);
    EXPECT_NEAR(rms_of(last_30ms), 0.5 / std::sqrt(2.0), 0.02) << rate << " Hz";
    // Where it stops, it stops: zeros and the filter's ringing only.
    EXPECT_LT(peak_of(std::span<const float>(out).subspan(16000 + 64)), 0.01f) << rate << " Hz";

    Frames next;
    // Half a second of exact zeros: any other value in the output could only come from the tone
    // before.
    const std::vector<float> silence(rate / 2, 0.0f);
    resampler->push(silence, next.action());
    resampler->finish(next.action());
    ASSERT_FALSE(next.frames.empty()) << rate;
    EXPECT_EQ(peak_of(next.joined()), 0.0f) << rate << " Hz: the next signal holds nothing of the last";
  }
}

TEST(FrameResampler, FinishWithNothingPushedSinceTheLastEmitsNothing) {
  auto resampler = FrameResampler::create(48000);
  ASSERT_TRUE(resampler.is_ok());
  Frames out;
  // Nothing has been pushed yet, so there is no delayed tail to hand out and no frame of mere
  // padding may appear.
  resampler->finish(out.action());
  EXPECT_TRUE(out.frames.empty());
  resampler->push(sine_wave(440.0, 48000.0, 4800), out.action());
  resampler->finish(out.action());
  const std::size_t after_first = out.frames.size();
  // Three frames use 1440 of the 1600 samples and the fourth holds the last 160. The converter's
  // delay must not add a fifth.
  EXPECT_EQ(after_first, 4u) << "100 ms at 16 kHz is 1,600 samples: three frames and a padded fourth";
  resampler->finish(out.action());
  EXPECT_EQ(out.frames.size(), after_first);
}

// A rate of 0 has no conversion ratio; create reports that as an error result with a fixed text,
// so callers have to check it before using the resampler.
TEST(FrameResampler, RateWithoutConverterIsAnError) {
  auto resampler = FrameResampler::create(0);
  ASSERT_TRUE(resampler.is_err());
  EXPECT_EQ(resampler.error(), "Failed to create resampler");
}

}  // namespace
}  // namespace brindlow::audio
