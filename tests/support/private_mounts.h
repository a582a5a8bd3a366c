#pragma once
// Runs a piece of a test in a child process with a mount namespace of its
// own, so it can put a small full tmpfs or a read-only bind mount over one
// of the test's temporary folders without touching anything else. The
// child's mounts go with it.

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace brindlow::testing {

// The exit status the child gives when it cannot have mounts of its own
// (no privilege for a namespace): the caller skips.
inline constexpr int NO_PRIVATE_MOUNTS = 77;

// Runs `body` in the child after the namespace is made; its return value is
// the child's exit status. Nothing of the parent's state is changed by it.
inline int run_with_private_mounts(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::unshare(CLONE_NEWNS) != 0) ::_exit(NO_PRIVATE_MOUNTS);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(NO_PRIVATE_MOUNTS);
    int status = 1;
    try {
      status = body();
    } catch (...) {
      status = 2;
    }
    ::_exit(status);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Inside run_with_private_mounts: a tmpfs of `bytes` over `folder`, filled to
// the last byte, so every write there fails with "No space left on device".
inline bool mount_full_tmpfs(const std::filesystem::path& folder, std::size_t bytes = 64 * 1024) {
  const std::string options = "size=" + std::to_string(bytes);
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
  std::ofstream fill(folder / ".fill", std::ios::binary);
  const std::string block(4096, '\0');
  while (fill.write(block.data(), static_cast<std::streamsize>(block.size()))) {
  }
  return true;
}

// Inside run_with_private_mounts: `folder` as it is, but read-only.
inline bool mount_read_only(const std::filesystem::path& folder) {
  if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
  return ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace brindlow::testing
