// bench-libs: brindlow_audio_toolkit brindlow_os
// The capture path's costs the user feels: the audio thread's work per
// 10 ms block (convert, mix to mono, queue; target under 50 µs), how long a
// stop or snapshot waits for the worker's answer (target under 30 ms), and
// the worker's cost per block, which must not grow once a recording passes
// its 300 s cap (compare the 301 s figure with the 10 s one of the same run).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "audio_toolkit/audio/recorder.h"
#include "os/fake/fake_audio_host.h"

namespace {

using namespace brindlow;

std::shared_ptr<os::FakeAudioHost> stereo_48k_host() {
  os::FakeDevice device{"Mic", true, false, {}, {2, 48000, os::SampleFormat::F32}};
  auto host = std::make_shared<os::FakeAudioHost>(std::vector<os::FakeDevice>{device});
  host->set_default_input(0);
  return host;
}

std::vector<float> block_10ms() {
  std::vector<float> block(2 * 480);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = 0.3f * std::sin(0.05f * static_cast<float>(i));
  return block;
}

// One iteration: one 10 ms stereo block at 48 kHz through the data callback,
// while the worker consumes on its own thread.
void BM_capture_callback_per_10ms_block(benchmark::State& state) {
  auto host = stereo_48k_host();
  audio_toolkit::audio::AudioRecorder recorder(host, {});
  if (recorder.open().is_err()) {
    state.SkipWithError("open failed");
    return;
  }
  auto stream = host->last_stream();
  const auto block = block_10ms();
  for (auto _ : state) benchmark::DoNotOptimize(stream->play(block));
  recorder.close();
}
BENCHMARK(BM_capture_callback_per_10ms_block)->Unit(benchmark::kMicrosecond);

// One iteration: a snapshot (range 0) or a stop (range 1) answered by a
// worker that is recording a live stream.
void BM_request_answer_latency(benchmark::State& state) {
  auto host = stereo_48k_host();
  audio_toolkit::audio::AudioRecorder recorder(host, {});
  if (recorder.open().is_err()) {
    state.SkipWithError("open failed");
    return;
  }
  auto stream = host->last_stream();
  const auto block = block_10ms();
  (void)recorder.start();
  int iteration = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Snapshots are taken of recordings up to 10 s long, as a dictation's
    // chunk sampler does.
    if (state.range(0) == 0 && ++iteration % 100 == 0) {
      (void)recorder.stop();
      (void)recorder.start();
    }
    for (int i = 0; i < 10; ++i) stream->play(block);  // 100 ms of audio waiting
    state.ResumeTiming();
    auto answer = state.range(0) == 0 ? recorder.snapshot() : recorder.stop();
    benchmark::DoNotOptimize(answer);
    if (state.range(0) == 1) {
      state.PauseTiming();
      (void)recorder.start();
      state.ResumeTiming();
    }
  }
  recorder.close();
}
BENCHMARK(BM_request_answer_latency)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One iteration: one 30 ms block (one frame at 16 kHz) handled by a worker
// whose recording already holds range(0) seconds. The frame hook fires when
// the worker starts on a block, which it does only after it has finished the
// block before (the recording's append and trim included), so the time per
// iteration is the worker's whole cost per block plus the hand-over.
void BM_recording_block_cost_at_length(benchmark::State& state) {
  os::FakeDevice device{"Mic", true, false, {{1, 16000, 16000, os::SampleFormat::F32}}};
  auto host = std::make_shared<os::FakeAudioHost>(std::vector<os::FakeDevice>{device});
  host->set_default_input(0);
  auto frames = std::make_shared<std::atomic<std::size_t>>(0);
  audio_toolkit::audio::RecorderCollaborators collaborators;
  collaborators.frame_cb = std::make_shared<audio_toolkit::audio::FrameSlot>();
  collaborators.frame_cb->set([frames](std::span<const float>) { frames->fetch_add(1, std::memory_order_release); });
  audio_toolkit::audio::AudioRecorder recorder(host, collaborators);
  if (recorder.open().is_err()) {
    state.SkipWithError("open failed");
    return;
  }
  auto stream = host->last_stream();
  std::size_t expected = 0;
  auto wait_for_frames = [&] {
    while (frames->load(std::memory_order_acquire) < expected) std::this_thread::yield();
  };
  (void)recorder.start();
  // Half-second blocks fill the recording quickly; each is 16,000 x 0.5 =
  // 8,000 samples, a whole number of frames.
  const std::vector<float> fill(8000, 0.1f);
  for (long k = 0; k < state.range(0) * 2; ++k) {
    stream->play(fill);
    expected += fill.size() / audio_toolkit::audio::FRAME_SAMPLES;
  }
  wait_for_frames();
  const std::vector<float> block(audio_toolkit::audio::FRAME_SAMPLES, 0.2f);
  for (auto _ : state) {
    stream->play(block);
    ++expected;
    wait_for_frames();
  }
  state.counters["recorded_s"] = static_cast<double>(state.range(0));
  recorder.close();
}
BENCHMARK(BM_recording_block_cost_at_length)
    ->Arg(10)
    ->Arg(301)
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
