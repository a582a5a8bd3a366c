#include "common/read_all.h"

#include <unistd.h>

#include <cerrno>

namespace brindlow {

int read_up_to(int fd, void* out, std::size_t size, std::size_t& got) noexcept {
  auto* bytes = static_cast<unsigned char*>(out);
  got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, bytes + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

// One read(2) per chunk: a pipe hands over what it holds at once, and a
// reader that waited for a full buffer would wait on a writer that is
// waiting for it.
int read_chunks(int fd, const std::function<bool(std::string_view)>& on_chunk) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0 || !on_chunk(std::string_view(buffer, static_cast<std::size_t>(n)))) return 0;
  }
}

int read_all(int fd, std::string& out, std::size_t limit) {
  return read_chunks(fd, [&](std::string_view chunk) {
    out.append(chunk);
    return out.size() <= limit;
  });
}

}  // namespace brindlow
