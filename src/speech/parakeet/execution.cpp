/*
 * Derives the optimised-model cache's file names and the recogniser's thread count. The weights
 * and key names extend the graph's name, so a change to it carries over to both.
 */
#include "speech/parakeet/execution.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <thread>

namespace brindlow::speech::parakeet::execution {

std::string_view provider_name(ExecutionProvider provider) {
  switch (provider) {
    case ExecutionProvider::Cpu: return "cpu";
  }
  return "cpu";
}

std::string cache_file_name(const std::filesystem::path& model_path, ExecutionProvider provider) {
  std::string stem;
  // A path ending in a slash, "." or ".." keeps the stem empty, giving "_cpu.opt.onnx";
  // "encoder.int8.onnx" gives "encoder.int8_cpu.opt.onnx".
  if (model_path.has_filename() && model_path.filename() != "." && model_path.filename() != "..")
    stem = model_path.stem().string();
  return stem + "_" + std::string(provider_name(provider)) + ".opt.onnx";
}

std::string cache_weights_file_name(const std::filesystem::path& model_path, ExecutionProvider provider) {
  return cache_file_name(model_path, provider) + ".data";
}

std::string cache_key_file_name(const std::filesystem::path& model_path, ExecutionProvider provider) {
  return cache_file_name(model_path, provider) + ".source";
}

std::size_t recogniser_thread_count(unsigned reported_processors) {
  if (reported_processors == 0) return 4;
  // 16 processors give 8 threads, 2 give 2.
  return std::min<std::size_t>(reported_processors, 8);
}

unsigned usable_processors() {
#if defined(__linux__)
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // Pid 0 means the calling thread. The call fails where the kernel's mask is wider than
  // cpu_set_t; the hardware count then serves.
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  return std::thread::hardware_concurrency();
}

std::size_t recogniser_thread_count() { return recogniser_thread_count(usable_processors()); }

}  // namespace brindlow::speech::parakeet::execution
