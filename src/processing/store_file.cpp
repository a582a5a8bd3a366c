/*
 * Reads a store file whole and replaces it in one step. The new text goes to a temporary file
 * beside the old one, is flushed to disk and then renamed over it, so a reader finds either the
 * old content or the new, never half of it. Descriptor closes the files on each way out.
 */
#include "processing/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brindlow::processing {
namespace {

std::string errno_text(int code) { return std::strerror(code); }

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closing can report a deferred write error; the caller needs to see it.
  int close() {
    // Cleared first, so the destructor cannot close the same number twice, even when this close
    // fails.
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd);
  }

 private:
  int fd_;
};

}  // namespace

std::optional<std::string> read_store_file(const std::filesystem::path& path) {
  // Non-blocking, so a FIFO put in the store's place cannot hang start-up.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  struct stat info {};
  // Checked on the open descriptor, so the answer is about the very file that gets read.
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string text;
  char buffer[16384];
  while (true) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

Result<void> replace_store_file(const std::filesystem::path& path, std::string_view text) {
  // Same folder as the target, because rename cannot cross file systems.
  std::string tmp = path.string() + ".tmp-XXXXXX";
  Descriptor fd(::mkstemp(tmp.data()));
  if (fd.get() < 0) return err(errno_text(errno));
  // Takes the code by value: unlink may overwrite errno.
  auto fail = [&](int code) {
    ::unlink(tmp.c_str());
    return err(errno_text(code));
  };
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(fd.get(), text.data() + done, text.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    // write may take only part of the text; the loop sends the rest.
    done += static_cast<std::size_t>(put);
  }
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (fd.close() != 0) return fail(errno);
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail(errno);
  // The rename itself is durable only once the folder is flushed.
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return ok();
}

}  // namespace brindlow::processing
