#pragma once
// The ONNX Runtime library is not linked: it is opened at run time from the
// path in "ORT_DYLIB_PATH" (set at start-up to the copy beside the
// executable), so a missing or broken runtime becomes a load error for the
// model that needed it instead of a process that cannot start.
//
// Thread-safety: load_ort_api may be called from any thread; the first call
// loads the library, later calls return the same result.

#include <string>

#include "common/result.h"

struct OrtApi;

namespace brindlow::speech::parakeet {

inline constexpr const char* ORT_DYLIB_PATH_ENV = "ORT_DYLIB_PATH";
inline constexpr const char* ORT_DEFAULT_LIBRARY = "libonnxruntime.so.1";
// Read by the library: "1" keeps it from making a device identifier and a
// usage database in the cache folder of the home, which it does as soon as
// an environment exists, before its telemetry can be switched off.
inline constexpr const char* ORT_DISABLE_TELEMETRY_ENV = "ORT_DISABLE_TELEMETRY";

// Sets ORT_DISABLE_TELEMETRY_ENV to "1" unless it is already; load_ort_api
// calls it before it opens the library. The program sets it while it has
// one thread, so that this changes nothing later.
void disable_ort_telemetry_in_environment();

// Opens the library, fetches the API of the version our headers describe and
// initialises the C++ wrapper with it. Errors name the library and the cause.
Result<const OrtApi*> load_ort_api();

// The library path that load_ort_api uses (or used).
std::string ort_library_path();

// A symbol of the loaded library outside the versioned API table (such as an
// execution provider's registration function); nullptr when the library is
// not loaded or lacks it.
void* ort_symbol(const char* name);

}  // namespace brindlow::speech::parakeet
