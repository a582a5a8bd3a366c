// bench-libs: brindlow_dictation
// One tick of the chunk sampler on a 5, 30 and 60-minute recording: the look
// at the recording and the cut decision (the pause test over the last
// 600 ms). Earlier cuts have consumed all but the last 10 s and the
// monologue has no pause, so no chunk is cut: the tick every 200 ms of a
// long dictation. The sampler
// shares the recorder's blocks; the reference in the same run is the tick
// that takes a copy of the whole recording as its snapshot instead, the
// cost the shared view removes. Target: a tick under 5 ms at 60 minutes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "dictation/chunking.h"
#include "dictation/chunking_sampler.h"
#include "audio/recorder.h"
#include "audio/shared_recording.h"
#include "common/log.h"
#include "observability/telemetry.h"

namespace {

using namespace brindlow;
using dictation::chunking::ChunkSampler;
using dictation::chunking::ChunkSender;
using dictation::chunking::ChunkSession;
using audio::RecordingBuffer;
using audio::SharedRecording;

std::size_t samples_of_minutes(std::int64_t minutes) { return static_cast<std::size_t>(minutes) * 60 * 16'000; }

// Speech-like level everywhere, so the pause test never finds a pause.
std::vector<float> monologue(std::size_t n) {
  std::vector<float> audio(n);
  for (std::size_t i = 0; i < n; ++i) audio[i] = 0.1f * std::sin(static_cast<float>(i) * 0.05f);
  return audio;
}

std::shared_ptr<ChunkSession> bench_session() {
  // 255 s interval: without a pause nothing is cut before the stop.
  return std::make_shared<ChunkSession>(dictation::chunking::ChunkingProfile{4'080'000, 16'000}, 1, true,
                                        observability::TranscriptionTelemetry::open(std::nullopt), Clock::real());
}

void BM_SamplerTickSharedView(benchmark::State& state) {
  const std::vector<float> audio = monologue(samples_of_minutes(state.range(0)));
  SharedRecording recording;
  recording.append(audio);
  auto session = bench_session();
  session->dispatch.dispatched_samples = audio.size() - 160'000;
  ChunkSampler sampler(session, ChunkSender(session->channel), Clock::real()->now());
  for (auto _ : state) {
    auto view = recording.view();
    benchmark::DoNotOptimize(sampler.look_at(view));
  }
  state.counters["recording_min"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SamplerTickSharedView)->Arg(5)->Arg(30)->Arg(60)->Unit(benchmark::kMicrosecond);

// The tick as a copying snapshot makes it: the copy of the recorder's
// buffer, then the same pause test over its last 600 ms.
void BM_ReferenceSamplerTickCopiedSnapshot(benchmark::State& state) {
  const std::size_t n = samples_of_minutes(state.range(0));
  const std::vector<float> audio = monologue(n);
  RecordingBuffer buffer(n, 16'000);
  buffer.append(audio);
  const std::size_t dispatched = n - 160'000;
  for (auto _ : state) {
    std::vector<float> copy = buffer.copy();
    double sum = 0.0;
    for (std::size_t i = copy.size() - 9'600; i < copy.size(); ++i) sum += static_cast<double>(copy[i]) * copy[i];
    benchmark::DoNotOptimize(copy.size() - dispatched >= 24'000 && sum / 9'600.0 < 0.00001);
  }
  state.counters["recording_min"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ReferenceSamplerTickCopiedSnapshot)->Arg(5)->Arg(30)->Arg(60)->Unit(benchmark::kMicrosecond);

}  // namespace
