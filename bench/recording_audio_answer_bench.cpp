// bench-libs: brindlow_commands brindlow_speech brindlow_stores
// Playing a recording back: the answer of read_recording_audio for a 300 s
// recording (16 kHz mono 16-bit, 9.6 MB) read from the recordings folder and
// written as a JSON array of byte values, beside the same read followed by
// an nlohmann array of the bytes dumped to text. The answer should take at
// most a quarter of the reference.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/history/entries.h"
#include "common/wav.h"
#include "stores/history.h"
#include "support/scratch.h"

namespace {

using namespace brindlow;
namespace fs = std::filesystem;

constexpr const char* RECORDING = "brindlow-1750000000.wav";

struct RecordingFixture {
  fs::path dir;
  std::shared_ptr<stores::HistoryManager> history;

  RecordingFixture() {
    dir = brindlow::bench::make_scratch_dir("bench");
    stores::HistoryManagerOptions options;
    options.data_dir = dir;
    options.read_settings = [] {
      return stores::HistorySettings{true, stores::RecordingRetentionPeriod::Weeks2};
    };
    auto made = stores::HistoryManager::create(options);
    if (made.is_err()) std::abort();
    history = *made;
    // Speech-like spread of byte values: every value occurs.
    std::vector<float> samples(300 * 16000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      samples[i] = static_cast<float>(static_cast<int>((i * 7919) % 65536) - 32768) / 32768.0f;
    }
    if (wav::write_pcm16_file(history->recordings_dir() / RECORDING, samples, 16000, wav::CreateMode::Truncate)
            .is_err()) {
      std::abort();
    }
  }
  ~RecordingFixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

RecordingFixture& fixture() {
  static RecordingFixture f;
  return f;
}

void BM_read_recording_audio_answer(benchmark::State& state) {
  auto& f = fixture();
  std::size_t answer_bytes = 0;
  for (auto _ : state) {
    auto bytes = commands::history::read_recording_audio(*f.history, RECORDING);
    if (bytes.is_err()) {
      state.SkipWithError(bytes.error().c_str());
      break;
    }
    const std::string answer = commands::history::recording_bytes_json(*bytes);
    answer_bytes = answer.size();
    benchmark::DoNotOptimize(answer.data());
  }
  state.counters["answer_bytes"] = static_cast<double>(answer_bytes);
}

void BM_nlohmann_byte_array(benchmark::State& state) {
  auto& f = fixture();
  std::size_t answer_bytes = 0;
  for (auto _ : state) {
    auto bytes = commands::history::read_recording_audio(*f.history, RECORDING);
    if (bytes.is_err()) {
      state.SkipWithError(bytes.error().c_str());
      break;
    }
    const nlohmann::json array(*bytes);
    const std::string answer = array.dump();
    answer_bytes = answer.size();
    benchmark::DoNotOptimize(answer.data());
  }
  state.counters["answer_bytes"] = static_cast<double>(answer_bytes);
}

BENCHMARK(BM_nlohmann_byte_array)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_read_recording_audio_answer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
