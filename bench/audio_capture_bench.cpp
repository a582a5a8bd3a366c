// bench-libs: brindlow_audio_toolkit brindlow_os
// The capture path's two costs the user feels: the audio thread's work per
// 10 ms block (convert, mix to mono, queue; target under 50 µs) and how long
// a stop or snapshot waits for the worker's answer (target under 30 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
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

}  // namespace
