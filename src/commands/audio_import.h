#pragma once
// Importing a WAV file from anywhere on disk: the path check and the decoder
// into the system's sample format (32-bit floats, mono, 16,000 per second).
// Shared by the history's file transcription and the meeting import, so
// their messages are the same for both.
//
// Thread-safety: free functions without shared state. Decoding blocks on the
// disk for the whole file; run it on a worker, never the main thread.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace brindlow::commands {

// Largest file an import accepts, in bytes (512 MiB; exactly this is fine).
inline constexpr std::uintmax_t MAX_IMPORT_FILE_BYTES = 536'870'912;
// Largest decoded length, in samples at 16 kHz. The byte limit alone does
// not bound memory: a small file whose header claims a very low rate would
// convert into billions of samples.
inline constexpr std::uint64_t MAX_IMPORT_SAMPLES_16K = 536'870'912;
inline constexpr std::uint32_t IMPORT_OUTPUT_RATE_HZ = 16000;
// The sample rates a recording can have; a header outside them is refused
// before anything is decoded (a file claiming 1 Hz would expand 16,000-fold).
inline constexpr std::uint32_t MIN_IMPORT_RATE_HZ = 1000;
inline constexpr std::uint32_t MAX_IMPORT_RATE_HZ = 768000;

// Trims the path, requires it absolute, resolves it (symbolic links, "."
// and "..") and requires a regular file of at most MAX_IMPORT_FILE_BYTES
// whose extension is "wav" or "wave" in any ASCII case. Returns the resolved
// path. Errors: "Audio file path is empty", "Audio file path must be
// absolute", unreadable_audio_file_message(path) for a path that is missing
// or that this program may not read (the same answer for both), "Failed to
// resolve audio file path '{path}': {why}", "Failed to
// read audio file metadata '{path}': {why}", "Audio import '{path}' must
// point to a file", "Audio import '{path}' exceeds the 536870912 byte
// limit", "Audio import '{path}' must be a WAV file".
Result<std::filesystem::path> validate_importable_audio_path(std::string_view path);
// "Failed to resolve audio file path '{path}': no file is there, or none
// this program may read".
std::string unreadable_audio_file_message(std::string_view path);

// Decodes a RIFF/WAVE file of 8-, 16-, 24- or 32-bit integer or 32-bit float
// samples (format tags 1, 3 and 0xFFFE), any channel count and rate, into
// mono 16 kHz floats: channels are averaged, other rates converted in
// zero-padded blocks of 1,024 samples and the converter flushed at the end.
// The file is opened without blocking and checked again on the descriptor
// (a regular file within the byte limit), so a FIFO or a file swapped in
// after the path check is refused instead of read. Errors: the two
// descriptor checks with the messages of validate_importable_audio_path;
// "Invalid WAV file: channel count is 0", "Invalid WAV file: sample rate is
// 0", "Invalid WAV file: sample rate of {rate} Hz is outside 1000 to 768000
// Hz", "Invalid WAV file: more than 256 chunks before the data", "Invalid
// WAV file: bits per sample is 0", "Unsupported bit depth:
// {bits}", "Audio import '{path}' exceeds the 536870912 sample limit at
// 16 kHz", the reader's messages ("Invalid WAV file: ..."), the file
// system's text, "Failed to create resampler".
Result<std::vector<float>> load_external_audio_file(const std::filesystem::path& path);

// The name an imported file goes by in the history: the last component of
// the resolved path when it is valid UTF-8, else "file".
std::string imported_file_name(const std::filesystem::path& resolved);

}  // namespace brindlow::commands
