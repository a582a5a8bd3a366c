#include "audio/vad/vad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "speech/parakeet/ort_runtime.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"

namespace brindlow::audio::vad {
namespace {

const std::string STANDIN_PATH = std::string(BRINDLOW_TEST_MODELS_DIR) + "/vad_standin.onnx";
const std::string SHORT_STATE_PATH = std::string(BRINDLOW_TEST_MODELS_DIR) + "/vad_standin_short_state.onnx";
const std::string REAL_MODEL_PATH = std::string(BRINDLOW_RESOURCE_DIR) + "/models/silero_vad_v4.onnx";

class VadTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv(speech::parakeet::ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 1); }
};

// The stand-in's probability is sample 0 plus the state fed in (h[0,0,0] and
// c[0,0,0]); samples 1 and 2 are added to the next h and c.
std::vector<float> frame(float p, float dh = 0.0f, float dc = 0.0f) {
  std::vector<float> f(480, 0.0f);
  f[0] = p;
  f[1] = dh;
  f[2] = dc;
  return f;
}

TEST_F(VadTest, FeedsEachRunTheStateTheLastRunReturned) {
  auto vad = Vad::create(STANDIN_PATH, 16000);
  ASSERT_TRUE(vad.is_ok()) << vad.error();
  struct Step {
    float p, dh, dc, expected;
  };
  // Binary fractions keep every sum exact.
  const Step steps[] = {
      {0.25f, 0.0f, 0.0f, 0.25f},
      {0.5f, 0.125f, 0.0f, 0.5f},     // h changes only for the next run
      {0.0f, 0.0f, 0.0625f, 0.125f},  // h carried over
      {0.0f, 0.0f, 0.0f, 0.1875f},    // h and c carried over
  };
  for (const auto& step : steps) {
    auto f = frame(step.p, step.dh, step.dc);
    auto p = vad->compute(f);
    ASSERT_TRUE(p.is_ok()) << p.error();
    EXPECT_EQ(*p, step.expected);
  }
}

TEST_F(VadTest, PassesTheSampleRateGivenAtCreation) {
  // The stand-in adds (sr - 16000) to its output.
  auto vad = Vad::create(STANDIN_PATH, 16001);
  ASSERT_TRUE(vad.is_ok()) << vad.error();
  auto f = frame(0.25f);
  auto p = vad->compute(f);
  ASSERT_TRUE(p.is_ok()) << p.error();
  EXPECT_EQ(*p, 1.25f);
}

TEST_F(VadTest, StateOfTheWrongSizeFailsTheFrameInsteadOfReadingPastIt) {
  auto vad = Vad::create(SHORT_STATE_PATH, 16000);
  ASSERT_TRUE(vad.is_ok()) << vad.error();
  auto f = frame(0.25f);
  auto p = vad->compute(f);
  ASSERT_TRUE(p.is_err());
  EXPECT_NE(p.error().find("hn"), std::string::npos) << p.error();
  EXPECT_NE(p.error().find("64"), std::string::npos) << p.error();
}

TEST_F(VadTest, MissingOrDamagedModelIsAnErrorWithTheRuntimeMessage) {
  const std::string damaged = std::string(BRINDLOW_BINARY_DIR) + "/vad_test_damaged.onnx";
  {
    FILE* out = std::fopen(damaged.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("not a model", out);
    std::fclose(out);
  }
  for (const std::string& path : {std::string("/nonexistent/vad.onnx"), damaged}) {
    auto vad = Vad::create(path, 16000);
    ASSERT_TRUE(vad.is_err()) << path;
    EXPECT_FALSE(vad.error().empty()) << path;
  }
  std::filesystem::remove(damaged);
}

TEST_F(VadTest, RealModelRunsOnOneFrameAtATime) {
  if (!std::filesystem::exists(REAL_MODEL_PATH)) GTEST_SKIP() << "voice-activity model missing at " << REAL_MODEL_PATH << " (run scripts/bootstrap)";
  auto vad = Vad::create(REAL_MODEL_PATH, 16000);
  ASSERT_TRUE(vad.is_ok()) << vad.error();
  std::vector<float> silence(480, 0.0f);
  for (int i = 0; i < 5; ++i) {
    auto p = vad->compute(silence);
    ASSERT_TRUE(p.is_ok()) << p.error();
    EXPECT_GE(*p, 0.0f);
    EXPECT_LT(*p, 0.1f);
  }
}

// The runtime is loaded once per process, so the first creation without it
// runs in a child that re-executes this test alone.
TEST(VadFirstCreate, WithoutTheRuntimeIsAnErrorNotACrash) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv(speech::parakeet::ORT_DYLIB_PATH_ENV, "/nonexistent/brindlow-runtime/libonnxruntime.so.1", 1);
        auto vad = Vad::create(STANDIN_PATH, 16000);
        std::fprintf(stderr, "%s\n", vad.is_err() ? vad.error().c_str() : "created");
        std::fflush(stderr);
        std::_Exit(vad.is_err() ? 3 : 0);
      },
      ::testing::ExitedWithCode(3), "^Failed to load ONNX Runtime library /nonexistent/brindlow-runtime/");
}

// The runtime keeps usage data (a device identifier among it) in the
// cache folder of the home unless told not to. The first detector of a
// fresh process, in a home of its own, must leave that home as it was.
TEST(VadFirstCreate, WritesNothingIntoTheHome) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::TempDir home;
  const std::string home_text = home.path().string();
  EXPECT_EXIT(
      {
        setenv(speech::parakeet::ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 1);
        setenv("HOME", home_text.c_str(), 1);
        unsetenv("XDG_CACHE_HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        const std::string model = std::filesystem::exists(REAL_MODEL_PATH) ? REAL_MODEL_PATH : STANDIN_PATH;
        auto vad = Vad::create(model, 16000);
        if (vad.is_ok()) (void)vad->compute(frame(0.5f));
        int written = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home_text)) {
          std::fprintf(stderr, "written: %s\n", entry.path().c_str());
          ++written;
        }
        std::fprintf(stderr, "%s, %d written\n", vad.is_ok() ? "created" : vad.error().c_str(), written);
        std::fflush(stderr);
        std::_Exit(vad.is_ok() && written == 0 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "created, 0 written");
}

}  // namespace
}  // namespace brindlow::audio::vad
