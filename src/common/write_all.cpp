#include "common/write_all.h"

#include <unistd.h>

#include <cerrno>

#include "common/os_error.h"

namespace brindlow {

int write_all(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

Result<void> try_write_all(int fd, std::string_view bytes) {
  if (const int e = write_all(fd, bytes); e != 0) return err(os_error_text(e));
  return ok();
}

}  // namespace brindlow
