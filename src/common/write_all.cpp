/*
 * Repeats write(2) until a buffer is out or a real error occurs; the other functions wrap that
 * loop, dropping the count or turning the errno into a Result.
 */
#include "common/write_all.h"

#include <unistd.h>

#include <cerrno>

#include "common/os_error.h"

namespace brindlow {

int write_all(int fd, std::string_view bytes, std::size_t& written) noexcept {
  written = 0;
  while (written < bytes.size()) {
    // Resumes at the first unwritten byte: after 3 of 10, it asks for 7 from offset 3.
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

int write_all(int fd, std::string_view bytes) noexcept {
  std::size_t written = 0;
  return write_all(fd, bytes, written);
}

Result<void> try_write_all(int fd, std::string_view bytes) {
  if (const int e = write_all(fd, bytes); e != 0) return err(os_error_text(e));
  return ok();
}

}  // namespace brindlow
