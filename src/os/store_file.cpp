/*
 * Reads, replaces and sets aside whole files through direct system calls, reporting failures as
 * errno or its text. A save fills a sibling temporary file, syncs and closes it, and only then
 * renames it over the target. Both aside functions take candidate names from one helper and try
 * the next only on EEXIST. The cleanup matches the names the save's template produces, so the two
 * patterns must change together.
 */
#include "os/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/logging/log.h"

namespace brindlow::os {
namespace fs = std::filesystem;

namespace {

const logging::Logger LOG("brindlow_app_lib::os::store_file");

std::string errno_text(int e) { return std::strerror(e); }

// Sole owner of a descriptor; a copy would close the same number twice, perhaps after another
// thread had been given it.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, answering close's errno (0 on success).
  int close() {
    const int fd = fd_;
    // Cleared before the result is known, so the destructor never closes the number again, even
    // after a failed close.
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

Result<void> write_all(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return err(errno_text(errno));
    }
    // A write may take less than asked: if 4 of 10 bytes go out, the next call sends 6 from offset
    // 4.
    done += static_cast<std::size_t>(n);
  }
  return ok();
}

std::string aside_name(const fs::path& file, const Clock& clock, int attempt) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.system_now().time_since_epoch()).count();
  // Attempt 0 on "a.json" at 5000 ms gives "a.json.corrupt-5000"; attempt 1 in the same
  // millisecond gives "a.json.corrupt-5000-1".
  std::string name = file.string() + ".corrupt-" + std::to_string(ms);
  if (attempt > 0) name += "-" + std::to_string(attempt);
  return name;
}

constexpr int MAX_ASIDE_ATTEMPTS = 100;

}  // namespace

// Reading never blocks on a FIFO or device: those are refused on the
// descriptor before any read.
Result<std::optional<std::string>> read_store_file(const fs::path& file) {
  const auto failed = [&](const std::string& why) { return err("Failed to read '" + file.string() + "': " + why); };
  // O_NONBLOCK matters for the open itself, which would otherwise wait on a FIFO without a writer
  // before fstat could refuse it.
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return failed(errno_text(errno));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return failed(errno_text(errno));
  if (!S_ISREG(info.st_mode)) return failed("not a regular file");
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return failed(errno_text(errno));
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  // An empty file answers an empty string, distinct from the nullopt of a missing one.
  return std::optional<std::string>(std::move(text));
}

Result<void> write_store_file(const fs::path& file, std::string_view text) {
  std::string tmp = file.string() + ".tmp-XXXXXX";
  // mkstemp creates the file 0600.
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return err("Failed to create a temporary file beside '" + file.string() + "': " + errno_text(errno));
  // Only for failures while fd is open, as it closes it. The callers build the reason first, so
  // close and unlink cannot change it.
  auto fail = [&](const std::string& why) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return err("Failed to write '" + file.string() + "': " + why);
  };
  if (auto w = write_all(fd, text); w.is_err()) return fail(w.error());
  // Synced before the rename, or a crash could leave the new name on incomplete data.
  if (::fsync(fd) != 0) return fail(errno_text(errno));
  if (::close(fd) != 0) {
    const int e = errno;
    ::unlink(tmp.c_str());
    return err("Failed to write '" + file.string() + "': " + errno_text(e));
  }
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    const int e = errno;
    ::unlink(tmp.c_str());
    return err("Failed to replace '" + file.string() + "': " + errno_text(e));
  }
  // Make the rename itself durable.
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  // Best effort: the new file is already in place, so a failure here is not reported.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return ok();
}

int move_store_file_aside(const fs::path& file, const Clock& clock, fs::path& aside) {
  for (int attempt = 0; attempt < MAX_ASIDE_ATTEMPTS; ++attempt) {
    const std::string name = aside_name(file, clock, attempt);
    // RENAME_NOREPLACE joins the existence check and the rename in one step, so a name taken
    // meanwhile gives EEXIST instead of being overwritten.
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
      aside = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

Result<fs::path> write_store_file_aside_copy(const fs::path& file, const Clock& clock, const std::string& text) {
  int last = 0;
  for (int attempt = 0; attempt < MAX_ASIDE_ATTEMPTS; ++attempt) {
    const std::string aside = aside_name(file, clock, attempt);
    Descriptor fd(::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      last = errno;
      if (last != EEXIST) break;
      continue;
    }
    if (auto w = write_all(fd.get(), text); w.is_err()) {
      ::unlink(aside.c_str());
      return err(w.error());
    }
    // The explicit close reports an error the destructor would drop; if fsync fails, the
    // destructor does the closing.
    if (::fsync(fd.get()) != 0 || fd.close() != 0) {
      last = errno;
      ::unlink(aside.c_str());
      break;
    }
    return fs::path(aside);
  }
  return err(errno_text(last));
}

// A save in progress leaves "<name>.tmp-XXXXXX"; one still there when the
// store opens belongs to a process that was killed mid-save.
void remove_stale_temporary_files(const fs::path& file) {
  const std::string prefix = file.filename().string() + ".tmp-";
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // For "a.json" the prefix has 11 characters, so only names of 17 pass. A save in progress
    // matches too, so this must run before saves begin.
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat info {};
    // lstat does not follow links, so a symbolic link with a matching name stays.
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlink(it->path().c_str()) == 0) {
      LOG.info("Removed '{}', left by a save that did not finish", it->path().string());
    }
  }
}

}  // namespace brindlow::os
