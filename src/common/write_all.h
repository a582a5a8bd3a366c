#pragma once
// Writing a whole buffer to a file descriptor: write(2) may take fewer bytes
// than asked or be interrupted by a signal before taking any, and neither is
// a failure.

#include <cstddef>
#include <string_view>

#include "common/result.h"

namespace brindlow {

// Writes every byte of `bytes` to `fd`, again after a short write and after
// EINTR. Answers 0, or the errno of the write that failed; the bytes before
// it stay written. Calls nothing but write(2), so a signal handler may use it.
int write_all(int fd, std::string_view bytes) noexcept;
// The same, also telling how many bytes went before a failure (all of them
// on success), for a writer that must know whether it left half a record.
int write_all(int fd, std::string_view bytes, std::size_t& written) noexcept;
// The same, its failure as os_error_text ("No space left on device (os error 28)").
Result<void> try_write_all(int fd, std::string_view bytes);

}  // namespace brindlow
