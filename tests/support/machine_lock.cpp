#include "support/machine_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brindlow::testing {

MachineWideLock::MachineWideLock(const std::string& name) {
  // /tmp rather than the run's TMPDIR: every run must find the same file.
  const std::string path = "/tmp/brindlow-test-" + name + ".lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  // Made by another user: a read-only descriptor locks as well.
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error_ = "cannot open " + path + ": " + std::strerror(errno);
    return;
  }
  // Others may open it whatever the umask made of the mode.
  (void)::fchmod(fd, 0666);
  int locked = -1;
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    error_ = "cannot lock " + path + ": " + std::strerror(errno);
    ::close(fd);
    return;
  }
  fd_ = fd;
}

MachineWideLock::~MachineWideLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace brindlow::testing
