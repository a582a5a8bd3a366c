// bench-libs: brindlow_commands brindlow_audio
// Importing a picked WAV file: ten minutes of 44.1 kHz 16-bit stereo read,
// down-mixed and converted to 16 kHz mono, beside the converter alone doing
// the same conversion of the same signal already in memory. The import may
// cost at most half again the conversion: the decoding and the disk should
// stay small beside the work the converter must do anyway.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "audio/resampler.h"
#include "commands/audio_import.h"
#include "support/scratch.h"

namespace {

using namespace brindlow;
namespace fs = std::filesystem;

constexpr std::uint32_t RATE_HZ = 44100;
constexpr std::uint16_t CHANNELS = 2;
constexpr std::size_t FRAMES = 10 * 60 * RATE_HZ;

// A tone pair with a slow sweep, so the converter sees a busy signal.
float signal_at(std::size_t frame, int channel) {
  const double t = static_cast<double>(frame) / RATE_HZ;
  const double tone = std::sin(2.0 * M_PI * (220.0 + 40.0 * channel) * t) * 0.4;
  return static_cast<float>(tone + 0.1 * std::sin(2.0 * M_PI * 3000.0 * t * (1.0 + t / 600.0)));
}

std::int16_t to_pcm16(float v) { return static_cast<std::int16_t>(std::lround(v * 32767.0f)); }

struct ImportFixture {
  fs::path dir;
  fs::path wav;
  std::vector<float> mono;  // what the decoder hands the converter

  ImportFixture() {
    dir = brindlow::bench::make_scratch_dir("bench");
    wav = dir / "ten-minutes.wav";
    std::vector<std::int16_t> data(FRAMES * CHANNELS);
    mono.resize(FRAMES);
    for (std::size_t f = 0; f < FRAMES; ++f) {
      const std::int16_t l = to_pcm16(signal_at(f, 0));
      const std::int16_t r = to_pcm16(signal_at(f, 1));
      data[2 * f] = l;
      data[2 * f + 1] = r;
      mono[f] = (static_cast<float>(l) / 32768.0f + static_cast<float>(r) / 32768.0f) / 2.0f;
    }
    const auto data_bytes = static_cast<std::uint32_t>(data.size() * sizeof(std::int16_t));
    std::string header = "RIFF";
    auto le = [&header](std::uint32_t v, int n) {
      for (int i = 0; i < n; ++i) header.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    le(36 + data_bytes, 4);
    header += "WAVEfmt ";
    le(16, 4);
    le(1, 2);
    le(CHANNELS, 2);
    le(RATE_HZ, 4);
    le(RATE_HZ * CHANNELS * 2, 4);
    le(CHANNELS * 2, 2);
    le(16, 2);
    header += "data";
    le(data_bytes, 4);
    std::ofstream out(wav, std::ios::binary);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    out.write(reinterpret_cast<const char*>(data.data()), data_bytes);
  }
  ~ImportFixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

ImportFixture& fixture() {
  static ImportFixture f;
  return f;
}

void BM_load_external_audio_file(benchmark::State& state) {
  auto& f = fixture();
  std::size_t produced = 0;
  for (auto _ : state) {
    auto samples = commands::load_external_audio_file(f.wav);
    if (samples.is_err()) {
      state.SkipWithError(samples.error().c_str());
      break;
    }
    produced = samples->size();
    benchmark::DoNotOptimize(samples->data());
  }
  state.counters["samples_16k"] = static_cast<double>(produced);
}

// The reference: the converter over the down-mixed signal, with the output
// reserved and gathered the way the import gathers it.
void BM_bare_converter(benchmark::State& state) {
  using audio::FrameResampler;
  auto& f = fixture();
  std::size_t produced = 0;
  for (auto _ : state) {
    auto resampler = FrameResampler::create(RATE_HZ);
    if (resampler.is_err()) {
      state.SkipWithError(resampler.error().c_str());
      break;
    }
    std::vector<float> converted;
    converted.reserve(f.mono.size() * 16000 / RATE_HZ + FrameResampler::CHUNK_IN);
    const auto append = [&converted](std::span<const float> frame) {
      converted.insert(converted.end(), frame.begin(), frame.end());
    };
    resampler->push(f.mono, append);
    resampler->finish(append, FrameResampler::LastFrame::Short);
    produced = converted.size();
    benchmark::DoNotOptimize(converted.data());
  }
  state.counters["samples_16k"] = static_cast<double>(produced);
}

BENCHMARK(BM_bare_converter)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_load_external_audio_file)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
