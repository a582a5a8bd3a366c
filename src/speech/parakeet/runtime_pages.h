#pragma once
// The speech runtime's pages between dictations (common/library_pages.h):
// released with the free heap once the program idles after a dictation,
// mapped again at the next press.

#include <cstddef>

namespace brindlow::speech::parakeet {

// Releases the loaded runtime library's mapped read-only pages; 0 when it is
// not loaded.
std::size_t release_runtime_pages();

}  // namespace brindlow::speech::parakeet
