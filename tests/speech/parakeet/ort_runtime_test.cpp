#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <onnxruntime_cxx_api.h>

#include "speech/parakeet/ort_runtime.h"
#include "common/library_pages.h"
#include "speech/parakeet/runtime_pages.h"
#include "support/build_paths.h"

namespace brindlow::speech::parakeet {
namespace {

void load_runtime() {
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

// Whether the page that holds `address` is in this process's page tables.
bool page_mapped(const void* address) {
  const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (pagemap < 0) return false;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  std::uint64_t entry = 0;
  const auto offset = static_cast<off_t>(reinterpret_cast<std::uintptr_t>(address) / page * sizeof entry);
  const bool read = ::pread(pagemap, &entry, sizeof entry, offset) == static_cast<ssize_t>(sizeof entry);
  ::close(pagemap);
  return read && (entry >> 63) != 0;
}

TEST(OrtRuntime, StandInModelRunsThroughTheRealLoadingPath) {
  load_runtime();
  Ort::Env env(ORT_LOGGING_LEVEL_WARNING, "test");
  Ort::Session session = trivial_session(env);
  expect_trivial_model_runs(session);
}

TEST(OrtRuntime, ReleasedCodePagesLeaveThePageTablesAndComeBackForTheNextRun) {
  load_runtime();
  Ort::Env env(ORT_LOGGING_LEVEL_WARNING, "test");
  Ort::Session session = trivial_session(env);
  expect_trivial_model_runs(session);
  const void* code = ort_symbol("OrtGetApiBase");
  ASSERT_NE(code, nullptr);
  ASSERT_TRUE(page_mapped(code));

  const std::size_t released = release_runtime_pages();
  EXPECT_GT(released, std::size_t{1} << 20) << "a run maps well over a mebibyte of the library's code";
  EXPECT_TRUE(library_pages_released());
  EXPECT_FALSE(page_mapped(code));

  EXPECT_EQ(restore_library_pages(), released);
  EXPECT_FALSE(library_pages_released());
  EXPECT_TRUE(page_mapped(code));
  EXPECT_EQ(restore_library_pages(), 0u);

  // Released and not restored: the run faults in what it needs and its
  // results are the same.
  (void)release_runtime_pages();
  expect_trivial_model_runs(session);
  (void)restore_library_pages();
}

}  // namespace
}  // namespace brindlow::speech::parakeet
