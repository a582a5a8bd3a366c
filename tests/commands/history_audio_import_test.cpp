// The import path check and the WAV decoder against files made by sox and
// Python's wave module, headers built here byte by byte, sparse files, a
// FIFO, a folder and a link.
#include "commands/audio_import.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "audio/resampler.h"
#include "support/log_capture.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/tone.h"
#include "support/unprivileged_thread.h"

namespace brindlow::commands::history {
namespace {

namespace fs = std::filesystem;
using testing::run_process;
using testing::TempDir;

void put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

struct WavLayout {
  std::uint16_t tag = 1;
  std::uint16_t channels = 1;
  std::uint32_t rate = 16000;
  std::uint16_t bits = 16;
  bool extensible = false;
};

// A RIFF file with a "fmt " chunk as `layout` says, a "LIST" chunk to skip and
// the given sample bytes.
std::string wav_file(const WavLayout& layout, const std::string& data) {
  std::string fmt;
  put16(fmt, layout.extensible ? 0xFFFE : layout.tag);
  put16(fmt, layout.channels);
  put32(fmt, layout.rate);
  const std::uint16_t align = static_cast<std::uint16_t>(layout.channels * ((layout.bits + 7) / 8));
  put32(fmt, layout.rate * align);
  put16(fmt, align);
  put16(fmt, layout.bits);
  if (layout.extensible) {
    put16(fmt, 22);
    put16(fmt, layout.bits);
    put32(fmt, 0);
    put16(fmt, layout.tag);
    fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  std::string body = "WAVE";
  body += "fmt ";
  put32(body, static_cast<std::uint32_t>(fmt.size()));
  body += fmt;
  body += "LIST";
  put32(body, 3);
  body += std::string("abc\0", 4);  // odd size, padded
  body += "data";
  put32(body, static_cast<std::uint32_t>(data.size()));
  body += data;
  std::string out = "RIFF";
  put32(out, static_cast<std::uint32_t>(body.size()));
  return out + body;
}

std::string pcm16(const std::vector<std::int16_t>& values) {
  std::string out;
  for (auto v : values) put16(out, static_cast<std::uint16_t>(v));
  return out;
}
std::string f32(const std::vector<float>& values) {
  std::string out;
  for (float v : values) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    put32(out, bits);
  }
  return out;
}

class AudioImport : public ::testing::Test {
 protected:
  fs::path write(const std::string& name, const std::string& bytes) {
    const auto path = dir_.path() / name;
    testing::write_file(path, bytes);
    return path;
  }
  fs::path resolved(const std::string& name) const { return fs::canonical(dir_.path()) / name; }

  // sox with its exit checked; returns the output path.
  fs::path sox(const fs::path& in, const std::string& name, const std::vector<std::string>& format) {
    const auto out = dir_.path() / name;
    std::vector<std::string> argv{"/usr/bin/sox", "-V1", in.string()};
    argv.insert(argv.end(), format.begin(), format.end());
    argv.push_back(out.string());
    auto r = run_process(argv);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return out;
  }

  TempDir dir_;
};

TEST_F(AudioImport, PathCheckMessagesInOrder) {
  write("take1.wav", wav_file({}, ""));
  write("upper.WAV", wav_file({}, ""));
  write("mixed.Wave", wav_file({}, ""));
  write("take.wav.bak", "");
  write("song.mp3", "");
  write("noext", "");
  fs::create_directory(dir_.path() / "folder.wav");
  ASSERT_EQ(::mkfifo((dir_.path() / "pipe.wav").c_str(), 0600), 0);
  fs::create_symlink(dir_.path() / "take1.wav", dir_.path() / "link.wav");
  const std::string root = dir_.path().string();

  struct Case {
    std::string input;
    std::string expected;  // "=" + name: accepted, resolving to that file
  };
  const std::vector<Case> cases{
      {"", "Audio file path is empty"},
      {" \t\u3000", "Audio file path is empty"},
      {"take1.wav", "Audio file path must be absolute"},
      {"~/take1.wav", "Audio file path must be absolute"},
      {root + "/missing.wav", "Failed to resolve audio file path '" + root +
                                  "/missing.wav': no file is there, or none this program may read"},
      {root + "/folder.wav", "Audio import '" + resolved("folder.wav").string() + "' must point to a file"},
      {root + "/pipe.wav", "Audio import '" + resolved("pipe.wav").string() + "' must point to a file"},
      {root + "/take.wav.bak", "Audio import '" + resolved("take.wav.bak").string() + "' must be a WAV file"},
      {root + "/song.mp3", "Audio import '" + resolved("song.mp3").string() + "' must be a WAV file"},
      {root + "/noext", "Audio import '" + resolved("noext").string() + "' must be a WAV file"},
      {"  " + root + "/take1.wav \n", "=take1.wav"},
      {root + "/./folder.wav/../upper.WAV", "=upper.WAV"},
      {root + "/mixed.Wave", "=mixed.Wave"},
      {root + "/link.wav", "=take1.wav"},
  };
  for (const auto& c : cases) {
    auto result = validate_importable_audio_path(c.input);
    if (c.expected.front() == '=') {
      ASSERT_TRUE(result.is_ok()) << c.input << ": " << result.error();
      EXPECT_EQ(*result, resolved(c.expected.substr(1))) << c.input;
      EXPECT_EQ(imported_file_name(*result), c.expected.substr(1));
    } else {
      ASSERT_TRUE(result.is_err()) << c.input;
      EXPECT_EQ(result.error(), c.expected) << c.input;
    }
  }
}

// What the import answers for a path it may not read must not tell it from
// a path where nothing is: the page could otherwise map the machine's files.
TEST_F(AudioImport, AMissingFileAndOneThatMayNotBeReadGetTheSameAnswer) {
  const std::string audio = wav_file({}, pcm16(std::vector<std::int16_t>(1600, 100)));
  write("secret.wav", audio);
  write("secret.txt", "not audio");
  fs::create_directory(dir_.path() / "sealed");
  write("sealed/take.wav", audio);
  fs::create_directory(dir_.path() / "open");
  for (const char* name : {"secret.wav", "secret.txt", "sealed"}) ::chmod((dir_.path() / name).c_str(), 0);
  const std::string root = dir_.path().string();
  // Each path as the command takes it: checked, then opened and decoded.
  const auto answer = [](const std::string& path) -> std::string {
    auto checked = validate_importable_audio_path(path);
    if (checked.is_err()) return checked.error();
    auto decoded = load_external_audio_file(*checked);
    return decoded.is_err() ? decoded.error() : "decoded";
  };
  std::vector<std::pair<std::string, std::string>> answers;
  ASSERT_TRUE(testing::run_without_file_permission_overrides([&] {
    for (const char* name : {"missing.wav", "secret.wav", "secret.txt", "sealed/take.wav", "sealed/missing.wav",
                             "open/missing.wav", "secret.wav/inside.wav"}) {
      answers.emplace_back(root + "/" + name, answer(root + "/" + name));
    }
  })) << "the thread could not give up its permission overrides";
  for (const auto& [path, said] : answers) EXPECT_EQ(said, unreadable_audio_file_message(path)) << path;
  // A file the program may read is still decoded.
  EXPECT_EQ(answer(root + "/secret.wav"), "decoded");
}

TEST_F(AudioImport, SizeLimitIsInclusiveOnPathAndDescriptor) {
  const auto at_limit = write("at.wav", "");
  const auto over = write("over.wav", "");
  ASSERT_EQ(run_process({"/usr/bin/truncate", "-s", "536870912", at_limit.string()}).exit_code, 0);
  ASSERT_EQ(run_process({"/usr/bin/truncate", "-s", "536870913", over.string()}).exit_code, 0);
  EXPECT_TRUE(validate_importable_audio_path(at_limit.string()).is_ok());
  const std::string message = "Audio import '" + resolved("over.wav").string() + "' exceeds the 536870912 byte limit";
  auto refused = validate_importable_audio_path(over.string());
  ASSERT_TRUE(refused.is_err());
  EXPECT_EQ(refused.error(), message);
  // The decoder repeats the check on what it opened.
  auto loaded = load_external_audio_file(resolved("over.wav"));
  ASSERT_TRUE(loaded.is_err());
  EXPECT_EQ(loaded.error(), message);
  // At the limit the file passes both checks and the reader looks inside:
  // all zeros is no RIFF file.
  auto zeros = load_external_audio_file(resolved("at.wav"));
  ASSERT_TRUE(zeros.is_err());
  EXPECT_EQ(zeros.error(), "Invalid WAV file: no RIFF tag found");
}

TEST_F(AudioImport, FifoGivenToTheDecoderIsRefusedWithoutBlocking) {
  const auto pipe = dir_.path() / "pipe.wav";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // No writer ever opens the FIFO: a blocking open would never return.
  auto loaded = load_external_audio_file(pipe);
  ASSERT_TRUE(loaded.is_err());
  EXPECT_EQ(loaded.error(), "Audio import '" + pipe.string() + "' must point to a file");
}

TEST_F(AudioImport, SamplesConvertByFormat) {
  struct Case {
    std::string name;
    WavLayout layout;
    std::string data;
    std::vector<float> expected;
  };
  std::string u8 = "\x80";
  u8 += '\0';
  u8 += "\xFF";
  const std::vector<Case> cases{
      {"pcm16", {1, 1, 16000, 16}, pcm16({0, 16384, -32768, 32767}), {0.0f, 0.5f, -1.0f, 32767.0f / 32768.0f}},
      {"u8", {1, 1, 16000, 8}, u8, {0.0f, -1.0f, 0.9921875f}},
      {"pcm24", {1, 1, 16000, 24}, std::string("\x00\x00\x40\x00\x00\x80\xFF\xFF\xFF", 9),
       {0.5f, -1.0f, -1.0f / 8388608.0f}},
      {"pcm32", {1, 1, 16000, 32}, std::string("\x00\x00\x00\xC0\xFF\xFF\xFF\x7F", 8), {-0.5f, 1.0f}},
      {"float", {3, 1, 16000, 32}, f32({0.25f, -1.5f}), {0.25f, -1.5f}},
      {"stereo cancels", {3, 2, 16000, 32}, f32({0.5f, -0.5f, 0.25f, 0.75f}), {0.0f, 0.5f}},
      // A frame cut short still divides by every channel.
      {"short frame", {3, 2, 16000, 32}, f32({0.5f, 0.5f, 0.25f}), {0.5f, 0.125f}},
      {"three channels", {1, 3, 16000, 16}, pcm16({16384, 16384, -32768}), {0.0f}},
      {"extensible pcm16", {1, 2, 16000, 16, true}, pcm16({16384, 0}), {0.25f}},
      {"extensible float", {3, 1, 16000, 32, true}, f32({0.125f}), {0.125f}},
      // Not-a-number and infinities become silence instead of poisoning the
      // features; in stereo before the channels are mixed.
      {"non-finite float",
       {3, 1, 16000, 32},
       f32({NAN, 0.5f, INFINITY, -INFINITY}),
       {0.0f, 0.5f, 0.0f, 0.0f}},
      {"non-finite stereo", {3, 2, 16000, 32}, f32({NAN, 0.5f, 0.25f, 0.25f}), {0.25f, 0.25f}},
      {"empty at 44.1 kHz", {1, 1, 44100, 16}, "", {}},
  };
  for (const auto& c : cases) {
    const auto path = write(c.name + ".wav", wav_file(c.layout, c.data));
    auto decoded = load_external_audio_file(path);
    ASSERT_TRUE(decoded.is_ok()) << c.name << ": " << decoded.error();
    EXPECT_EQ(*decoded, c.expected) << c.name;
  }
  // The sum starts from negative zero, so cancelling channels give +0.0.
  auto cancel = load_external_audio_file(dir_.path() / "stereo cancels.wav");
  EXPECT_FALSE(std::signbit((*cancel)[0]));

  brindlow::testing::LogCapture logs;
  ASSERT_TRUE(load_external_audio_file(dir_.path() / "non-finite float.wav").is_ok());
  const auto messages = logs.messages();
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const std::string& m) { return m.find("non-finite") != std::string::npos; }),
            1);
  EXPECT_TRUE(logs.contains("Replaced 3 non-finite samples of the imported file by 0"));
}

// Files longer than one read block: frames cut by a block boundary, and a
// converter fed block by block, give what the whole signal in one piece gives.
TEST_F(AudioImport, LongFilesDecodeAcrossReadBlocksAsInOnePiece) {
  const auto value_at = [](std::size_t i) { return static_cast<std::int16_t>((i * 7919) % 65536 - 32768); };
  // Five channels: 393,216 values per block is no whole number of frames.
  const std::size_t frames = 100'003;
  std::vector<std::int16_t> five(frames * 5);
  for (std::size_t i = 0; i < five.size(); ++i) five[i] = value_at(i);
  auto decoded = load_external_audio_file(write("five.wav", wav_file({1, 5, 16000, 16}, pcm16(five))));
  ASSERT_TRUE(decoded.is_ok()) << decoded.error();
  ASSERT_EQ(decoded->size(), frames);
  std::size_t mismatches = 0;
  for (std::size_t f = 0; f < frames; ++f) {
    float sum = -0.0f;
    for (std::size_t c = 0; c < 5; ++c) sum += static_cast<float>(five[f * 5 + c]) / 32768.0f;
    if ((*decoded)[f] != sum / 5.0f) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0u);

  // Stereo at 44.1 kHz over two read blocks, against the converter given
  // the down-mixed signal at once.
  const std::size_t stereo_frames = 250'000;
  std::vector<std::int16_t> stereo(stereo_frames * 2);
  std::vector<float> mono(stereo_frames);
  for (std::size_t f = 0; f < stereo_frames; ++f) {
    stereo[2 * f] = static_cast<std::int16_t>(std::lround(std::sin(f * 0.05) * 12000.0));
    stereo[2 * f + 1] = value_at(f) / 4;
    mono[f] = (-0.0f + static_cast<float>(stereo[2 * f]) / 32768.0f + static_cast<float>(stereo[2 * f + 1]) / 32768.0f) /
              2.0f;
  }
  auto converted = load_external_audio_file(write("long44.wav", wav_file({1, 2, 44100, 16}, pcm16(stereo))));
  ASSERT_TRUE(converted.is_ok()) << converted.error();
  auto resampler = brindlow::audio::FrameResampler::create(44100);
  ASSERT_TRUE(resampler.is_ok());
  std::vector<float> reference;
  const auto append = [&reference](std::span<const float> frame) {
    reference.insert(reference.end(), frame.begin(), frame.end());
  };
  resampler->push(mono, append);
  resampler->finish(append, brindlow::audio::FrameResampler::LastFrame::Short);
  EXPECT_EQ(*converted, reference);
}

TEST_F(AudioImport, HeaderAndReaderErrors) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string expected;
  };
  std::string truncated = wav_file({}, pcm16({1, 2, 3, 4}));
  truncated.resize(truncated.size() - 3);
  std::string no_data = wav_file({}, "");
  no_data.resize(no_data.size() - 8);
  const std::vector<Case> cases{
      {"channels", wav_file({1, 0, 16000, 16}, ""), "Invalid WAV file: channel count is 0"},
      {"rate", wav_file({1, 1, 0, 16}, ""), "Invalid WAV file: sample rate is 0"},
      {"bits", wav_file({1, 1, 16000, 0}, ""), "Invalid WAV file: bits per sample is 0"},
      // The header order: channels are looked at before the rate.
      {"both", wav_file({1, 0, 0, 0}, ""), "Invalid WAV file: channel count is 0"},
      {"twelve", wav_file({1, 1, 16000, 12}, pcm16({1})), "Unsupported bit depth: 12"},
      {"float64", wav_file({3, 1, 16000, 64}, std::string(8, '\0')),
       "Invalid WAV file: unsupported float sample width of 64 bits"},
      {"adpcm", wav_file({2, 1, 16000, 4}, ""), "Invalid WAV file: unsupported format tag 0x0002"},
      {"text", "hello, not audio", "Invalid WAV file: no RIFF tag found"},
      {"avi", std::string("RIFF\x04\x00\x00\x00" "AVI ", 12), "Invalid WAV file: no WAVE tag found"},
      {"no data", no_data, "Invalid WAV file: no data chunk found"},
      {"truncated", truncated, "Invalid WAV file: data chunk is longer than the file"},
  };
  for (const auto& c : cases) {
    auto decoded = load_external_audio_file(write(c.name + ".wav", c.bytes));
    ASSERT_TRUE(decoded.is_err()) << c.name;
    EXPECT_EQ(decoded.error(), c.expected) << c.name;
  }
}

// A RIFF file whose "fmt " chunk is followed by `n_empty` empty chunks and
// then the data.
std::string wav_with_empty_chunks(std::size_t n_empty, const std::string& data) {
  std::string file = wav_file({}, data);
  const std::size_t data_at = file.find("data");
  std::string junk;
  for (std::size_t i = 0; i < n_empty; ++i) junk += std::string("JUNK\0\0\0\0", 8);
  file.insert(data_at, junk);
  return file;
}

TEST_F(AudioImport, HostileFilesAreRefusedBeforeTheyCostMemoryOrTime) {
  std::string lying_data = wav_file({}, pcm16({1, 2}));
  lying_data.replace(lying_data.size() - 8, 4, "\xFF\xFF\xFF\xFF");
  std::string lying_chunk = wav_file({}, pcm16({1, 2}));
  lying_chunk.replace(lying_chunk.find("LIST") + 4, 4, "\xF0\xFF\xFF\xFF");
  // 33,554,432 samples at 1 kHz are exactly the sample limit at 16 kHz, but
  // the converter's zero padding and flush add to it: refused. The data is
  // a hole in a sparse file, so the case costs no disk.
  std::string at_limit_header = wav_file({1, 1, 1000, 8}, "");
  const std::uint32_t limit_bytes = 33'554'432;
  at_limit_header.replace(at_limit_header.size() - 4, 4, std::string(reinterpret_cast<const char*>(&limit_bytes), 4));
  const auto padded = write("padded.wav", at_limit_header);
  ASSERT_EQ(run_process({"/usr/bin/truncate", "-s", std::to_string(at_limit_header.size() + limit_bytes),
                         padded.string()})
                .exit_code,
            0);
  const auto fifo = dir_.path() / "fifo.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, dir_.path() / "to-fifo.wav");
  fs::create_symlink("/dev/zero", dir_.path() / "to-zero.wav");
  fs::create_symlink(dir_.path() / "loop.wav", dir_.path() / "loop.wav");

  struct Case {
    std::string name;
    std::string bytes;  // empty: the file is already in place
    std::string expected;  // "" when it decodes
  };
  const std::vector<Case> cases{
      // 33,550 samples declaring 1 Hz would expand to 540 million.
      {"one-hertz.wav", wav_file({1, 1, 1, 16}, pcm16(std::vector<std::int16_t>(33'550, 100))),
       "Invalid WAV file: sample rate of 1 Hz is outside 1000 to 768000 Hz"},
      {"seven-hertz.wav", wav_file({1, 2, 7, 16}, pcm16({1, 2})),
       "Invalid WAV file: sample rate of 7 Hz is outside 1000 to 768000 Hz"},
      {"below.wav", wav_file({1, 1, 999, 16}, pcm16({1})),
       "Invalid WAV file: sample rate of 999 Hz is outside 1000 to 768000 Hz"},
      {"above.wav", wav_file({3, 1, 768001, 32}, f32({0.5f})),
       "Invalid WAV file: sample rate of 768001 Hz is outside 1000 to 768000 Hz"},
      {"lowest.wav", wav_file({1, 1, 1000, 16}, pcm16({100, 200, 300})), ""},
      {"highest.wav", wav_file({1, 1, 768000, 16}, pcm16(std::vector<std::int16_t>(4800, 50))), ""},
      {"padded.wav", "",
       "Audio import '" + padded.string() + "' exceeds the 536870912 sample limit at 16 kHz"},
      {"chunk-flood.wav", wav_with_empty_chunks(1'000'000, pcm16({1})),
       "Invalid WAV file: more than 256 chunks before the data"},
      // fmt, LIST and 254 more: the last one allowed.
      {"many-chunks.wav", wav_with_empty_chunks(254, pcm16({1, 2})), ""},
      {"lying-data.wav", lying_data, "Invalid WAV file: data chunk is longer than the file"},
      {"lying-chunk.wav", lying_chunk, "Invalid WAV file: no data chunk found"},
      {"fifo.wav", "", "Audio import '" + fifo.string() + "' must point to a file"},
      {"to-fifo.wav", "", "Audio import '" + (dir_.path() / "to-fifo.wav").string() + "' must point to a file"},
      {"to-zero.wav", "", "Audio import '" + (dir_.path() / "to-zero.wav").string() + "' must point to a file"},
      {"loop.wav", "", "Too many levels of symbolic links (os error 40)"},
  };
  for (const Case& c : cases) {
    const fs::path path = c.bytes.empty() ? dir_.path() / c.name : write(c.name, c.bytes);
    auto decoded = load_external_audio_file(path);
    if (c.expected.empty()) {
      ASSERT_TRUE(decoded.is_ok()) << c.name << ": " << decoded.error();
      EXPECT_FALSE(decoded->empty()) << c.name;
    } else {
      ASSERT_TRUE(decoded.is_err()) << c.name;
      EXPECT_EQ(decoded.error(), c.expected) << c.name;
    }
  }
  // At the lowest rate a few samples come out 16 times longer, padding and
  // flush included, never more than one converter block beyond that.
  auto lowest = load_external_audio_file(dir_.path() / "lowest.wav");
  ASSERT_TRUE(lowest.is_ok());
  EXPECT_GE(lowest->size(), 3u * 16u);
  EXPECT_LE(lowest->size(), 2u * 1024u * 16u + 480u);
}

TEST_F(AudioImport, FilesFromOutsideToolsDecodeToTheirSignal) {
  // A 440 Hz tone at 16 kHz, written as float, converted by sox into the
  // shapes users bring; each must decode back to the tone.
  const auto tone = testing::sine_wave(440.0, 16000.0, 8000, 0.5);
  const auto source = write("tone.wav", wav_file({3, 1, 16000, 32}, f32(tone)));
  struct Case {
    std::string name;
    std::vector<std::string> format;
    float tolerance;
  };
  const std::vector<Case> cases{
      {"u8.wav", {"-e", "unsigned-integer", "-b", "8"}, 1.0f / 64},
      {"s24-stereo-plain.wav", {"-e", "signed-integer", "-b", "24", "-c", "2", "-t", "wavpcm"}, 1e-5f},
      {"s24-stereo-extensible.wav", {"-e", "signed-integer", "-b", "24", "-c", "2"}, 1e-5f},
      {"float.wav", {"-e", "floating-point", "-b", "32"}, 1e-6f},
  };
  for (const auto& c : cases) {
    const auto made = sox(source, c.name, c.format);
    auto decoded = load_external_audio_file(made);
    ASSERT_TRUE(decoded.is_ok()) << c.name << ": " << decoded.error();
    ASSERT_EQ(decoded->size(), tone.size()) << c.name;
    float worst = 0;
    for (std::size_t i = 0; i < tone.size(); ++i) worst = std::max(worst, std::abs((*decoded)[i] - tone[i]));
    EXPECT_LT(worst, c.tolerance) << c.name;
  }

  // Python's wave module writes the plain 16-bit form: taken sample for
  // sample, each divided by 32,768.
  const auto py = dir_.path() / "py.wav";
  auto r = run_process({"/usr/bin/python3", "-c",
                        "import wave,struct,sys\n"
                        "w=wave.open(sys.argv[1],'wb');w.setnchannels(1);w.setsampwidth(2);w.setframerate(16000)\n"
                        "w.writeframes(struct.pack('<5h',0,1,-1,32767,-32768));w.close()",
                        py.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto decoded = load_external_audio_file(py);
  ASSERT_TRUE(decoded.is_ok()) << decoded.error();
  EXPECT_EQ(*decoded, (std::vector<float>{0.0f, 1.0f / 32768, -1.0f / 32768, 32767.0f / 32768, -1.0f}));
}

TEST_F(AudioImport, OtherRatesConvertWithoutLosingTheEnd) {
  // Tones at 44.1, 48 and 8 kHz: the result must be as long as the signal
  // (the flush hands out the converter's delay), never more than one padded
  // block longer, and line up with the tone made at 16 kHz directly.
  for (const double rate : {44100.0, 48000.0, 8000.0}) {
    const std::size_t n = static_cast<std::size_t>(rate * 0.5);
    const auto tone = testing::sine_wave(300.0, rate, n, 0.5);
    const auto path = write("tone" + std::to_string(static_cast<int>(rate)) + ".wav",
                            wav_file({3, 1, static_cast<std::uint32_t>(rate), 32}, f32(tone)));
    auto decoded = load_external_audio_file(path);
    ASSERT_TRUE(decoded.is_ok()) << decoded.error();
    const std::size_t expected = n * 16000 / static_cast<std::size_t>(rate);
    const std::size_t padded = (n + 1023) / 1024 * 1024 * 16000 / static_cast<std::size_t>(rate);
    EXPECT_GE(decoded->size() + 2, padded) << rate;
    EXPECT_LE(decoded->size(), padded + 2) << rate;
    const auto reference = testing::sine_wave(300.0, 16000.0, expected, 0.5);
    double error = 0;
    for (std::size_t i = 100; i + 100 < expected; ++i) error = std::max(error, double(std::abs((*decoded)[i] - reference[i])));
    EXPECT_LT(error, 0.01) << rate;
  }
  // A file shorter than one block still gives its whole length, where a
  // converter without the flush gives nothing at all.
  const auto short_tone = testing::sine_wave(300.0, 44100.0, 1000, 0.5);
  auto decoded = load_external_audio_file(write("short.wav", wav_file({3, 1, 44100, 32}, f32(short_tone))));
  ASSERT_TRUE(decoded.is_ok()) << decoded.error();
  EXPECT_GE(decoded->size(), 1000u * 16000 / 44100);
  EXPECT_LE(decoded->size(), 1024u * 16000 / 44100 + 2);
  EXPECT_GT(std::abs((*decoded)[100]), 0.01f);
}

}  // namespace
}  // namespace brindlow::commands::history
