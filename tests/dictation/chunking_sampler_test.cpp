// When the sampler cuts a chunk, what the chunk holds, and when it waits,
// over a shared recording fed by the test and a channel nobody drains.
#include "dictation/chunking_sampler.h"

#include <gtest/gtest.h>

#include "dictation/chunking_fixture.h"
#include "audio/shared_recording.h"
#include "support/log_capture.h"

namespace brindlow::dictation::chunking {
namespace {

using audio::SharedRecording;
using fixture::add;
using fixture::secs;
using fixture::SPEECH;

// Pins down when the sampler cuts, what it puts into a chunk and what it leaves for later. Most
// tests grow a shared recording, let the sampler look once and take the sent messages from the
// channel; no worker runs, so a test decides when the pending count drops. The position reached
// lives in the session, and each look continues from there. The loop tests at the end run the
// ticking loop itself against a fake clock and a source without audio.
constexpr ChunkingProfile FOURTEEN_S{224'000, 16'000};
// The first number is the interval and the second the overlap, in samples at 16 kHz: 255 s and 1 s
// here, 14 s and 1 s above. No recording in these tests comes near 255 s, which leaves pauses as
// the sole reason to cut.
constexpr ChunkingProfile NO_VOICE_STATS{4'080'000, 16'000};

// A recording the test grows, and a sampler looking at it.
struct SamplerRig {
  explicit SamplerRig(ChunkingProfile profile, bool v3 = true)
      : f(profile, v3), sampler(f.session, ChunkSender(f.session->channel), f.clock->now()) {}

  // Appends and looks once; the chunks sent by this look.
  std::vector<ChunkMessage> look_after(const std::vector<float>& more) {
    // The recording is cumulative: the sampler gets the whole of it at each look and finds the new
    // part through the session's dispatch position.
    recording.append(more);
    EXPECT_TRUE(sampler.look_at(recording.view()));
    // Taking the messages out does not lower pending_chunks. Until worker_done is called, the
    // sampler treats the worker as busy and holds back the next cut.
    return f.drain_channel();
  }
  // The worker finished whatever was sent.
  void worker_done() { f.session->pending_chunks = 0; }

  fixture::SessionFixture f;
  SharedRecording recording;
  // Declared after f because it is built from f's session, channel and clock.
  ChunkSampler sampler;
};

std::vector<float> speech_then_pause(double speech_s, double pause_s) {
  std::vector<float> audio;
  add(audio, speech_s, SPEECH);
  add(audio, pause_s, 0.0f);
  return audio;
}

TEST(ChunkSampler, PauseCutsTakeEverythingAndTheNextPauseCutRepeatsNothing) {
  SamplerRig rig(FOURTEEN_S);
  auto first = rig.look_after(speech_then_pause(3.0, 0.6));
  ASSERT_EQ(first.size(), 1u);
  // The pause belongs to the chunk: 3.0 + 0.6 s are 57,600 samples, and the next chunk starts
  // right after them.
  EXPECT_EQ(first[0].samples.size(), secs(3.6));
  EXPECT_EQ(first[0].chunk_idx, 0u);
  EXPECT_EQ(first[0].cutoff_secs, 0.0f);
  EXPECT_FALSE(first[0].is_final);
  rig.worker_done();

  auto second = rig.look_after(speech_then_pause(2.0, 0.6));
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].chunk_idx, 1u);
  EXPECT_EQ(second[0].cutoff_secs, 0.0f) << "a cut after a pause needs no repeated head";
  EXPECT_EQ(second[0].samples.size(), secs(2.6));
  // 3.6 + 2.6 s: with no overlap between them, the two chunk lengths add up to the position.
  EXPECT_EQ(rig.f.session->read_dispatch().dispatched_samples, secs(6.2));

  auto first_dispatch = rig.f.records("first_chunk_dispatch");
  ASSERT_EQ(first_dispatch.size(), 1u) << "written for the very first chunk only";
  EXPECT_EQ(first_dispatch[0]["flush_type"], "vad");
  EXPECT_EQ(rig.f.session->read_counters().chunk_candidates_sent, 2u);
}

TEST(ChunkSampler, IntervalCutTakesExactlyOneIntervalAndTheNextCutRepeatsTheOverlap) {
  SamplerRig rig(FOURTEEN_S);
  // Of the 320,000 samples one look cuts 224,000 and leaves 96,000, which are under a second
  // interval.
  auto interval = rig.look_after(fixture::constant(20.0, SPEECH));
  ASSERT_EQ(interval.size(), 1u);
  EXPECT_EQ(interval[0].samples.size(), 224'000u);
  EXPECT_EQ(rig.f.session->read_dispatch().dispatched_samples, 224'000u);
  rig.worker_done();

  // The 6 s left over are cut at the next pause, with one overlap in front.
  auto rest = rig.look_after(fixture::constant(0.6, 0.0f));
  ASSERT_EQ(rest.size(), 1u);
  // The repeated head in seconds: 16,000 / 16,000 = 1. An interval cut can fall inside a word, so
  // the following chunk hears that stretch again.
  EXPECT_EQ(rest[0].cutoff_secs, 1.0f);
  // 6 s left over plus 0.6 s of pause are 105,600 new samples, 121,600 with the overlap.
  EXPECT_EQ(rest[0].samples.size(), 16'000u + secs(6.6));
  EXPECT_EQ(rest[0].samples.front(), SPEECH) << "the head repeats the end of the interval cut";
  auto sent = rig.f.records("chunk_sent");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["flush_type"], "interval");
  EXPECT_EQ(sent[1]["flush_type"], "vad");
}

TEST(ChunkSampler, NothingIsCutWithoutEnoughNewAudioOrWithoutAPause) {
  {
    SamplerRig rig(FOURTEEN_S);
    EXPECT_TRUE(rig.look_after(speech_then_pause(0.8, 0.6)).empty()) << "1.4 s is under the 1.5 s a pause cut needs";
  }
  {
    // Without voice statistics only a pause cuts: a 30 s monologue waits.
    SamplerRig rig(NO_VOICE_STATS);
    // Each look adds 3,200 samples. All 150 make 480,000, far below the interval of 4,080,000.
    for (int tick = 0; tick < 150; ++tick) EXPECT_TRUE(rig.look_after(fixture::constant(0.2, SPEECH)).empty());
  }
  {
    // Other models never look for pauses; the interval alone cuts.
    SamplerRig rig({240'000, 24'000}, false);
    // 12 s with a clear pause are still under this profile's 15 s interval. The next 5 s bring the
    // total to 17 s, of which exactly 15 s are cut.
    EXPECT_TRUE(rig.look_after(speech_then_pause(10.0, 2.0)).empty());
    auto cut = rig.look_after(speech_then_pause(5.0, 0.0));
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].samples.size(), 240'000u);
    EXPECT_EQ(rig.f.records("chunk_sent").at(0)["energy"], -1);
    EXPECT_TRUE(rig.f.records("chunk_candidate").empty()) << "candidates are a Parakeet session's records";
  }
}

TEST(ChunkSampler, WhileTheWorkerIsBusyTheNextChunkGrowsInsteadOfQueueing) {
  SamplerRig rig(FOURTEEN_S);
  ASSERT_EQ(rig.look_after(speech_then_pause(3.0, 0.6)).size(), 1u);
  // Still busy: two more pauses go by without a cut.
  EXPECT_TRUE(rig.look_after(speech_then_pause(2.0, 0.6)).empty());
  // The earlier pause is not remembered as a place to cut; its audio simply stays in the part not
  // yet dispatched.
  EXPECT_TRUE(rig.look_after(speech_then_pause(2.0, 0.6)).empty());
  EXPECT_EQ(rig.f.session->read_counters().chunk_candidates_rejected, 2u);
  auto rejected = rig.f.records("chunk_candidate");
  EXPECT_EQ(rejected.at(1)["decision_reason"], "pending_background_limit");
  EXPECT_EQ(rejected.at(1)["pending_chunks"], 1);

  rig.worker_done();
  // No audio is added. The recording still ends in a pause, so the freed worker alone makes the
  // cut possible, and it takes both held-back stretches: 2.6 + 2.6 = 5.2 s.
  auto merged = rig.look_after({});
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].samples.size(), secs(5.2));
  // A rejected candidate uses up no index, so the numbering stays without gaps.
  EXPECT_EQ(merged[0].chunk_idx, 1u);
}

TEST(ChunkSampler, QuietPausesAreDeferredAndSilentOnesConsumedUnsent) {
  struct Case {
    const char* name;
    double seconds;
    float level;
    bool sent;
    bool consumed;
  };
  // RMS 0.003 and peak 0.003 over 2 s: too quiet to send yet, looked at again.
  // Mean square 0.000000005: consumed up to 4 s, sent beyond.
  const float silent = std::sqrt(0.000000005f);
  // Sent and consumed are separate outcomes. Quiet audio is neither, so its samples stay available
  // for a later chunk; 3 s of silence move the position to 48,000 but leave the index at 0; 5 s of
  // silence move both.
  const Case cases[] = {
      {"quiet 2 s", 2.0, 0.003f, false, false},
      {"silent 3 s", 3.0, silent, false, true},
      {"silent 5 s", 5.0, silent, true, true},
  };
  for (const auto& c : cases) {
    // A fresh rig for each case, since position, index and pending count would carry over.
    SamplerRig rig(FOURTEEN_S);
    auto chunks = rig.look_after(fixture::constant(c.seconds, c.level));
    EXPECT_EQ(chunks.size(), c.sent ? 1u : 0u) << c.name;
    const auto state = rig.f.session->read_dispatch();
    EXPECT_EQ(state.dispatched_samples, c.consumed ? secs(c.seconds) : 0u) << c.name;
    EXPECT_EQ(state.next_chunk_idx, c.sent ? 1u : 0u) << c.name;
  }

  // The deferred quiet audio is cut once speech follows and pauses again.
  SamplerRig rig(FOURTEEN_S);
  EXPECT_TRUE(rig.look_after(fixture::constant(2.0, 0.003f)).empty());
  EXPECT_EQ(rig.f.records("chunk_candidate").at(0)["decision_reason"], "vad_short_deferred_low_signal");
  // No worker_done is needed before this look: the deferral sent nothing, so the pending count is
  // still 0. The chunk holds 32,000 deferred samples plus 16,000 of speech and 9,600 of pause.
  auto later = rig.look_after(speech_then_pause(1.0, 0.6));
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].samples.size(), secs(3.6));
}

TEST(ChunkSampler, ASendToAGoneWorkerEndsTheSamplerAndConsumesNothing) {
  SamplerRig rig(FOURTEEN_S);
  rig.f.session->channel->close();
  // Appended directly because look_after expects the look to succeed, and here it must return
  // false.
  rig.recording.append(speech_then_pause(3.0, 0.6));
  EXPECT_FALSE(rig.sampler.look_at(rig.recording.view()));
  EXPECT_EQ(rig.f.session->pending_chunks.load(), 0u);
  // Position and count move forward for good only if the send succeeds. Otherwise the audio would
  // count as handled although no worker ever got it.
  EXPECT_EQ(rig.f.session->read_dispatch().dispatched_samples, 0u) << "an unsent chunk consumes nothing";
}

// A recording that lasts a fixed time on the fake clock and holds no audio.
class TimedSource final : public ChunkRecordingSource {
 public:
  TimedSource(testing::FakeClock& clock, std::chrono::seconds length, bool fail_snapshot = false)
      : clock_(clock), end_(clock.now() + length), fail_(fail_snapshot) {}
  bool is_recording() override { return clock_.now() < end_; }
  Result<audio::RecordingView> snapshot() override {
    // Counted before the failure check, so a failed snapshot is a look as well.
    ++snapshots;
    if (fail_) return err(std::string("receiving on a closed channel"));
    // An empty view gives the sampler nothing to cut, which keeps the dispatched count in the log
    // messages at 0.
    return audio::RecordingView();
  }
  // A plain int is enough: the loop's thread writes it, and the tests read it after that thread
  // was joined.
  int snapshots = 0;

 private:
  testing::FakeClock& clock_;
  Clock::SteadyTime end_;
  bool fail_;
};

TEST(ChunkSamplerLoop, WarnsOfALongSessionFromFiveMinutesOnAtMostOnceAMinute) {
  testing::LogCapture logs;
  fixture::SessionFixture f(FOURTEEN_S);
  ChunkSampler sampler(f.session, ChunkSender(f.session->channel), f.clock->now());
  // 425 s end after the warning at 420 s and before the one due at 480 s.
  TimedSource source(*f.clock, std::chrono::seconds(425));
  fixture::drive_ticks(*f.clock, SAMPLER_TICK,
                       [&] { run_chunk_sampler(sampler, source, *f.clock, 77, f.session->sampler_wake); });

  int warnings = 0;
  for (const auto& message : logs.messages()) {
    if (message.find("still running after") != std::string::npos) ++warnings;
  }
  EXPECT_EQ(warnings, 3) << "at 300 s, 360 s and 420 s";
  EXPECT_TRUE(logs.contains("[sampler] session_id=77 still running after 300s (0 chunks dispatched)"));
  EXPECT_TRUE(logs.contains("[sampler] exiting — ran 425s, 0 chunks dispatched"));
  // Five ticks a second make 2,125 sleeps. The loop sleeps before it looks, and after the last
  // sleep the clock has reached the end of the recording, so that tick takes no snapshot.
  EXPECT_EQ(source.snapshots, 425 * 5 - 1);
}

TEST(ChunkSamplerLoop, AFailedSnapshotEndsTheLoop) {
  fixture::SessionFixture f(FOURTEEN_S);
  ChunkSampler sampler(f.session, ChunkSender(f.session->channel), f.clock->now());
  // The source would go on for 60 s, so a count of 1 shows that the failure ended the loop and not
  // the end of the recording.
  TimedSource source(*f.clock, std::chrono::seconds(60), true);
  fixture::drive_ticks(*f.clock, SAMPLER_TICK,
                       [&] { run_chunk_sampler(sampler, source, *f.clock, 1, f.session->sampler_wake); });
  EXPECT_EQ(source.snapshots, 1);
}

TEST(ChunkSamplerLoop, AWakeEndsTheLoopWithoutAnotherLook) {
  fixture::SessionFixture f(FOURTEEN_S);
  ChunkSampler sampler(f.session, ChunkSender(f.session->channel), f.clock->now());
  TimedSource source(*f.clock, std::chrono::seconds(60));
  std::thread loop([&] { run_chunk_sampler(sampler, source, *f.clock, 1, f.session->sampler_wake); });
  // Waits until the loop is really asleep, so the stop request interrupts a sleep. Nothing
  // advances the clock in this test, which leaves the wake as the one way out.
  ASSERT_TRUE(f.clock->wait_for_blocked_sleepers(1));
  f.session->sampler_wake.request_stop();
  loop.join();
  EXPECT_EQ(source.snapshots, 0);
}

}  // namespace
}  // namespace brindlow::dictation::chunking
