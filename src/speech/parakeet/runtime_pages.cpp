/*
 * Locates the loaded speech runtime through one of its symbols and releases that library's pages.
 */
#include "speech/parakeet/runtime_pages.h"

#include "common/library_pages.h"
#include "speech/parakeet/ort_runtime.h"

namespace brindlow::speech::parakeet {

std::size_t release_runtime_pages() { return release_library_pages(ort_symbol("OrtGetApiBase")); }

}  // namespace brindlow::speech::parakeet
