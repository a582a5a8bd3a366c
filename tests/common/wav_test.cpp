/*
 * Checks the 16-bit PCM writer and reader: sample conversion, header bytes, creation modes,
 * removal of a partly written file and rejection of bad input. The file tests each work in a
 * temporary directory of their own, so they share nothing. The written bytes are compared directly
 * and also read by Python's wave module, which keeps the writer from being judged by its own
 * reader alone.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <vector>

#include "common/wav.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow::wav {
namespace {

TEST(Wav, ConvertsFloatsByScalingClampingAndTruncating) {
  struct Case { float in; std::int16_t out; };
  // The scale is 32767 and the fraction is cut toward zero: 0.5 gives 16383.5, so 16383, and -0.5
  // gives -16383. Clamping uses the full 16-bit range, which is why -3.0 reaches -32768 while -1.0
  // stops at -32767.
  const Case cases[] = {{1.0f, 32767}, {-1.0f, -32767}, {0.5f, 16383}, {2.0f, 32767},
                        {-3.0f, -32768}, {0.0f, 0}, {-0.5f, -16383}, {0.00002f, 0}};
  for (const auto& c : cases) EXPECT_EQ(float_to_pcm16(c.in), c.out) << c.in;
}

TEST(Wav, WritesTheCanonicalHeaderAndSamplesThatPythonReads) {
  testing::TempDir dir;
  const auto path = dir / "r.wav";
  std::vector<float> samples(20000);
  // A ramp that repeats every 200 samples: -1.0 at 0, -0.5 at 50, 0 at 100 and 0.99 at 199, the
  // positions the script prints.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 200) / 100.0f - 1.0f;
  ASSERT_TRUE(write_pcm16_file(path, samples, 16000, CreateMode::Exclusive).is_ok());

  const std::string bytes = testing::read_file(path);
  ASSERT_EQ(bytes.size(), 44u + 2 * samples.size());
  // Numbers are little-endian. 0x9c64 is 40036, the 40044 bytes of the file less the first 8;
  // 0x3e80 is 16000 samples and 0x7d00 is 32000 bytes a second.
  const unsigned char expected_header[36] = {'R', 'I', 'F', 'F', 0x64, 0x9c, 0, 0, 'W', 'A', 'V', 'E',
                                             'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                                             0x80, 0x3e, 0, 0, 0x00, 0x7d, 0, 0, 2, 0, 16, 0};
  EXPECT_EQ(std::memcmp(bytes.data(), expected_header, 36), 0);
  EXPECT_EQ(bytes.substr(36, 4), "data");

  // The outside reader sees the format and the very samples we converted.
  const char* script =
      "import sys, wave, struct\n"
      "w = wave.open(sys.argv[1])\n"
      "print(w.getnchannels(), w.getframerate(), w.getsampwidth(), w.getcomptype(), w.getnframes())\n"
      "d = struct.unpack('<%dh' % w.getnframes(), w.readframes(w.getnframes()))\n"
      "print(d[0], d[50], d[100], d[199], sum(d))\n";
  auto python = testing::run_process({"/usr/bin/python3", "-c", script, path.string()});
  ASSERT_EQ(python.exit_code, 0) << python.err;
  long long sum = 0;
  for (float s : samples) sum += float_to_pcm16(s);
  // 0.99 * 32767 is 32439.33, cut to 32439. The sum covers the samples that are not printed.
  EXPECT_EQ(python.out, "1 16000 2 NONE 20000\n-32767 -16383 0 32439 " + std::to_string(sum) + "\n");

  auto back = read_pcm16_file(path);
  ASSERT_TRUE(back.is_ok()) << back.error();
  EXPECT_EQ(back->format.sample_rate_hz, 16000u);
  ASSERT_EQ(back->samples.size(), samples.size());
  EXPECT_EQ(back->samples[150], float_to_pcm16(samples[150]));
}

TEST(Wav, AnEmptyRecordingIsAHeaderOnlyFile) {
  testing::TempDir dir;
  ASSERT_TRUE(write_pcm16_file(dir / "e.wav", {}, 16000, CreateMode::Exclusive).is_ok());
  const std::string bytes = testing::read_file(dir / "e.wav");
  ASSERT_EQ(bytes.size(), 44u);
  // 0x24 is 36, the 44 header bytes less the first 8. The explicit length keeps the zero bytes in
  // the string.
  EXPECT_EQ(bytes.substr(4, 4), std::string("\x24\0\0\0", 4));
  EXPECT_EQ(bytes.substr(40, 4), std::string(4, '\0'));
}

TEST(Wav, ExclusiveCreationNeverOverwrites) {
  testing::TempDir dir;
  testing::write_file(dir / "x.wav", "keep me");
  const std::vector<float> one = {0.5f};
  auto clash = write_pcm16_file(dir / "x.wav", one, 16000, CreateMode::Exclusive);
  ASSERT_TRUE(clash.is_err());
  EXPECT_EQ(clash.error(), "File exists (os error 17)");
  EXPECT_EQ(testing::read_file(dir / "x.wav"), "keep me");
  ASSERT_TRUE(write_pcm16_file(dir / "x.wav", one, 16000, CreateMode::Truncate).is_ok());
  EXPECT_EQ(testing::read_file(dir / "x.wav").size(), 46u);
}

TEST(Wav, APartlyWrittenFileIsRemoved) {
  testing::TempDir dir;
  const auto path = dir / "big.wav";
  // A file-size limit makes the writes fail half-way, as a full disk would.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Unless ignored, this signal would kill the child at the limit, and the write could not
    // return its error.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{20000, 20000};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::vector<float> samples(100000, 0.25f);
    auto result = write_pcm16_file(path, samples, 16000, CreateMode::Exclusive);
    // _exit skips destructors and exit handlers, so the child does not run the clean-up of its
    // copy of dir while the parent still uses the directory.
    _exit(result.is_err() && result.error() == "File too large (os error 27)" ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Wav, ReaderRejectsWhatIsNotPcm16) {
  testing::TempDir dir;
  testing::write_file(dir / "a", "hello");
  EXPECT_EQ(read_pcm16_file(dir / "a").error(), "not a RIFF WAVE file");
  ASSERT_TRUE(write_pcm16_file(dir / "b", std::vector<float>(4), 16000, CreateMode::Exclusive).is_ok());
  std::string truncated = testing::read_file(dir / "b");
  // Four samples make 44 + 8 = 52 bytes. Cut to 46, the data chunk still announces 8 bytes but
  // holds 2.
  truncated.resize(46);
  testing::write_file(dir / "c", truncated);
  EXPECT_EQ(read_pcm16_file(dir / "c").error(), "chunk runs past the end of the file");
}

}  // namespace
}  // namespace brindlow::wav
