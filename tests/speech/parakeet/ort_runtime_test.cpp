#include <gtest/gtest.h>

#include <cstdlib>

#include <onnxruntime_cxx_api.h>

#include "speech/parakeet/ort_runtime.h"
#include "support/build_paths.h"

namespace brindlow::speech::parakeet {
namespace {

TEST(OrtRuntime, StandInModelRunsThroughTheRealLoadingPath) {
  setenv(ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 1);
  auto api = load_ort_api();
  ASSERT_TRUE(api.is_ok()) << api.error();
  EXPECT_EQ(ort_library_path(), BRINDLOW_ORT_LIBRARY);

  Ort::Env env(ORT_LOGGING_LEVEL_WARNING, "test");
  Ort::SessionOptions options;
  options.SetIntraOpNumThreads(1);
  const std::string model = std::string(BRINDLOW_TEST_MODELS_DIR) + "/trivial.onnx";
  Ort::Session session(env, model.c_str(), options);

  std::vector<float> input{0.0f, 1.5f, -2.0f};
  std::array<int64_t, 1> shape{3};
  auto memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
  Ort::Value x = Ort::Value::CreateTensor<float>(memory, input.data(), input.size(), shape.data(), shape.size());
  const char* in_names[] = {"x"};
  const char* out_names[] = {"y"};
  auto outputs = session.Run(Ort::RunOptions{nullptr}, in_names, &x, 1, out_names, 1);
  const float* y = outputs[0].GetTensorData<float>();
  EXPECT_FLOAT_EQ(y[0], 1.0f);
  EXPECT_FLOAT_EQ(y[1], 4.0f);
  EXPECT_FLOAT_EQ(y[2], -3.0f);
}

}  // namespace
}  // namespace brindlow::speech::parakeet
