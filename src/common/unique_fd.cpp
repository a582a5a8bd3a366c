/*
 * Closes a descriptor once: `close` clears the member first, so a failed close is not repeated.
 */
#include "common/unique_fd.h"

#include <unistd.h>

#include <cerrno>

namespace brindlow {

void UniqueFd::reset(int fd) noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int UniqueFd::close() noexcept {
  if (fd_ < 0) return 0;
  const int fd = release();
  return ::close(fd) == 0 ? 0 : errno;
}

}  // namespace brindlow
