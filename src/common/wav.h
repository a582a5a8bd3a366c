#pragma once
// Our own RIFF WAVE code for 16-bit PCM: the recordings folder holds files
// with the 44-byte canonical header (a 16-byte "fmt " chunk, then "data").
//
// Thread-safety: free functions without shared state.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "common/result.h"

namespace brindlow::wav {

struct PcmFormat {
  std::uint16_t channels = 1;
  std::uint32_t sample_rate_hz = 16000;
  std::uint16_t bits_per_sample = 16;
};

enum class CreateMode {
  // Fail with the file-system error when the path exists, so a recording
  // that a stored row references is never overwritten.
  Exclusive,
  Truncate,
};

// Float sample in nominal -1..1 to 16-bit: times 32767, clamped to
// -32768..32767, truncated toward zero.
std::int16_t float_to_pcm16(float sample);

// Writes `samples` (mono floats) as 16-bit PCM through an 8 KiB buffer, then
// fills in the RIFF and data sizes. On any failure the partly written file is
// removed and the file-system error returned.
Result<void> write_pcm16_file(const std::filesystem::path& path, std::span<const float> samples,
                              std::uint32_t sample_rate_hz, CreateMode mode);

struct PcmData {
  PcmFormat format;
  std::vector<std::int16_t> samples;  // interleaved when channels > 1
};

// Reads a PCM (format tag 1) 16-bit WAVE file; chunks other than "fmt " and
// "data" are skipped. Fails with a message naming what is wrong.
Result<PcmData> read_pcm16_file(const std::filesystem::path& path);

}  // namespace brindlow::wav
