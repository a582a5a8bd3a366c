#pragma once
// Reading a file descriptor to its end, the counterpart of write_all: read(2)
// may hand back fewer bytes than asked or be interrupted by a signal before
// handing any, and neither is the end of the file nor a failure.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace brindlow {

// Reads until `size` bytes are in `out` or the file ends, again after a
// short read and after EINTR. Answers 0 with `got` set (below `size` only at
// the end), or the errno of the read that failed, `got` then counting what
// came before it.
int read_up_to(int fd, void* out, std::size_t size, std::size_t& got) noexcept;

// Reads `fd` to its end, handing each chunk to `on_chunk`, which answers
// false to stop early. Answers 0 or the errno of the read that failed.
int read_chunks(int fd, const std::function<bool(std::string_view)>& on_chunk);

// Appends the rest of `fd` to `out`; stops once `out` holds more than
// `limit` bytes, so a caller that bounds a file need not read all of it.
// Answers 0 or the errno of the read that failed.
int read_all(int fd, std::string& out, std::size_t limit = SIZE_MAX);

}  // namespace brindlow
