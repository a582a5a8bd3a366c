#pragma once
// The ONNX Runtime side of execution.h, for the runtime's own .cpp files (and
// other session owners such as the diariser): this header includes ONNX
// Runtime and must not reach a public header.

#include <onnxruntime_cxx_api.h>

#include "speech/parakeet/execution.h"

namespace brindlow::speech::parakeet::execution {

struct Session::Impl {
  Ort::Session session{nullptr};
  std::vector<DeclaredValue> inputs;
  std::vector<DeclaredValue> outputs;
};

// The process's ONNX Runtime environment, created on first use after the
// library is loaded. Errors: Ort when the library cannot be loaded.
Outcome<Ort::Env*> ort_env();

// The width of the process's one intra-op thread pool, which every session
// asking for that many threads shares: the recogniser's width.
std::size_t shared_pool_threads();

// Empty session options, the runtime loaded first: every owner of a session
// (the diariser too) makes its options here rather than with the wrapper's
// constructor. Errors: Ort when the library cannot be loaded.
Outcome<Ort::SessionOptions> new_session_options();

// Registers the CPU execution provider with its memory arena disabled.
// Errors: Ort.
Outcome<void> apply_execution_provider(Ort::SessionOptions& options);

// Optimisation level "all", intra-op threads (the shared pool when they are
// its width, else one inter-op thread and a pool of the session's own), no
// memory pattern, no spinning, then the execution provider. Errors: Ort.
Outcome<void> apply_to_session_builder(std::size_t intra_threads, Ort::SessionOptions& options);

// Runs an ONNX Runtime call and turns its exception into Error::Ort.
template <class F>
auto ort_call(F&& f) -> Outcome<decltype(f())> {
  try {
    if constexpr (std::is_void_v<decltype(f())>) {
      f();
      return {};
    } else {
      return f();
    }
  } catch (const Ort::Exception& e) {
    return Error::ort(e.what());
  } catch (const std::exception& e) {
    return Error::ort(e.what());
  }
}

}  // namespace brindlow::speech::parakeet::execution
