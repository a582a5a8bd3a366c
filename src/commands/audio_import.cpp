#include "commands/audio_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <system_error>

#include <fmt/format.h>

#include "audio/recorder.h"
#include "audio/resampler.h"
#include "common/log.h"
#include "common/os_error.h"
#include "common/read_all.h"
#include "common/unicode.h"
#include "common/unique_fd.h"

namespace brindlow::commands {
namespace {

const logging::Logger LOG("brindlow_app_lib::commands::history::audio_import");

namespace fs = std::filesystem;
using brindlow::audio::FrameResampler;

constexpr std::uint16_t FORMAT_PCM = 1;
constexpr std::uint16_t FORMAT_IEEE_FLOAT = 3;
constexpr std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
// Samples are read in blocks of this many bytes: a multiple of every sample
// width (1 to 4 bytes), so no sample straddles two blocks.
constexpr std::size_t READ_BLOCK_BYTES = 12 * 65536;


std::string not_a_file_message(const fs::path& path) {
  return fmt::format("Audio import '{}' must point to a file", path.string());
}
std::string too_large_message(const fs::path& path) {
  return fmt::format("Audio import '{}' exceeds the {} byte limit", path.string(), MAX_IMPORT_FILE_BYTES);
}

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  int get() const { return fd_.get(); }

  // Reads up to `size` bytes, fewer only at the end of the file.
  Result<std::size_t> read_up_to(void* out, std::size_t size) {
    std::size_t got = 0;
    if (const int e = brindlow::read_up_to(fd_.get(), out, size, got); e != 0) return err(os_error_text(e));
    offset_ += got;
    return got;
  }
  // Reads exactly `size` bytes; the end of the file before that is `eof_message`.
  Result<void> read_exact(void* out, std::size_t size, const char* eof_message) {
    auto got = read_up_to(out, size);
    if (got.is_err()) return std::move(got).take_error();
    if (*got != size) return err(eof_message);
    return ok();
  }
  Result<void> skip(std::uint64_t size) {
    if (::lseek(fd_.get(), static_cast<off_t>(size), SEEK_CUR) < 0) return err(os_error_text(errno));
    offset_ += size;
    return ok();
  }
  // Moves back over `size` bytes already read.
  Result<void> rewind(std::uint64_t size) {
    if (::lseek(fd_.get(), -static_cast<off_t>(size), SEEK_CUR) < 0) return err(os_error_text(errno));
    offset_ -= size;
    return ok();
  }
  std::uint64_t offset() const { return offset_; }

 private:
  UniqueFd fd_;
  std::uint64_t offset_ = 0;
};

enum class SampleKind { Integer, Float };

struct WavHeader {
  std::uint16_t format_tag = 0;  // the extensible sub-format's tag when extensible
  std::uint16_t channels = 0;
  std::uint32_t sample_rate_hz = 0;
  std::uint16_t bits_per_sample = 0;
  std::uint64_t data_bytes = 0;
};

// Real files carry a handful of chunks before "data" (format, fact, list,
// broadcast extension, padding); a file of thousands is built to stall the
// import.
constexpr std::size_t MAX_HEADER_CHUNKS = 256;
constexpr std::size_t HEADER_BUFFER_BYTES = 65536;

// The header's bytes through one buffer, so small chunks cost no system
// call each; skips past the buffer seek instead.
class HeaderReader {
 public:
  explicit HeaderReader(Descriptor& file) : file_(file), buffer_(HEADER_BUFFER_BYTES) {}

  // Up to `size` bytes, fewer only at the end of the file.
  Result<std::size_t> read_up_to(unsigned char* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
      if (pos_ == len_) {
        auto filled = file_.read_up_to(buffer_.data(), buffer_.size());
        if (filled.is_err()) return std::move(filled).take_error();
        pos_ = 0;
        len_ = *filled;
        if (len_ == 0) break;
      }
      const std::size_t take = std::min(size - got, len_ - pos_);
      std::memcpy(out + got, buffer_.data() + pos_, take);
      pos_ += take;
      got += take;
    }
    return got;
  }
  Result<void> read_exact(unsigned char* out, std::size_t size, const char* eof_message) {
    auto got = read_up_to(out, size);
    if (got.is_err()) return std::move(got).take_error();
    if (*got != size) return err(eof_message);
    return ok();
  }
  Result<void> skip(std::uint64_t size) {
    const std::size_t buffered = len_ - pos_;
    if (size <= buffered) {
      pos_ += static_cast<std::size_t>(size);
      return ok();
    }
    pos_ = len_ = 0;
    return file_.skip(size - buffered);
  }
  // Where the next header byte lies in the file.
  std::uint64_t offset() const { return file_.offset() - (len_ - pos_); }
  // Puts the descriptor back at offset(), for the samples to be read from it.
  Result<void> release() {
    const std::size_t ahead = len_ - pos_;
    pos_ = len_ = 0;
    if (ahead == 0) return ok();
    return file_.rewind(ahead);
  }

 private:
  Descriptor& file_;
  std::vector<unsigned char> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

// Reads the RIFF header and the chunks up to the start of "data", leaving the
// descriptor at the first sample byte.
Result<WavHeader> read_header(Descriptor& descriptor, std::uint64_t file_bytes) {
  constexpr const char* SHORT_HEADER = "Invalid WAV file: unexpected end of file in the header";
  HeaderReader file(descriptor);
  unsigned char riff[12];
  BRINDLOW_TRY(file.read_exact(riff, sizeof riff, "Invalid WAV file: no RIFF tag found"));
  if (std::memcmp(riff, "RIFF", 4) != 0) return err("Invalid WAV file: no RIFF tag found");
  if (std::memcmp(riff + 8, "WAVE", 4) != 0) return err("Invalid WAV file: no WAVE tag found");

  WavHeader header;
  bool have_format = false;
  for (std::size_t chunks = 0;; ++chunks) {
    unsigned char chunk[8];
    auto got = file.read_up_to(chunk, sizeof chunk);
    if (got.is_err()) return std::move(got).take_error();
    if (*got == 0) return err("Invalid WAV file: no data chunk found");
    if (*got != sizeof chunk) return err(SHORT_HEADER);
    const std::uint32_t size = le32(chunk + 4);
    if (chunks == MAX_HEADER_CHUNKS && std::memcmp(chunk, "data", 4) != 0) {
      return err(fmt::format("Invalid WAV file: more than {} chunks before the data", MAX_HEADER_CHUNKS));
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return err("Invalid WAV file: fmt chunk is too short");
      std::array<unsigned char, 40> fmt_bytes{};
      const std::size_t keep = std::min<std::size_t>(size, fmt_bytes.size());
      BRINDLOW_TRY(file.read_exact(fmt_bytes.data(), keep, SHORT_HEADER));
      BRINDLOW_TRY(file.skip(size - keep + (size & 1u)));
      header.format_tag = le16(&fmt_bytes[0]);
      header.channels = le16(&fmt_bytes[2]);
      header.sample_rate_hz = le32(&fmt_bytes[4]);
      header.bits_per_sample = le16(&fmt_bytes[14]);
      if (header.format_tag == FORMAT_EXTENSIBLE) {
        if (keep < 40) return err("Invalid WAV file: extensible fmt chunk is too short");
        // The sub-format GUID begins with the plain format tag.
        header.format_tag = le16(&fmt_bytes[24]);
      }
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!have_format) return err("Invalid WAV file: data chunk before fmt chunk");
      if (size > file_bytes - std::min(file_bytes, file.offset())) {
        return err("Invalid WAV file: data chunk is longer than the file");
      }
      header.data_bytes = size;
      BRINDLOW_TRY(file.release());
      return header;
    } else {
      BRINDLOW_TRY(file.skip(static_cast<std::uint64_t>(size) + (size & 1u)));
    }
  }
}

// Averages interleaved channels into mono, one block at a time. A frame cut
// by the end of a block is carried into the next one, so any channel count
// works with any block size.
class DownMix {
 public:
  explicit DownMix(std::uint16_t channels) : channels_(channels) {}

  // The mono samples of `interleaved` (plus a frame carried from before),
  // written to `out`, which holds at least interleaved.size() / channels + 1;
  // returns how many were written.
  std::size_t mix(std::span<const float> interleaved, float* out) {
    const std::size_t ch = channels_;
    const auto divisor = static_cast<float>(channels_);
    std::size_t i = 0;
    std::size_t n = 0;
    while (filled_ > 0 && i < interleaved.size()) {
      sum_ += interleaved[i++];
      if (++filled_ == ch) {
        out[n++] = sum_ / divisor;
        sum_ = -0.0f;
        filled_ = 0;
      }
    }
    if (ch == 2) {
      // The common stereo case, kept free of the inner loop.
      for (; i + 2 <= interleaved.size(); i += 2) out[n++] = (-0.0f + interleaved[i] + interleaved[i + 1]) / divisor;
    } else {
      for (; i + ch <= interleaved.size(); i += ch) {
        float sum = -0.0f;
        for (std::size_t c = 0; c < ch; ++c) sum += interleaved[i + c];
        out[n++] = sum / divisor;
      }
    }
    for (; i < interleaved.size(); ++i, ++filled_) sum_ += interleaved[i];
    return n;
  }
  // A frame cut short by the end of the data still counts all channels.
  std::size_t finish(float* out) {
    if (filled_ == 0) return 0;
    out[0] = sum_ / static_cast<float>(channels_);
    sum_ = -0.0f;
    filled_ = 0;
    return 1;
  }

 private:
  std::uint16_t channels_;
  float sum_ = -0.0f;
  std::size_t filled_ = 0;
};

template <class Convert>
void convert_values(const unsigned char* bytes, std::size_t count, std::size_t width, float* out, Convert convert) {
  for (std::size_t i = 0; i < count; ++i) out[i] = convert(bytes + i * width);
}

// Returns how many NaN or infinite float samples were set to 0: one of them
// would make every feature of the file NaN and the recogniser's text garbage.
std::size_t convert_block(const unsigned char* p, std::size_t take, std::size_t width, SampleKind kind, float* out) {
  if (kind == SampleKind::Float) {
    convert_values(p, take, 4, out, [](const unsigned char* s) {
      float v;
      const std::uint32_t bits = le32(s);
      std::memcpy(&v, &bits, sizeof v);
      return v;
    });
    return brindlow::audio::replace_non_finite(std::span<float>(out, take));
  }
  if (width == 1) {
    convert_values(p, take, 1, out, [](const unsigned char* s) { return (static_cast<float>(*s) - 128.0f) / 128.0f; });
  } else if (width == 2) {
    convert_values(p, take, 2, out, [](const unsigned char* s) {
      return static_cast<float>(static_cast<std::int16_t>(le16(s))) / 32768.0f;
    });
  } else if (width == 3) {
    convert_values(p, take, 3, out, [](const unsigned char* s) {
      std::int32_t v = static_cast<std::int32_t>(s[0] | (s[1] << 8) | (s[2] << 16));
      if (v & 0x800000) v -= 0x1000000;
      return static_cast<float>(v) / 8388608.0f;
    });
  } else {
    convert_values(p, take, 4, out, [](const unsigned char* s) {
      return static_cast<float>(static_cast<std::int32_t>(le32(s))) / 2147483648.0f;
    });
  }
  return 0;
}

// Hands the mono samples to `sink` a block at a time, so a file that needs
// converting never exists whole at its own rate in memory (ten minutes of
// 44.1 kHz is 106 MB of floats before the converter shrinks it).
template <class Sink>
Result<void> decode_samples(Descriptor& file, const WavHeader& header, SampleKind kind, Sink&& sink) {
  std::uint64_t non_finite = 0;
  const std::size_t width = header.bits_per_sample / 8u;
  const std::uint64_t count = header.data_bytes / width;
  const std::size_t block_values = READ_BLOCK_BYTES / width;
  DownMix mix(header.channels);
  std::vector<unsigned char> block(READ_BLOCK_BYTES);
  std::vector<float> values(block_values);
  std::vector<float> mono(header.channels == 1 ? 0 : block_values / header.channels + 1);
  std::uint64_t left = count;
  while (left > 0) {
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left, block_values));
    BRINDLOW_TRY(file.read_exact(block.data(), take * width, "Invalid WAV file: unexpected end of file in the samples"));
    non_finite += convert_block(block.data(), take, width, kind, values.data());
    if (header.channels == 1) {
      sink(std::span<const float>(values.data(), take));
    } else {
      const std::size_t n = mix.mix(std::span<const float>(values.data(), take), mono.data());
      if (n > 0) sink(std::span<const float>(mono.data(), n));
    }
    left -= take;
  }
  if (header.channels != 1) {
    float last = 0.0f;
    if (mix.finish(&last) > 0) sink(std::span<const float>(&last, 1));
  }
  if (non_finite > 0) LOG.warn("Replaced {} non-finite samples of the imported file by 0", non_finite);
  return ok();
}

}  // namespace

std::string unreadable_audio_file_message(std::string_view path) {
  return fmt::format("Failed to resolve audio file path '{}': no file is there, or none this program may read", path);
}

Result<fs::path> validate_importable_audio_path(std::string_view path) {
  const std::string trimmed(unicode::trim_white_space(path));
  if (trimmed.empty()) return err("Audio file path is empty");
  if (trimmed.front() != '/') return err("Audio file path must be absolute");
  // The page may name any path: a file that is missing and one the program
  // may not read (or that lies in a folder it may not search) get the same
  // answer, so the answers do not map what exists on the machine. Checked
  // with the effective ids, without opening anything.
  if (::faccessat(AT_FDCWD, trimmed.c_str(), R_OK, AT_EACCESS) != 0) return err(unreadable_audio_file_message(trimmed));
  std::error_code ec;
  const fs::path resolved = fs::canonical(fs::path(trimmed), ec);
  if (ec) return err(fmt::format("Failed to resolve audio file path '{}': {}", trimmed, os_error_text(ec)));
  const fs::file_status status = fs::status(resolved, ec);
  if (ec) return err(fmt::format("Failed to read audio file metadata '{}': {}", resolved.string(), os_error_text(ec)));
  if (!fs::is_regular_file(status)) return err(not_a_file_message(resolved));
  const std::uintmax_t size = fs::file_size(resolved, ec);
  if (ec) return err(fmt::format("Failed to read audio file metadata '{}': {}", resolved.string(), os_error_text(ec)));
  if (size > MAX_IMPORT_FILE_BYTES) return err(too_large_message(resolved));
  const std::string name = resolved.filename().string();
  const auto dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  const std::string lowered = unicode::ascii_lower(extension);
  if (dot == std::string::npos || !unicode::is_valid_utf8(extension) || (lowered != "wav" && lowered != "wave")) {
    return err(fmt::format("Audio import '{}' must be a WAV file", resolved.string()));
  }
  return resolved;
}

Result<std::vector<float>> load_external_audio_file(const fs::path& path) {
  // Non-blocking, so a FIFO put in the file's place cannot hang the import
  // waiting for a writer; the checks below refuse it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == EACCES || errno == EPERM || errno == ENOTDIR) {
      return err(unreadable_audio_file_message(path.string()));
    }
    return err(os_error_text(errno));
  }
  Descriptor file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    return err(fmt::format("Failed to read audio file metadata '{}': {}", path.string(), os_error_text(errno)));
  }
  if (!S_ISREG(info.st_mode)) return err(not_a_file_message(path));
  const auto file_bytes = static_cast<std::uint64_t>(info.st_size);
  if (file_bytes > MAX_IMPORT_FILE_BYTES) return err(too_large_message(path));

  auto header = read_header(file, file_bytes);
  if (header.is_err()) return std::move(header).take_error();
  if (header->channels == 0) return err("Invalid WAV file: channel count is 0");
  if (header->sample_rate_hz == 0) return err("Invalid WAV file: sample rate is 0");
  if (header->sample_rate_hz < MIN_IMPORT_RATE_HZ || header->sample_rate_hz > MAX_IMPORT_RATE_HZ) {
    return err(fmt::format("Invalid WAV file: sample rate of {} Hz is outside {} to {} Hz", header->sample_rate_hz,
                           MIN_IMPORT_RATE_HZ, MAX_IMPORT_RATE_HZ));
  }
  SampleKind kind;
  if (header->format_tag == FORMAT_IEEE_FLOAT) {
    if (header->bits_per_sample != 32) {
      return err(fmt::format("Invalid WAV file: unsupported float sample width of {} bits", header->bits_per_sample));
    }
    kind = SampleKind::Float;
  } else if (header->format_tag == FORMAT_PCM) {
    if (header->bits_per_sample == 0) return err("Invalid WAV file: bits per sample is 0");
    const std::uint16_t bits = header->bits_per_sample;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return err(fmt::format("Unsupported bit depth: {}", bits));
    kind = SampleKind::Integer;
  } else {
    return err(fmt::format("Invalid WAV file: unsupported format tag {:#06x}", header->format_tag));
  }

  const std::uint64_t sample_count = header->data_bytes / (header->bits_per_sample / 8u);
  const std::uint64_t mono_length = (sample_count + header->channels - 1) / header->channels;
  // What the converter can hand out: it works in zero-padded input blocks,
  // and its flush drains at most about one more block's worth; the last
  // frame may be cut short. 128-bit, since the product of two values bounded
  // only by 32 bits should never be trusted to fit.
  std::uint64_t expected_16k = mono_length;
  if (header->sample_rate_hz != IMPORT_OUTPUT_RATE_HZ) {
    const std::uint64_t block = FrameResampler::CHUNK_IN;
    const std::uint64_t padded = (mono_length + block - 1) / block * block + block;
    expected_16k = static_cast<std::uint64_t>(static_cast<unsigned __int128>(padded) * IMPORT_OUTPUT_RATE_HZ /
                                              header->sample_rate_hz) +
                   FrameResampler::FRAME_SAMPLES;
  }
  if (expected_16k > MAX_IMPORT_SAMPLES_16K) {
    return err(fmt::format("Audio import '{}' exceeds the {} sample limit at 16 kHz", path.string(),
                           MAX_IMPORT_SAMPLES_16K));
  }

  if (header->sample_rate_hz == IMPORT_OUTPUT_RATE_HZ) {
    std::vector<float> mono;
    mono.reserve(mono_length);
    BRINDLOW_TRY(decode_samples(file, *header, kind, [&mono](std::span<const float> block) {
      mono.insert(mono.end(), block.begin(), block.end());
    }));
    return mono;
  }

  // Made at the first sample: a file without samples converts to nothing
  // and never needs a converter.
  std::optional<FrameResampler> resampler;
  std::vector<float> converted;
  const auto append = [&converted](std::span<const float> frame) {
    converted.insert(converted.end(), frame.begin(), frame.end());
  };
  std::optional<std::string> failure;
  BRINDLOW_TRY(decode_samples(file, *header, kind, [&](std::span<const float> block) {
    if (failure) return;
    if (!resampler) {
      auto made = FrameResampler::create(header->sample_rate_hz);
      if (made.is_err()) {
        failure = made.error();
        return;
      }
      resampler.emplace(std::move(made).value());
      converted.reserve(expected_16k);
    }
    resampler->push(block, append);
  }));
  if (failure) return err(*failure);
  if (!resampler) return converted;
  // The flush hands out what the converter's delay still holds: without it
  // the last tens of milliseconds (all of a very short file) would be lost.
  resampler->finish(append, FrameResampler::LastFrame::Short);
  return converted;
}

std::string imported_file_name(const fs::path& resolved) {
  const fs::path last = resolved.filename();
  const std::string name = last.string();
  if (name.empty() || name == "." || name == ".." || !unicode::is_valid_utf8(name)) return "file";
  return name;
}

}  // namespace brindlow::commands
