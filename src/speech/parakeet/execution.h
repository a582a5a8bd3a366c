#pragma once
// Where every ONNX Runtime session of the speech model runtime is configured
// and created, with the optional cache of optimised models.
//
// Ownership: a Session owns its ONNX Runtime session and is released with it.
// Thread-safety: a Session is used by one thread at a time (runs mutate it);
// ModelConfig is a plain value. build_session loads ONNX Runtime on first use;
// a runtime that is missing or broken fails the load as Error::Ort.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "speech/parakeet/error.h"

namespace brindlow::speech::parakeet::execution {

enum class ExecutionProvider { Cpu };

// "cpu": part of the optimised-model cache file names.
std::string_view provider_name(ExecutionProvider provider);

// A model input or output as the session declares it; a dimension of -1 is
// symbolic or unknown.
struct DeclaredValue {
  std::string name;
  bool is_tensor = true;
  std::vector<int64_t> dims;
};

class Session {
 public:
  struct Impl;
  explicit Session(std::unique_ptr<Impl> impl);
  Session(Session&&) noexcept;
  Session& operator=(Session&&) noexcept;
  ~Session();

  const std::vector<DeclaredValue>& inputs() const;
  const std::vector<DeclaredValue>& outputs() const;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// "<stem>_cpu.opt.onnx", the optimised graph: the stem is the file name
// without its last extension ("" when the path has no file name).
std::string cache_file_name(const std::filesystem::path& model_path, ExecutionProvider provider);
// The cache file's name + ".data": the weights of the optimised graph, each
// large one also in the packed form its kernel runs on, which the runtime
// maps from the file instead of packing them again at every load.
std::string cache_weights_file_name(const std::filesystem::path& model_path, ExecutionProvider provider);
// The cache file's name + ".source": the fingerprint of the files the
// cache was built from and the size of its weights file.
std::string cache_key_file_name(const std::filesystem::path& model_path, ExecutionProvider provider);

struct ModelConfig {
  ExecutionProvider execution_provider = ExecutionProvider::Cpu;
  std::size_t intra_threads = 4;

  // Session for the model file. With a cache folder the optimised model is
  // kept there, beside a key naming the version (size, times, inode) of the
  // model file and of every external weights file it reads, and reused
  // while those files still have that key. A cache file that does not
  // match, fails to load or cannot be written never fails the load: the
  // model file is loaded instead (one warning), and the optimised files only
  // ever appear whole, renamed into place after a successful save. A cached
  // load maps the weights file rather than reading and packing it: the
  // cache must stay whole while a session of it lives (it is only ever
  // replaced by rename or removed, never rewritten in place). A save is
  // tried only when the folder has room for a copy of those files, and
  // once one ran out of space it is not tried again in this process until
  // the folder has room for what it needed.
  // Errors: Ort with ONNX Runtime's message, or with the reason the runtime
  // library could not be loaded.
  Outcome<Session> build_session(const std::filesystem::path& model_path,
                                 const std::optional<std::filesystem::path>& cache_dir) const;
};

// The processors this process may run on: those of its affinity mask where
// the system keeps one (a container's or a taskset's cores), else the
// hardware's count; 0 when unknown. The hardware's count alone gave a
// process held to 2 of 16 processors 8 threads, and its full-size decode
// took 3.8 times as long as with 2.
unsigned usable_processors();

// Usable processors, at most 8; 4 when the count is unknown.
std::size_t recogniser_thread_count();
std::size_t recogniser_thread_count(unsigned reported_processors);

}  // namespace brindlow::speech::parakeet::execution
