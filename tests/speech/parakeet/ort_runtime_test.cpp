/*
 * Loads ONNX Runtime from the library path set in the environment and runs a tiny model through
 * it, which shows that the loaded API can create a session and compute. The library must be loaded
 * before the first Ort object is created, so the test calls load_runtime first.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include <onnxruntime_cxx_api.h>

#include "speech/parakeet/ort_runtime.h"
#include "support/build_paths.h"

namespace brindlow::speech::parakeet {
namespace {

void load_runtime() {
  // The final 1 overwrites a value inherited from the caller's environment, so the test uses the
  // library of this build.
  setenv(ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 1);
  auto api = load_ort_api();
  ASSERT_TRUE(api.is_ok()) << api.error();
  EXPECT_EQ(ort_library_path(), BRINDLOW_ORT_LIBRARY);
}

// y = x * 2 + 1 through the stand-in model.
void expect_trivial_model_runs(Ort::Session& session) {
  std::vector<float> input{0.0f, 1.5f, -2.0f};
  std::array<int64_t, 1> shape{3};
  auto memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
  // The tensor borrows the buffer of input without copying it, so input must outlive the Run call.
  Ort::Value x = Ort::Value::CreateTensor<float>(memory, input.data(), input.size(), shape.data(), shape.size());
  const char* in_names[] = {"x"};
  const char* out_names[] = {"y"};
  auto outputs = session.Run(Ort::RunOptions{nullptr}, in_names, &x, 1, out_names, 1);
  const float* y = outputs[0].GetTensorData<float>();
  EXPECT_FLOAT_EQ(y[0], 1.0f);
  EXPECT_FLOAT_EQ(y[1], 4.0f);
  EXPECT_FLOAT_EQ(y[2], -3.0f);
}

Ort::Session trivial_session(Ort::Env& env) {
  Ort::SessionOptions options;
  options.SetIntraOpNumThreads(1);
  const std::string model = std::string(BRINDLOW_TEST_MODELS_DIR) + "/trivial.onnx";
  return Ort::Session(env, model.c_str(), options);
}

TEST(OrtRuntime, StandInModelRunsThroughTheRealLoadingPath) {
  load_runtime();
  // Declared before the session so that it is destroyed after it; a session must not outlive its
  // environment.
  Ort::Env env(ORT_LOGGING_LEVEL_WARNING, "test");
  Ort::Session session = trivial_session(env);
  expect_trivial_model_runs(session);
}

}  // namespace
}  // namespace brindlow::speech::parakeet
