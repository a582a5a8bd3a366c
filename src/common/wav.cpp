/*
 * Converts mono float samples to a 16-bit PCM WAV file and parses such files back into memory. On
 * the way out, write_pcm16_file owns the descriptor and the cleanup, while write_body sends a
 * provisional header, the samples and then the final header through try_write_all. On the way in,
 * the whole file is loaded and its chunks are walked until the samples turn up. Numbers are
 * assembled byte by byte, low byte first, so the host's byte order does not matter.
 */
#include "common/wav.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

#include "common/debug_text.h"
#include "common/log.h"
#include "common/os_error.h"
#include "common/unique_fd.h"
#include "common/write_all.h"

namespace brindlow::wav {

namespace {

// The writer's lines keep the target that log filters already select for
// the audio utilities.
const logging::Logger LOG("brindlow_app_lib::audio_toolkit::audio::utils");

constexpr std::size_t HEADER_BYTES = 44;
// Has to stay even: write_body stores two bytes per sample and tests for a full buffer only after
// both, so an odd size would be overrun.
constexpr std::size_t BUFFER_BYTES = 8 * 1024;

void put_u16(unsigned char* out, std::uint16_t v) {
  out[0] = static_cast<unsigned char>(v & 0xff);
  out[1] = static_cast<unsigned char>(v >> 8);
}
void put_u32(unsigned char* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xff);
}
std::uint16_t get_u16(const unsigned char* in) { return static_cast<std::uint16_t>(in[0] | (in[1] << 8)); }
std::uint32_t get_u32(const unsigned char* in) {
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more shifted by
  // 24 would reach the sign bit.
  return static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
         (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
}

std::array<unsigned char, HEADER_BYTES> make_header(std::uint32_t sample_rate_hz, std::uint32_t data_bytes) {
  std::array<unsigned char, HEADER_BYTES> h{};
  std::memcpy(h.data(), "RIFF", 4);
  // The RIFF size leaves out its own first eight bytes, hence 44 - 8 = 36 plus the data: three
  // samples give 6 data bytes and a size of 42. The caller must keep the sum within 32 bits.
  put_u32(h.data() + 4, 36 + data_bytes);
  std::memcpy(h.data() + 8, "WAVE", 4);
  std::memcpy(h.data() + 12, "fmt ", 4);
  put_u32(h.data() + 16, 16);
  put_u16(h.data() + 20, 1);  // PCM
  put_u16(h.data() + 22, 1);  // mono
  put_u32(h.data() + 24, sample_rate_hz);
  // Bytes per second: one channel of two bytes each, so 16000 Hz gives 32000.
  put_u32(h.data() + 28, sample_rate_hz * 2);
  put_u16(h.data() + 32, 2);
  put_u16(h.data() + 34, 16);
  std::memcpy(h.data() + 36, "data", 4);
  put_u32(h.data() + 40, data_bytes);
  return h;
}



Result<void> write_bytes(int fd, const unsigned char* data, std::size_t size) {
  return try_write_all(fd, std::string_view(reinterpret_cast<const char*>(data), size));
}

Result<void> write_body(int fd, std::span<const float> samples, std::uint32_t sample_rate_hz) {
  const std::uint64_t data_bytes = static_cast<std::uint64_t>(samples.size()) * 2;
  // The 36 header bytes counted in the RIFF size must fit beside the data, or the 32-bit sum in
  // make_header would wrap.
  if (data_bytes > 0xffffffffULL - 36) return err("recording too long for a WAV file");
  // The sizes are written as zero first and filled in when the samples are
  // out, as a streaming writer would; a crash leaves a recognisably unfinished file.
  auto header = make_header(sample_rate_hz, 0);
  // make_header put 36 here for empty data; zero makes both size fields read as unfilled.
  put_u32(header.data() + 4, 0);
  BRINDLOW_TRY(write_bytes(fd, header.data(), header.size()));
  std::array<unsigned char, BUFFER_BYTES> buffer;
  std::size_t used = 0;
  for (float s : samples) {
    // The unsigned type keeps the bit pattern and makes the shift below plain: -2 becomes 0xfffe,
    // written as fe ff.
    const auto v = static_cast<std::uint16_t>(float_to_pcm16(s));
    buffer[used++] = static_cast<unsigned char>(v & 0xff);
    buffer[used++] = static_cast<unsigned char>(v >> 8);
    if (used == buffer.size()) {
      BRINDLOW_TRY(write_bytes(fd, buffer.data(), used));
      used = 0;
    }
  }
  // Sends the last partial buffer. When the samples ended exactly on a full one, used is 0 and
  // nothing is written.
  BRINDLOW_TRY(write_bytes(fd, buffer.data(), used));
  const auto final_header = make_header(sample_rate_hz, static_cast<std::uint32_t>(data_bytes));
  // The final header has the same 44 bytes as the provisional one, so it replaces that and leaves
  // the samples alone. The target must be seekable; a pipe fails here.
  if (::lseek(fd, 0, SEEK_SET) < 0) return err(os_error_text(errno));
  return write_bytes(fd, final_header.data(), final_header.size());
}

}  // namespace

// The clamp comes before the cast because converting an out-of-range float to an integer is
// undefined. NaN would pass both comparisons unchanged, so it is caught first and becomes silence.
// An input of 0.5 scales to 16383.5 and yields 16383; -1.0 yields -32767, and only inputs below -1
// reach -32768.
std::int16_t float_to_pcm16(float sample) {
  float scaled = sample * 32767.0f;
  if (std::isnan(scaled)) return 0;
  if (scaled > 32767.0f) scaled = 32767.0f;
  if (scaled < -32768.0f) scaled = -32768.0f;
  return static_cast<std::int16_t>(scaled);
}

Result<void> write_pcm16_file(const std::filesystem::path& path, std::span<const float> samples,
                              std::uint32_t sample_rate_hz, CreateMode mode) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == CreateMode::Exclusive ? O_EXCL : O_TRUNC);
  UniqueFd fd(::open(path.c_str(), flags, 0644));
  // Leaves before the cleanup below, so a file that Exclusive refused to replace is not deleted.
  if (fd.get() < 0) return err(os_error_text(errno));
  auto written = write_body(fd.get(), samples, sample_rate_hz);
  // Closed explicitly because a file system may report a failed write only at close; that counts
  // as a failed save too.
  if (written.is_ok()) {
    if (const int e = fd.close(); e != 0) written = err(os_error_text(e));
  }
  if (written.is_ok()) LOG.debug("Saved WAV file: {}", debug_quoted(path.string()));
  if (written.is_err()) {
    // Only a file of ours: a device or a link given as the path stays.
    std::error_code ignored;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored)))
      std::filesystem::remove(path, ignored);
  }
  return written;
}

Result<PcmData> read_pcm16_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return err("cannot open " + path.string());
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
    return err("not a RIFF WAVE file");
  PcmData out;
  bool have_format = false;
  std::size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const std::uint32_t size = get_u32(b + pos + 4);
    const std::size_t body = pos + 8;
    // Body is at most bytes.size() here, so the subtraction cannot wrap, and every later read
    // inside the chunk stays in bounds.
    if (size > bytes.size() - body) return err("chunk runs past the end of the file");
    if (std::memcmp(b + pos, "fmt ", 4) == 0) {
      if (size < 16) return err("format chunk too short");
      if (get_u16(b + body) != 1) return err("not PCM");
      out.format.channels = get_u16(b + body + 2);
      out.format.sample_rate_hz = get_u32(b + body + 4);
      out.format.bits_per_sample = get_u16(b + body + 14);
      if (out.format.bits_per_sample != 16) return err("not 16-bit samples");
      have_format = true;
    } else if (std::memcmp(b + pos, "data", 4) == 0) {
      if (!have_format) return err("data chunk before format chunk");
      // An odd trailing byte is dropped: a size of 5 gives two samples.
      out.samples.resize(size / 2);
      for (std::size_t i = 0; i < out.samples.size(); ++i)
        out.samples[i] = static_cast<std::int16_t>(get_u16(b + body + 2 * i));
      return out;
    }
    // Chunks are padded to even length without counting the pad: a size of 5 advances by 6.
    pos = body + size + (size & 1);
  }
  return err("no data chunk");
}

}  // namespace brindlow::wav
