/*
 * Opens the ONNX Runtime library, fetches its API table and keeps the outcome, good or bad, for
 * the life of the process. The accessors share one static result, so whichever is called first
 * does the load, even one that only asks for the path. A failed load is not tried again.
 */
#include "speech/parakeet/ort_runtime.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <string_view>

#include <onnxruntime_cxx_api.h>

namespace brindlow::speech::parakeet {
namespace {

// `handle` is set only when every step succeeded, so ort_symbol finds nothing in a library that
// opened but lacked the API version.
struct Loaded {
  std::string path;
  void* handle = nullptr;
  Result<const OrtApi*> api = err("not loaded");
};

Loaded load() {
  disable_ort_telemetry_in_environment();
  Loaded loaded;
  const char* env_path = std::getenv(ORT_DYLIB_PATH_ENV);
  // A variable set to an empty string counts as unset.
  loaded.path = (env_path && *env_path) ? env_path : ORT_DEFAULT_LIBRARY;
  // The library stays loaded for the life of the process: sessions and the
  // environment hold pointers into it.
  void* handle = dlopen(loaded.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    loaded.api = err("Failed to load ONNX Runtime library " + loaded.path + ": " + (why ? why : "unknown error"));
    return loaded;
  }
  using GetApiBaseFn = const OrtApiBase* (*)();
  auto get_api_base = reinterpret_cast<GetApiBaseFn>(dlsym(handle, "OrtGetApiBase"));
  if (!get_api_base) {
    loaded.api = err("ONNX Runtime library " + loaded.path + " has no OrtGetApiBase");
    return loaded;
  }
  const OrtApiBase* base = get_api_base();
  // GetApi returns null when the library is too old for the requested version.
  const OrtApi* api = base ? base->GetApi(ORT_API_VERSION) : nullptr;
  if (!api) {
    std::string version = base && base->GetVersionString ? base->GetVersionString() : "unknown";
    loaded.api = err("ONNX Runtime library " + loaded.path + " (version " + version +
                     ") does not provide API version " + std::to_string(ORT_API_VERSION));
    return loaded;
  }
  Ort::InitApi(api);
  loaded.handle = handle;
  loaded.api = api;
  return loaded;
}

const Loaded& loaded_once() {
  // Callers that arrive during the first load wait for it, as the language guarantees for a local
  // static.
  static const Loaded loaded = load();
  return loaded;
}

}  // namespace

void disable_ort_telemetry_in_environment() {
  const char* value = std::getenv(ORT_DISABLE_TELEMETRY_ENV);
  if (value && std::string_view(value) == "1") return;
  ::setenv(ORT_DISABLE_TELEMETRY_ENV, "1", 1);
}

Result<const OrtApi*> load_ort_api() { return loaded_once().api; }

std::string ort_library_path() { return loaded_once().path; }

void* ort_symbol(const char* name) {
  const Loaded& loaded = loaded_once();
  return loaded.handle ? dlsym(loaded.handle, name) : nullptr;
}

}  // namespace brindlow::speech::parakeet
