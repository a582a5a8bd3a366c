#include "audio/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/fake/fake_audio_host.h"
#include "support/log_capture.h"
#include "support/wait.h"

namespace brindlow::audio {
namespace {

using os::FakeAudioHost;
using os::FakeDevice;
using os::SampleFormat;
using os::StreamConfigRange;

// Speech when the frame is loud (rms above 0.05); can be told to fail.
class LoudnessVad final : public vad::VoiceActivityDetector {
 public:
  explicit LoudnessVad(bool fail = false) : fail_(fail) {}
  Result<vad::VadFrame> push_frame(std::span<const float> frame) override {
    ++frames;
    if (fail_) return err("detector broke");
    if (frame_rms(frame) > 0.05f) return vad::VadFrame::speech(frame);
    return vad::VadFrame::noise();
  }
  void reset() override { ++resets; }
  int frames = 0;
  int resets = 0;

 private:
  bool fail_;
};

std::vector<float> constant(std::size_t n, float v) { return std::vector<float>(n, v); }

struct Rig {
  std::shared_ptr<FakeAudioHost> host = std::make_shared<FakeAudioHost>();
  RecorderCollaborators c;
  std::unique_ptr<AudioRecorder> recorder;
  std::mutex mutex;
  std::vector<std::vector<float>> levels;
  std::vector<std::pair<RecorderErrorKind, std::string>> errors;
  std::vector<std::string> hook_calls;

  explicit Rig(FakeDevice device = {"Mic", true, false, {{1, 16000, 16000, SampleFormat::F32}}}) {
    host->add_device(std::move(device));
    host->set_default_input(0);
    c.level_cb = [this](const std::vector<float>& l) {
      std::lock_guard lock(mutex);
      levels.push_back(l);
    };
    c.error_cb = [this](RecorderErrorKind kind, const std::string& text) {
      std::lock_guard lock(mutex);
      errors.emplace_back(kind, text);
    };
  }

  void with_vad(std::unique_ptr<vad::VoiceActivityDetector> detector) {
    c.vad = std::make_shared<SharedVad>();
    c.vad->detector = std::move(detector);
  }

  void with_hooks() {
    c.vad_cb = std::make_shared<VadHookSlot>();
    c.speaking_rate_cb = std::make_shared<VadHookSlot>();
    c.vad_cb->set([this](bool noise, float rms) { hook_calls.push_back(std::string("vad:") + (noise ? "noise" : "speech")); });
    c.speaking_rate_cb->set([this](bool noise, float rms) { hook_calls.push_back(std::string("rate:") + (noise ? "noise" : "speech")); });
  }

  AudioRecorder& open() {
    recorder = std::make_unique<AudioRecorder>(host, c);
    auto opened = recorder->open();
    EXPECT_TRUE(opened.is_ok()) << opened.error();
    return *recorder;
  }

  // Start is not answered; a snapshot behind it is, so the recording has
  // begun once that returns.
  void start() {
    ASSERT_TRUE(recorder->start().is_ok());
    ASSERT_TRUE(recorder->snapshot().is_ok());
  }

  // Plays one block and waits until the worker has handled it: a snapshot
  // takes every block queued before it, so its answer is that event. (A
  // loop watching the queue empty spent the processor the worker needed on
  // a busy machine, and gave up after a fixed time.)
  void play(const std::vector<float>& block) {
    feed(block);
    ASSERT_TRUE(recorder->snapshot().is_ok());
  }
  // Plays one block without waiting: the next snapshot or stop takes it.
  void feed(const std::vector<float>& block) { ASSERT_TRUE(host->last_stream()->play(block)); }
};

TEST(RecorderConfigTest, PrefersA16kRangeOfTheBestFormatAndKeepsTheFirstOnATie) {
  using R = StreamConfigRange;
  struct Case {
    std::vector<R> ranges;
    std::optional<os::StreamConfig> chosen;
  };
  const Case cases[] = {
      {{R{1, 16000, 16000, SampleFormat::I16}, R{1, 8000, 48000, SampleFormat::F32}},
       os::StreamConfig{1, 16000, SampleFormat::F32}},
      {{R{2, 16000, 16000, SampleFormat::F32}, R{1, 16000, 16000, SampleFormat::F32}},
       os::StreamConfig{2, 16000, SampleFormat::F32}},
      {{R{1, 8000, 96000, SampleFormat::U8}, R{1, 16000, 16000, SampleFormat::I32}, R{1, 44100, 48000, SampleFormat::F32}},
       os::StreamConfig{1, 16000, SampleFormat::I32}},
      {{R{1, 44100, 48000, SampleFormat::F32}, R{2, 8000, 11025, SampleFormat::I16}}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto chosen = choose_16k_config(c.ranges);
    ASSERT_EQ(chosen.has_value(), c.chosen.has_value());
    if (!chosen) continue;
    EXPECT_EQ(chosen->channels, c.chosen->channels);
    EXPECT_EQ(chosen->sample_rate, c.chosen->sample_rate);
    EXPECT_EQ(chosen->format, c.chosen->format);
  }
}

TEST(RecorderConversionTest, SampleFormatsMixingAndGain) {
  EXPECT_EQ(sample_to_f32(std::uint8_t{0}), -1.0f);
  EXPECT_EQ(sample_to_f32(std::uint8_t{128}), 0.0f);
  EXPECT_EQ(sample_to_f32(std::uint8_t{255}), 0.9921875f);
  EXPECT_EQ(sample_to_f32(std::int16_t{-32768}), -1.0f);
  EXPECT_EQ(sample_to_f32(std::int8_t{-128}), -1.0f);
  EXPECT_EQ(sample_to_f32(std::int32_t{-2147483647 - 1}), -1.0f);

  std::vector<float> mono;
  const float block[] = {0.5f, -0.5f, 1.0f, 1.0f, 0.25f};
  mix_to_mono<float>(block, 2, mono);
  EXPECT_EQ(mono, (std::vector<float>{0.0f, 1.0f}));

  std::vector<float> out;
  const float loud[] = {1.5f};
  apply_gain_to_frame(loud, 1.0f, out);
  EXPECT_EQ(out, std::vector<float>{1.5f});
  const float quiet[] = {0.3f, -0.3f, 0.1f};
  apply_gain_to_frame(quiet, 4.0f, out);
  EXPECT_EQ(out, (std::vector<float>{1.0f, -1.0f, 0.1f * 4.0f}));
  EXPECT_EQ(frame_rms({}), 0.0f);
}

TEST(RecorderOpenTest, FailuresAreReportedAndLeaveItClosed) {
  struct Case {
    const char* what;
    void (*setup)(FakeDevice&);
    std::string message;
  };
  const Case cases[] = {
      {"ranges", [](FakeDevice& d) { d.ranges_fail = true; },
       "failed to fetch preferred config: the configurations cannot be read"},
      {"default", [](FakeDevice& d) { d.ranges = {}; d.default_config_fails = true; },
       "failed to fetch preferred config: the default configuration cannot be read"},
      {"I24", [](FakeDevice& d) { d.ranges = {}; d.default_config = {1, 48000, SampleFormat::I24}; },
       "unsupported sample format: I24"},
      {"build", [](FakeDevice& d) { d.build_fails = true; },
       "failed to build input stream: the fake device cannot build a stream"},
      {"start", [](FakeDevice& d) { d.start_fails = true; },
       "failed to start stream: the fake device refused to start"},
  };
  for (const auto& c : cases) {
    FakeDevice device{"Mic"};
    c.setup(device);
    auto host = std::make_shared<FakeAudioHost>(std::vector<FakeDevice>{device});
    AudioRecorder recorder(host, {});
    auto opened = recorder.open(os::DeviceHandle{0, false});
    ASSERT_TRUE(opened.is_err()) << c.what;
    EXPECT_EQ(opened.error(), c.message);
    EXPECT_FALSE(recorder.is_open());
    if (auto stream = host->last_stream()) {
      EXPECT_TRUE(stream->dropped()) << c.what;
    }
  }

  auto host = std::make_shared<FakeAudioHost>(std::vector<FakeDevice>{FakeDevice{"Mic"}});
  AudioRecorder recorder(host, {});
  auto opened = recorder.open();
  ASSERT_TRUE(opened.is_err());
  EXPECT_EQ(opened.error(), "No input device found");
  EXPECT_EQ(host->streams_built(), 0u);
}

TEST(RecorderOpenTest, LifecycleOfOpenCloseAndRequests) {
  Rig rig;
  AudioRecorder closed(rig.host, {});
  EXPECT_TRUE(closed.start().is_ok());
  auto stopped = closed.stop();
  ASSERT_TRUE(stopped.is_err());
  EXPECT_EQ(stopped.error(), SEND_ERROR_TEXT);
  EXPECT_TRUE(closed.snapshot().is_err());
  closed.close();

  auto& recorder = rig.open();
  ASSERT_TRUE(recorder.device().has_value());
  EXPECT_TRUE(recorder.device()->is_default);
  EXPECT_TRUE(recorder.open().is_ok());
  EXPECT_EQ(rig.host->streams_built(), 1u);
  auto first = rig.host->last_stream();
  recorder.close();
  EXPECT_TRUE(first->dropped());
  EXPECT_FALSE(recorder.is_open());
  EXPECT_FALSE(recorder.device().has_value());
  recorder.close();

  ASSERT_TRUE(recorder.open(os::DeviceHandle{0, false}).is_ok());
  EXPECT_EQ(rig.host->streams_built(), 2u);
  EXPECT_FALSE(recorder.device()->is_default);
  auto second = rig.host->last_stream();
  rig.recorder.reset();  // dropping an open recorder ends its stream too
  EXPECT_TRUE(second->dropped());
}

TEST(RecorderCaptureTest, ResamplesADefault48kStereoI16Capture) {
  Rig rig(FakeDevice{"Mic", true, false, {}, {2, 48000, SampleFormat::I16}});
  auto& recorder = rig.open();
  EXPECT_EQ(rig.host->last_stream()->config().sample_rate, 48000u);
  rig.start();
  // One second of a stereo pair that averages to 0.25.
  std::vector<std::int16_t> block(2 * 48000);
  for (std::size_t i = 0; i < block.size(); i += 2) {
    block[i] = 16384;
    block[i + 1] = 0;
  }
  ASSERT_TRUE(rig.host->last_stream()->play<std::int16_t>(block));
  auto samples = recorder.stop();
  ASSERT_TRUE(samples.is_ok()) << samples.error();
  ASSERT_GE(samples->size(), 15000u);
  ASSERT_LE(samples->size(), 16000u + 2 * FRAME_SAMPLES);
  EXPECT_NEAR((*samples)[8000], 0.25f, 0.01f);
}

TEST(RecorderCaptureTest, NonFiniteDeviceSamplesBecomeSilenceAndAreCountedOnce) {
  brindlow::testing::LogCapture logs;
  Rig rig;
  auto& recorder = rig.open();
  rig.start();
  std::vector<float> block = constant(4800, 0.5f);
  block[10] = NAN;
  block[20] = INFINITY;
  rig.play(block);
  rig.play(block);
  auto samples = recorder.stop();
  ASSERT_TRUE(samples.is_ok()) << samples.error();
  ASSERT_GE(samples->size(), 4800u);
  EXPECT_TRUE(std::all_of(samples->begin(), samples->end(), [](float s) { return std::isfinite(s); }));
  EXPECT_EQ(std::count(samples->begin(), samples->end(), 0.5f) + std::count(samples->begin(), samples->end(), 0.0f),
            static_cast<std::ptrdiff_t>(samples->size()));
  // One line for the whole capture, when it ends.
  recorder.close();
  const auto messages = logs.messages();
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const std::string& m) { return m.find("non-finite") != std::string::npos; }),
            1);
  EXPECT_TRUE(logs.contains("Replaced 4 non-finite input samples by 0"));
}

TEST(RecorderCaptureTest, PrebufferReplaysTheLast510msOnceAndIsThenEmpty) {
  testing::LogCapture logs;
  Rig rig;
  auto& recorder = rig.open();
  for (int i = 0; i < 20; ++i) rig.play(constant(1440, static_cast<float>(i) / 100.0f));  // 1.8 s idle
  rig.start();
  auto samples = recorder.stop();
  ASSERT_TRUE(samples.is_ok());
  EXPECT_TRUE(logs.contains("[recording] Cmd::Start replaying prebuffer: frames=17 samples=8160 approx_ms=510"));
  ASSERT_EQ(samples->size(), 8160u);
  EXPECT_EQ(samples->back(), 0.19f);  // the newest audio, oldest dropped

  // A restart right after the stop records nothing old.
  rig.start();
  auto again = recorder.stop();
  ASSERT_TRUE(again.is_ok());
  EXPECT_TRUE(again->empty());
}

TEST(RecorderCaptureTest, KeepsOnlyTheNewest300Seconds) {
  Rig rig;
  auto& recorder = rig.open();
  rig.start();
  const std::size_t chunk = 160000;  // 10 s
  // Fed without a snapshot after each: copying the growing recording 31
  // times made this one of the slowest tests under the thread checker. One
  // snapshot takes them all, each trimmed as it goes; a stop would drain
  // them past the cap.
  for (int i = 0; i < 31; ++i) rig.feed(constant(chunk, static_cast<float>(i) / 100.0f));
  ASSERT_TRUE(recorder.snapshot().is_ok());
  auto samples = recorder.stop();
  ASSERT_TRUE(samples.is_ok());
  // 310 s went in; the newest 300 s stay, plus the zero-padded last frame
  // the stop completes.
  const std::size_t pending = (31 * chunk) % FRAME_SAMPLES;
  const std::size_t padded = pending ? FRAME_SAMPLES - pending : 0;
  const std::size_t kept_cut = (31 * chunk - pending) - MAX_RECORDED_SAMPLES;
  ASSERT_EQ(samples->size(), MAX_RECORDED_SAMPLES + pending + padded);
  EXPECT_EQ((*samples)[0], static_cast<float>(kept_cut / chunk) / 100.0f);
  EXPECT_EQ(samples->back(), 0.0f);
}

// Samples numbered 0, 1, 2, ... in the order they were appended.
std::vector<float> numbered(std::size_t from, std::size_t count) {
  std::vector<float> v(count);
  for (std::size_t i = 0; i < count; ++i) v[i] = static_cast<float>(from + i);
  return v;
}

TEST(RecordingBufferTest, KeepsTheNewestSamplesInOrderThroughEveryWrap) {
  constexpr std::size_t LIMIT = 8, HEADROOM = 4;
  struct Case {
    std::vector<std::size_t> chunks;  // each appended, then trimmed
    std::size_t untrimmed = 0;        // appended after the last trim, as a stop's drain does
  };
  const Case cases[] = {
      {{3, 3}},
      {{5, 5}},
      {{8, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {{8, 3, 4, 2, 3, 4, 1}},
      {{0, 2, 0}},
      {{20}},             // one chunk past limit and headroom
      {{8, 20, 1, 3}},
      {{8, 3, 4}, 6},     // untrimmed samples follow the wrapped ones
      {{2}, 30},
  };
  for (const auto& c : cases) {
    std::string name;
    for (auto n : c.chunks) name += std::to_string(n) + " ";
    name += "+" + std::to_string(c.untrimmed);
    RecordingBuffer buffer(LIMIT, HEADROOM);
    std::size_t total = 0;
    for (std::size_t n : c.chunks) {
      buffer.append(numbered(total, n));
      total += n;
      buffer.trim_to_limit();
      const std::size_t kept = std::min(total, LIMIT);
      ASSERT_EQ(buffer.copy(), numbered(total - kept, kept)) << name << " after " << total;
      EXPECT_LE(buffer.capacity(), LIMIT + HEADROOM) << name;
    }
    const std::size_t kept = std::min(total, LIMIT);
    buffer.append(numbered(total, c.untrimmed));
    const auto expected = numbered(total - kept, kept + c.untrimmed);
    EXPECT_EQ(buffer.copy(), expected) << name;
    EXPECT_EQ(buffer.take(), expected) << name;
    EXPECT_EQ(buffer.size(), 0u) << name;
    EXPECT_TRUE(buffer.copy().empty()) << name;
    buffer.append(numbered(100, 2));
    EXPECT_EQ(buffer.take(), numbered(100, 2)) << name;
  }
}

TEST(RecordingBufferTest, StorageStaysPutOnceTheLimitIsReached) {
  RecordingBuffer buffer(8, 4);
  std::size_t total = 0;
  auto chunk = [&](std::size_t n) {
    buffer.append(numbered(total, n));
    total += n;
    buffer.trim_to_limit();
  };
  for (int i = 0; i < 4; ++i) chunk(3);
  const float* storage = buffer.storage();
  const std::size_t capacity = buffer.capacity();
  EXPECT_EQ(capacity, 12u);
  for (int i = 0; i < 100; ++i) chunk(1 + i % 4);
  EXPECT_EQ(buffer.storage(), storage);
  EXPECT_EQ(buffer.capacity(), capacity);
  EXPECT_EQ(buffer.copy(), numbered(total - 8, 8));

  // A new recording reuses the storage from its start.
  buffer.clear();
  EXPECT_TRUE(buffer.copy().empty());
  buffer.append(numbered(0, 5));
  EXPECT_EQ(buffer.storage(), storage);
  EXPECT_EQ(buffer.copy(), numbered(0, 5));
}

TEST(RecorderCaptureTest, PastTheCapSnapshotAndStopAnswerTheNewestSamplesInOrder) {
  Rig rig;
  auto& recorder = rig.open();
  rig.start();
  std::size_t total = 0;
  // Each block trims the recording as it is taken, so the blocks need not
  // be answered one by one: a snapshot after each copied the whole growing
  // recording 43 times.
  auto play = [&](std::size_t n) {
    rig.feed(numbered(total, n));
    total += n;
  };
  for (int i = 0; i < 30; ++i) play(160'000);  // 300 s
  // Blocks of a real capture's size, enough of them for the newest samples
  // to wrap around the end of the storage.
  for (int i = 0; i < 12; ++i) play(2'400);
  play(1'000);  // leaves part of a frame for the stop to complete

  const std::size_t pending = total % FRAME_SAMPLES;
  const std::size_t framed = total - pending;
  auto snap = recorder.snapshot();
  ASSERT_TRUE(snap.is_ok());
  ASSERT_EQ(snap->size(), MAX_RECORDED_SAMPLES);
  const auto newest = numbered(framed - MAX_RECORDED_SAMPLES, MAX_RECORDED_SAMPLES);
  EXPECT_TRUE(*snap == newest) << "first kept " << snap->front() << ", last " << snap->back();

  auto stopped = recorder.stop();
  ASSERT_TRUE(stopped.is_ok());
  ASSERT_EQ(stopped->size(), MAX_RECORDED_SAMPLES + FRAME_SAMPLES);
  EXPECT_TRUE(std::equal(newest.begin(), newest.end(), stopped->begin()));
  // The stop completes the last frame: its captured part, then zeros.
  for (std::size_t i = 0; i < FRAME_SAMPLES; ++i) {
    const float expected = i < pending ? static_cast<float>(framed + i) : 0.0f;
    ASSERT_EQ((*stopped)[MAX_RECORDED_SAMPLES + i], expected) << i;
  }
}

TEST(RecorderCaptureTest, ViewHoldsWhatTheSnapshotHoldsAndOutlivesTheRecording) {
  Rig rig;
  auto& recorder = rig.open();
  rig.start();
  rig.play(numbered(0, 96'000));
  auto first = recorder.view();
  ASSERT_TRUE(first.is_ok());
  EXPECT_EQ(first->to_vector(), *recorder.snapshot()) << "the first view copies what was recorded before it";
  rig.play(numbered(96'000, 48'000));
  auto second = recorder.view();
  ASSERT_TRUE(second.is_ok());
  EXPECT_EQ(second->to_vector(), *recorder.snapshot());
  EXPECT_EQ(first->size(), 96'000u) << "a view does not grow with the recording";

  auto stopped = recorder.stop();
  ASSERT_TRUE(stopped.is_ok());
  EXPECT_EQ(second->to_vector(), *stopped);
  rig.start();
  auto fresh = recorder.view();
  ASSERT_TRUE(fresh.is_ok());
  EXPECT_TRUE(fresh->empty()) << "a new recording starts a new view";
  EXPECT_EQ(second->copy_range(143'990, 144'000), numbered(143'990, 10));
}

TEST(RecorderCaptureTest, SnapshotAfterStopAndStopWhileIdle) {
  Rig rig;
  auto& recorder = rig.open();
  auto idle = recorder.stop();
  ASSERT_TRUE(idle.is_ok());
  EXPECT_TRUE(idle->empty());

  rig.start();
  rig.play(constant(960, 0.5f));
  auto snap = recorder.snapshot();
  ASSERT_TRUE(snap.is_ok());
  EXPECT_EQ(snap->size(), 960u);
  auto stopped = recorder.stop();
  ASSERT_TRUE(stopped.is_ok());
  EXPECT_EQ(stopped->size(), 960u);
  auto after = recorder.snapshot();
  ASSERT_TRUE(after.is_ok());
  EXPECT_TRUE(after->empty());
}

TEST(RecorderCaptureTest, PausedChunksAreMeteredButNeitherRecordedNorPrebuffered) {
  testing::LogCapture logs;
  Rig rig;
  rig.c.paused = std::make_shared<std::atomic<bool>>(true);
  auto& recorder = rig.open();
  for (int i = 0; i < 4; ++i) rig.play(constant(512, 0.2f));
  rig.start();
  for (int i = 0; i < 4; ++i) rig.play(constant(512, 0.2f));
  {
    std::lock_guard lock(rig.mutex);
    EXPECT_GE(rig.levels.size(), 6u);
    for (const auto& l : rig.levels) EXPECT_EQ(l.size(), 16u);
  }
  EXPECT_FALSE(logs.contains("replaying prebuffer"));
  auto paused = recorder.snapshot();
  ASSERT_TRUE(paused.is_ok());
  EXPECT_TRUE(paused->empty());

  rig.c.paused->store(false);
  rig.play(constant(480, 0.2f));
  auto resumed = recorder.stop();
  ASSERT_TRUE(resumed.is_ok());
  EXPECT_EQ(resumed->size(), 480u);
}

// With a watched flag the stream idles between recordings: large blocks and
// no meter, the pre-roll still kept; a recording or the flag makes it live.
TEST(RecorderCaptureTest, AnUnwatchedStreamIdlesBetweenRecordingsAndKeepsThePreRoll) {
  Rig rig;
  rig.c.levels_watched = std::make_shared<std::atomic<bool>>(false);
  auto& recorder = rig.open();
  for (int i = 0; i < 4; ++i) rig.play(constant(512, 0.2f));
  const auto stream = rig.host->last_stream();
  EXPECT_FALSE(stream->live());
  {
    std::lock_guard lock(rig.mutex);
    EXPECT_TRUE(rig.levels.empty());
  }

  rig.start();
  EXPECT_TRUE(stream->live());
  rig.play(constant(512, 0.2f));
  {
    std::lock_guard lock(rig.mutex);
    EXPECT_FALSE(rig.levels.empty());
  }
  auto recorded = recorder.stop();
  ASSERT_TRUE(recorded.is_ok());
  // The four frames heard while idle open the recording.
  EXPECT_GE(recorded->size(), 5 * FRAME_SAMPLES);
  ASSERT_TRUE(recorder.snapshot().is_ok());
  EXPECT_FALSE(stream->live());

  rig.c.levels_watched->store(true);
  {
    std::lock_guard lock(rig.mutex);
    rig.levels.clear();
  }
  rig.play(constant(512, 0.2f));
  EXPECT_TRUE(stream->live());
  rig.play(constant(512, 0.2f));
  std::lock_guard lock(rig.mutex);
  EXPECT_FALSE(rig.levels.empty());
}

TEST(RecorderCaptureTest, WithoutAWatchedFlagTheStreamStaysLive) {
  Rig rig;
  auto& recorder = rig.open();
  rig.play(constant(512, 0.2f));
  rig.start();
  ASSERT_TRUE(recorder.stop().is_ok());
  ASSERT_TRUE(recorder.snapshot().is_ok());
  EXPECT_EQ(rig.host->last_stream()->live_changes(), 0u);
  std::lock_guard lock(rig.mutex);
  EXPECT_FALSE(rig.levels.empty());
}

TEST(RecorderVadTest, DetectorDecidesWhatIsKeptAndHooksFireInOrder) {
  Rig rig;
  auto detector = std::make_unique<LoudnessVad>();
  auto* raw = detector.get();
  rig.with_vad(std::move(detector));
  rig.with_hooks();
  rig.c.gain = 4.0f;
  rig.c.frame_cb = std::make_shared<FrameSlot>();
  std::vector<float> raw_first;
  rig.c.frame_cb->set([&](std::span<const float> f) {
    if (raw_first.empty()) raw_first.push_back(f[0]);
  });
  auto& recorder = rig.open();
  rig.start();
  EXPECT_EQ(raw->resets, 1);
  rig.play(constant(480, 0.05f));  // loud only after the gain: 0.2
  rig.play(constant(480, 0.001f));
  auto samples = recorder.stop();
  ASSERT_TRUE(samples.is_ok());
  EXPECT_EQ(raw_first, std::vector<float>{0.05f});
  ASSERT_EQ(samples->size(), 480u);
  EXPECT_EQ((*samples)[0], 0.2f);
  EXPECT_EQ(rig.hook_calls, (std::vector<std::string>{"vad:speech", "rate:speech", "vad:noise", "rate:noise"}));
}

// Speech when loud; after a loud frame, in its hangover (everything kept)
// when told to have one.
class HangoverVad final : public vad::VoiceActivityDetector {
 public:
  explicit HangoverVad(bool hangover) : hangover_(hangover) {}
  Result<vad::VadFrame> push_frame(std::span<const float> frame) override {
    ++frames;
    if (frame_rms(frame) > 0.05f) {
      heard_ = true;
      return vad::VadFrame::speech(frame);
    }
    return hangover_ && heard_ ? vad::VadFrame::speech(frame) : vad::VadFrame::noise();
  }
  bool in_speech() const override { return hangover_ && heard_; }
  int frames = 0;

 private:
  bool hangover_;
  bool heard_ = false;
};

// The stop answers only after the last frames, so it does not wait for the
// detector's model where its hangover keeps them whatever they hold; out of
// speech they are judged as every frame is.
TEST(RecorderVadTest, TheStopKeepsItsLastFramesUnjudgedDuringTheHangover) {
  struct Case {
    bool hangover;
    std::size_t samples;  // the loud frame, then the tail padded to a frame
    int frames_judged;
  };
  for (const Case c : {Case{true, 960, 1}, Case{false, 480, 2}}) {
    SCOPED_TRACE(c.hangover ? "in the hangover" : "out of speech");
    Rig rig;
    auto detector = std::make_unique<HangoverVad>(c.hangover);
    auto* raw = detector.get();
    rig.with_vad(std::move(detector));
    rig.with_hooks();
    auto& recorder = rig.open();
    rig.start();
    rig.play(constant(480, 0.2f));
    rig.feed(constant(240, 0.001f));  // half a frame: only the stop takes it
    auto samples = recorder.stop();
    ASSERT_TRUE(samples.is_ok());
    EXPECT_EQ(samples->size(), c.samples);
    EXPECT_EQ(raw->frames, c.frames_judged);
    // The hooks hear of the tail either way.
    EXPECT_EQ(rig.hook_calls.size(), 4u);
  }
}

TEST(RecorderVadTest, WithoutDetectorEveryFrameIsKeptAndNoHookFires) {
  Rig rig;
  rig.with_hooks();
  auto& recorder = rig.open();
  rig.start();
  rig.play(constant(960, 0.0f));
  auto samples = recorder.stop();
  ASSERT_TRUE(samples.is_ok());
  EXPECT_EQ(samples->size(), 960u);
  EXPECT_TRUE(rig.hook_calls.empty());
}

TEST(RecorderVadTest, AFailingDetectorReportsEachFrameAndRecordsNothing) {
  testing::LogCapture logs;
  Rig rig;
  rig.with_vad(std::make_unique<LoudnessVad>(true));
  rig.with_hooks();
  auto& recorder = rig.open();
  rig.start();
  rig.play(constant(3 * 480, 0.5f));
  auto samples = recorder.stop();
  ASSERT_TRUE(samples.is_ok());
  EXPECT_TRUE(samples->empty());
  EXPECT_TRUE(rig.hook_calls.empty());
  EXPECT_TRUE(logs.contains("VAD failed while processing frame: detector broke"));
  std::lock_guard lock(rig.mutex);
  ASSERT_EQ(rig.errors.size(), 3u);
  for (const auto& [kind, text] : rig.errors) {
    EXPECT_EQ(kind, RecorderErrorKind::VadFailed);
    EXPECT_EQ(text, "detector broke");
  }
}

TEST(RecorderStreamTest, UnplugWhileRecordingReportsAndStopStillAnswers) {
  testing::LogCapture logs;
  Rig rig;
  auto& recorder = rig.open();
  rig.start();
  rig.play(constant(960, 0.3f));
  rig.host->last_stream()->unplug();
  EXPECT_FALSE(rig.host->last_stream()->play(constant(480, 0.3f)));
  EXPECT_TRUE(logs.contains(
      "Stream error: The requested device is no longer available. For example, it has been unplugged."));
  {
    std::lock_guard lock(rig.mutex);
    ASSERT_EQ(rig.errors.size(), 1u);
    EXPECT_EQ(rig.errors[0].first, RecorderErrorKind::StreamLost);
  }
  auto samples = recorder.stop();
  ASSERT_TRUE(samples.is_ok());
  EXPECT_EQ(samples->size(), 960u);

  rig.host->last_stream()->fail("overrun");
  std::lock_guard lock(rig.mutex);
  ASSERT_EQ(rig.errors.size(), 2u);
  EXPECT_EQ(rig.errors[1].second, "A backend-specific error has occurred: overrun");
}

TEST(RecorderStreamTest, ADisconnectedSampleQueueIsLoggedOnceAndCommandsAreStillServed) {
  // Made first so it outlives the recorder's worker, which may still be
  // logging while the rig goes.
  testing::LogCapture logs;
  Rig rig;
  auto& recorder = rig.open();
  rig.start();
  rig.play(constant(480, 0.3f));
  rig.host->last_stream()->disconnect();
  // The worker notices on its next pass; commands keep being answered.
  EXPECT_TRUE(brindlow::testing::wait_for([&] {
    EXPECT_TRUE(recorder.snapshot().is_ok());
    return logs.contains("Audio sample stream disconnected");
  }));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(recorder.snapshot().is_ok());
  auto samples = recorder.stop();
  ASSERT_TRUE(samples.is_ok());
  EXPECT_EQ(samples->size(), 480u);
  int reported = 0;
  for (const auto& m : logs.messages()) reported += m == "Audio sample stream disconnected";
  EXPECT_EQ(reported, 1);
}

}  // namespace
}  // namespace brindlow::audio
