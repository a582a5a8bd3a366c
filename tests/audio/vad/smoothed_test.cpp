/*
 * Feeds a smoothing voice-activity wrapper from a scripted inner detector and checks which audio
 * it returns for each frame. Every test frame carries its own number in its samples, so the text
 * built from a result shows exactly which frames were kept, in what order. The table test covers
 * the timing rules as strings. The later tests check buffer identity, reset, and agreement between
 * the two ways of feeding a frame.
 */
#include "audio/vad/smoothed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindlow::audio::vad {
namespace {

// Answers from a script, one character per frame: 'v' voiced, '.' unvoiced,
// 'e' an error. Only push_frame is written, so the wrapper reaches it through
// the interface's default is_voice.
class ScriptedDetector : public VoiceActivityDetector {
 public:
  // A non-null resets must outlive the detector, which keeps only the pointer; null turns counting
  // off.
  explicit ScriptedDetector(std::string script, int* resets = nullptr)
      : script_(std::move(script)), resets_(resets) {}

  Result<VadFrame> push_frame(std::span<const float> frame) override {
    // Every call uses up one character, errors included, and at() throws if a test feeds more
    // frames than its script holds.
    const char answer = script_.at(next_++);
    if (answer == 'e') return err("scripted failure");
    return answer == 'v' ? VadFrame::speech(frame) : VadFrame::noise();
  }
  void reset() override {
    if (resets_) ++*resets_;
  }

 private:
  std::string script_;
  std::size_t next_ = 0;
  int* resets_;
};

// Frame k holds the value k in every sample, so a kept span tells which
// frames it holds.
std::vector<float> numbered_frame(int k) { return std::vector<float>(480, static_cast<float>(k)); }

// "-" for noise, "E" for an error, else the frame numbers of the kept span.
std::string describe(const Result<VadFrame>& result) {
  if (result.is_err()) return "E";
  if (!result->is_speech()) return "-";
  const auto samples = result->samples;
  // Checked first because the loop below reads 480 samples at a time and would run past the end of
  // a partial frame.
  if (samples.size() % 480 != 0) return "bad length " + std::to_string(samples.size());
  std::string out;
  for (std::size_t at = 0; at < samples.size(); at += 480) {
    for (std::size_t i = at; i < at + 480; ++i)
      if (samples[i] != samples[at]) return "mixed frame";
    if (!out.empty()) out += ",";
    out += std::to_string(static_cast<int>(samples[at]));
  }
  return out;
}

// A different first gives a later run its own numbers, so frames left over from an earlier run
// would show up in the text.
std::string run(SmoothedVad& vad, std::size_t frames, int first = 0) {
  std::string out;
  for (std::size_t k = 0; k < frames; ++k) {
    // Kept in a variable because the returned samples can point into this buffer, which must live
    // until describe has read them.
    auto frame = numbered_frame(first + static_cast<int>(k));
    if (!out.empty()) out += " ";
    out += describe(vad.push_frame(frame));
  }
  return out;
}

TEST(SmoothedVad, FollowsOnsetHangoverAndPreRoll) {
  struct Case {
    const char* name;
    std::size_t prefill, hangover, onset;
    const char* script;
    const char* expected;
  };
  // In "v..v" with 3, 1, 1, frame 1 uses the hangover and frame 2 is dropped. Frame 3 could reach
  // back to frame 0, but 0 and 1 were already returned, so it yields 2,3.
  const Case cases[] = {
      {"first frame alone", 20, 20, 1, "v", "0"},
      {"pre-roll before speech", 3, 0, 1, "....v", "- - - - 1,2,3,4"},
      {"pre-roll shorter when few frames seen", 3, 0, 1, ".v", "- 0,1"},
      {"hangover then noise", 0, 2, 1, "v....", "0 1 2 - -"},
      {"voiced frame refills hangover", 0, 2, 1, "v.v...", "0 1 2 3 4 -"},
      {"onset needs consecutive frames", 5, 0, 3, "vv.vvv.", "- - - - - 0,1,2,3,4,5 -"},
      {"resumed speech carries only the frames not yet returned", 3, 1, 1, "v..v", "0 1 - 2,3"},
      {"resumed speech after a long pause carries a full lead-in", 2, 1, 1, "v....v", "0 1 - - - 3,4,5"},
      {"a lead-in never reaches back past the last returned frame", 5, 0, 1, "v..v", "0 - - 1,2,3"},
      {"errored frame stays in pre-roll", 3, 0, 1, "..ev", "- - E 0,1,2,3"},
      {"error spends no hangover", 0, 1, 1, "ve..", "0 E 2 -"},
      {"error keeps the onset count", 0, 0, 2, "vev", "- E 2"},
      {"error does not end speech", 0, 0, 1, "vev.", "0 E 2 -"},
  };
  for (const auto& c : cases) {
    SmoothedVad vad(std::make_unique<ScriptedDetector>(c.script), c.prefill, c.hangover, c.onset);
    EXPECT_EQ(run(vad, std::string(c.script).size()), c.expected) << c.name;
  }
}

TEST(SmoothedVad, AppSettingsKeep600MsEitherSideAndReturnTheCallersFrameDuringSpeech) {
  // 25 silent frames, one voiced, then 21 silent.
  const std::string script = std::string(25, '.') + "v" + std::string(21, '.');
  SmoothedVad vad(std::make_unique<ScriptedDetector>(script), 20, 20, 1);
  for (int k = 0; k < 25; ++k) {
    auto frame = numbered_frame(k);
    ASSERT_FALSE(vad.push_frame(frame)->is_speech());
  }
  auto onset_frame = numbered_frame(25);
  auto onset = vad.push_frame(onset_frame);
  ASSERT_TRUE(onset->is_speech());
  // 21 frames of 480 samples: the 20 before the onset, numbers 5 to 24, plus the onset itself.
  EXPECT_EQ(onset->samples.size(), 10080u);
  EXPECT_EQ(onset->samples.front(), 5.0f);  // the 20 frames before, oldest first
  EXPECT_EQ(onset->samples.back(), 25.0f);
  for (int k = 26; k < 46; ++k) {
    auto frame = numbered_frame(k);
    auto kept = vad.push_frame(frame);
    ASSERT_TRUE(kept->is_speech()) << "hangover frame " << k;
    EXPECT_EQ(kept->samples.data(), frame.data()) << "speech must hand back the caller's frame, uncopied";
    EXPECT_EQ(kept->samples.size(), 480u);
  }
  // The 21st silent frame in a row: frames 26 to 45 used up the hangover of 20.
  auto last = numbered_frame(46);
  EXPECT_FALSE(vad.push_frame(last)->is_speech());
  EXPECT_FALSE(vad.in_speech());
}

TEST(SmoothedVad, ResetForgetsThePreRollAndSpeechButNotTheInnerDetector) {
  int inner_resets = 0;
  // The script is never rewound, so the runs of 5, 2 and 1 frames use up its eight characters in
  // turn.
  SmoothedVad vad(std::make_unique<ScriptedDetector>("...vv..v", &inner_resets), 20, 20, 1);
  EXPECT_EQ(run(vad, 5), "- - - 0,1,2,3 4");
  vad.reset();
  EXPECT_FALSE(vad.in_speech());
  // Out of speech after reset: unvoiced frames are dropped, not hangover.
  EXPECT_EQ(run(vad, 2, 10), "- -");
  vad.reset();
  // Frames 10 and 11 were within pre-roll reach, so without the second reset this would read
  // "10,11,20".
  EXPECT_EQ(run(vad, 1, 20), "20");
  EXPECT_EQ(inner_resets, 0);
}

TEST(SmoothedVad, IsVoiceAdvancesStateLikePushFrame) {
  // With an onset of 2, the lone voiced frames 2 and 12 start nothing; speech begins at frame 7
  // and hangover carries it through frame 9.
  const std::string script = "..v...vv....v";
  SmoothedVad by_push(std::make_unique<ScriptedDetector>(script), 2, 2, 2);
  SmoothedVad by_is_voice(std::make_unique<ScriptedDetector>(script), 2, 2, 2);
  for (std::size_t k = 0; k < script.size(); ++k) {
    auto frame = numbered_frame(static_cast<int>(k));
    auto pushed = by_push.push_frame(frame);
    auto voiced = by_is_voice.is_voice(frame);
    ASSERT_TRUE(pushed.is_ok() && voiced.is_ok());
    EXPECT_EQ(pushed->is_speech(), *voiced) << "frame " << k;
    EXPECT_EQ(by_push.in_speech(), by_is_voice.in_speech()) << "frame " << k;
  }
}

}  // namespace
}  // namespace brindlow::audio::vad
