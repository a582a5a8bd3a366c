// bench-libs: brindlow_audio brindlow_os brindlow_test_support
// The capture path's costs the user feels: the audio thread's work per
// 10 ms block (convert, mix to mono, queue; target under 50 µs), how long a
// stop or snapshot waits for the worker's answer (target under 30 ms), the
// worker's cost per block, which must not grow once a recording passes its
// 300 s cap (compare the 301 s figure with the 10 s one of the same run), and,
// under scripts/test-env, what an open stream costs while nobody dictates,
// beside parecord on the same source, for the bare recorder and for the
// whole application with its web processes (target: within 1 % of a core).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "audio/recorder.h"
#include "os/audio_host.h"
#include "os/fake/fake_audio_host.h"
#include "support/build_paths.h"
#include "support/launched_program.h"
#include "support/scratch.h"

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
  audio::AudioRecorder recorder(host, {});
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
  audio::AudioRecorder recorder(host, {});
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
  audio::RecorderCollaborators collaborators;
  collaborators.frame_cb = std::make_shared<audio::FrameSlot>();
  collaborators.frame_cb->set([frames](std::span<const float>) { frames->fetch_add(1, std::memory_order_release); });
  audio::AudioRecorder recorder(host, collaborators);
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
    expected += fill.size() / audio::FRAME_SAMPLES;
  }
  wait_for_frames();
  const std::vector<float> block(audio::FRAME_SAMPLES, 0.2f);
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

// One iteration: 10 s with the recorder's stream open on the default source
// and not recording, while parecord captures the same source; the counters are
// the two processes' shares of one core over the same 10 s.
void BM_idle_open_stream_cpu_beside_parecord(benchmark::State& state) {
  if (!std::getenv("BRINDLOW_TEST_PULSE")) {
    state.SkipWithError("needs the PulseAudio server of scripts/test-env");
    return;
  }
  auto host = os::make_pulse_host();
  if (host.is_err()) {
    state.SkipWithError(host.error().c_str());
    return;
  }
  audio::RecorderCollaborators c;
  c.level_cb = [](const std::vector<float>& levels) { benchmark::DoNotOptimize(levels.data()); };
  // As the application has it: nobody watches the levels, so the stream idles.
  c.levels_watched = std::make_shared<std::atomic<bool>>(false);
  audio::AudioRecorder recorder(std::move(host).value(), std::move(c));
  if (recorder.open().is_err()) {
    state.SkipWithError("open failed");
    return;
  }
  const pid_t parecord = bench::spawn_parecord();
  if (parecord < 0) {
    state.SkipWithError("parecord cannot start");
    return;
  }
  // Both streams settle first: an idle null sink takes a new latency only
  // at its next 2 s wake-up.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const std::string parecord_pid = std::to_string(parecord);
  const double ticks_per_s = static_cast<double>(sysconf(_SC_CLK_TCK));
  constexpr double SECONDS = 10.0;
  for (auto _ : state) {
    const long long own_before = bench::cpu_ticks("self"), parecord_before = bench::cpu_ticks(parecord_pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(SECONDS));
    const long long own = bench::cpu_ticks("self") - own_before,
                    parecord_used = bench::cpu_ticks(parecord_pid) - parecord_before;
    state.SetIterationTime(SECONDS);
    state.counters["app_ticks"] = static_cast<double>(own);
    state.counters["parecord_ticks"] = static_cast<double>(parecord_used);
    state.counters["app_core_pct"] = 100.0 * static_cast<double>(own) / (SECONDS * ticks_per_s);
    state.counters["parecord_core_pct"] = 100.0 * static_cast<double>(parecord_used) / (SECONDS * ticks_per_s);
  }
  kill(parecord, SIGTERM);
  waitpid(parecord, nullptr, 0);
  recorder.close();
}
BENCHMARK(BM_idle_open_stream_cpu_beside_parecord)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// One iteration: 10 s of the whole application as a user gets it (its
// start-up standby has opened the stream; its web processes count too),
// idle, while parecord captures the same source over the same 10 s. The
// figure that matters is app_minus_parecord_core_pct (target: at most 1).
// range(0) is how long after the stream opened the 10 s begin: 8 s still
// catches the tail of the start-up (the pages' first garbage collections,
// start-up threads ending), 40 s is the idle application as it stays.
void BM_idle_application_cpu_beside_parecord(benchmark::State& state) {
  if (!std::getenv("BRINDLOW_TEST_PULSE") || !std::getenv("BRINDLOW_TEST_DISPLAY")) {
    state.SkipWithError("needs the display and sound server of scripts/test-env");
    return;
  }
  const auto home = bench::make_scratch_dir("idle-app");
  bench::LaunchedProgram app(BRINDLOW_EXECUTABLE, home);
  if (!app.wait_for_output("Microphone stream initialized", std::chrono::seconds(60))) {
    state.SkipWithError("the application did not open its microphone stream");
    return;
  }
  const pid_t parecord = bench::spawn_parecord();
  if (parecord < 0) {
    state.SkipWithError("parecord cannot start");
    return;
  }
  // Both streams take their latency at the null sink's next wake-up, well
  // before this.
  std::this_thread::sleep_for(std::chrono::seconds(state.range(0)));
  const std::string parecord_pid = std::to_string(parecord);
  const double ticks_per_s = static_cast<double>(sysconf(_SC_CLK_TCK));
  constexpr double SECONDS = 10.0;
  for (auto _ : state) {
    const auto app_before = bench::tree_ticks(app.pid());
    const long long parecord_before = bench::cpu_ticks(parecord_pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(SECONDS));
    const long long app_used = bench::ticks_between(app_before, bench::tree_ticks(app.pid()));
    const long long parecord_used = bench::cpu_ticks(parecord_pid) - parecord_before;
    state.SetIterationTime(SECONDS);
    state.counters["app_tree_ticks"] = static_cast<double>(app_used);
    state.counters["app_processes"] = static_cast<double>(bench::process_tree(app.pid()).size());
    state.counters["after_open_s"] = static_cast<double>(state.range(0));
    state.counters["parecord_ticks"] = static_cast<double>(parecord_used);
    state.counters["app_core_pct"] = 100.0 * static_cast<double>(app_used) / (SECONDS * ticks_per_s);
    state.counters["parecord_core_pct"] = 100.0 * static_cast<double>(parecord_used) / (SECONDS * ticks_per_s);
    state.counters["app_minus_parecord_core_pct"] =
        100.0 * static_cast<double>(app_used - parecord_used) / (SECONDS * ticks_per_s);
  }
  kill(parecord, SIGTERM);
  waitpid(parecord, nullptr, 0);
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_idle_application_cpu_beside_parecord)
    ->Arg(8)
    ->Arg(40)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
