/*
 * Decides whether a path given by the user may be used for a JSON file, then reads or writes that
 * file. validate_user_json_path turns the raw text into a resolved path and has to come first,
 * since the two file functions check neither folder nor extension. They test the file type again
 * on the open descriptor, and the reader counts the bytes again, because the path may name
 * something else by then. Nothing is kept between calls.
 */
#include "runtime/diagnostics.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/text/unicode.h"

namespace brindlow::runtime {
namespace {

namespace fs = std::filesystem;

std::string with(std::string_view a, std::string_view purpose, std::string_view b = {}) {
  return std::string(a) + std::string(purpose) + std::string(b);
}

// Compares whole components, not characters: /home/u/Documents2/a.json is not inside
// /home/u/Documents, although the text begins the same. Both paths must be canonical already,
// since ".." would count as an ordinary name.
bool inside(const fs::path& candidate, const fs::path& root) {
  auto c = candidate.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++c) {
    if (r->empty()) continue;  // a trailing separator
    if (c == candidate.end() || *c != *r) return false;
  }
  return true;
}

bool is_regular_file(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

std::string limit_message(std::string_view purpose) {
  return with("JSON file for ", purpose, " exceeds the " + std::to_string(MAX_USER_JSON_BYTES) + " byte limit");
}

}  // namespace

std::vector<fs::path> allowed_user_json_roots(const AppPaths& paths) {
  std::vector<fs::path> roots;
  for (const fs::path& folder :
       {paths.data_dir, paths.config_dir, paths.downloads_dir, paths.documents_dir, paths.desktop_dir}) {
    if (folder.empty()) continue;
    std::error_code ec;
    // A folder that does not exist fails here and is left out of the list without failing the
    // call.
    fs::path canonical = fs::canonical(folder, ec);
    if (!ec) roots.push_back(std::move(canonical));
  }
  return roots;
}

Result<fs::path> validate_user_json_path(const AppPaths& paths, std::string_view raw, JsonPathUse use,
                                         std::string_view purpose) {
  const std::string trimmed(text::trim_white_space(raw));
  if (trimmed.empty()) return err(with("Missing path for ", purpose));
  if (trimmed.front() != '/') return err(with("Path for ", purpose, " must be absolute"));
  const fs::path path(trimmed);
  if (path.extension() != ".json") return err(with("Path for ", purpose, " must point to a .json file"));
  const std::vector<fs::path> roots = allowed_user_json_roots(paths);
  if (roots.empty()) return err(with("No writable roots are available for ", purpose));

  // The last component must not be a link: what the check resolves would
  // otherwise not be what is later opened.
  struct stat link_info {};
  // A failed lstat is no error yet: a file to be written may be new, and for a read the canonical
  // call below reports the reason.
  const bool exists = ::lstat(trimmed.c_str(), &link_info) == 0;
  if (exists && S_ISLNK(link_info.st_mode)) {
    return err(with("Path for ", purpose, " must not be a symbolic link"));
  }

  fs::path resolved;
  std::error_code ec;
  if (use == JsonPathUse::Write) {
    const fs::path parent = path.parent_path();
    if (parent.empty()) return err(with("Path for ", purpose, " must include a parent directory"));
    const fs::path name = path.filename();
    if (name.empty()) return err(with("Path for ", purpose, " must include a file name"));
    // Only the parent is resolved, because canonical needs an existing path and the target may not
    // exist. A linked folder inside Documents that leads to /etc thus gives /etc/a.json, which the
    // root check refuses.
    fs::path canonical_parent = fs::canonical(parent, ec);
    if (ec) return err(with("Failed to resolve parent directory for ", purpose, ": " + ec.message()));
    resolved = canonical_parent / name;
  } else {
    resolved = fs::canonical(path, ec);
    if (ec) return err(with("Failed to resolve path for ", purpose, ": " + ec.message()));
  }

  bool allowed = false;
  for (const auto& root : roots) allowed = allowed || inside(resolved, root);
  if (!allowed) {
    return err(with("Path for ", purpose, " must stay inside app data, config, Downloads, Documents, or Desktop"));
  }
  if (use == JsonPathUse::Read) {
    struct stat info {};
    if (::stat(resolved.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      return err(with("Path for ", purpose, " must point to a file"));
    }
    // A file of exactly 262144 bytes passes; one byte more is refused before it is opened.
    if (static_cast<std::uint64_t>(info.st_size) > MAX_USER_JSON_BYTES) return err(limit_message(purpose));
  }
  return resolved;
}

Result<std::string> read_user_json_file(const fs::path& path, std::string_view purpose) {
  // Non-blocking, so a FIFO put in the file's place after the check fails
  // here instead of waiting for a writer; only a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return err(std::string("Failed to read file: ") + std::strerror(errno));
  if (!is_regular_file(fd)) {
    ::close(fd);
    return err(std::string("Failed to read file: not a regular file"));
  }
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      // close may change errno, so the reason is saved first.
      const int saved = errno;
      ::close(fd);
      return err(std::string("Failed to read file: ") + std::strerror(saved));
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    // Counted after each block, so the text held never exceeds the limit by more than one buffer
    // of 16384 bytes.
    if (text.size() > MAX_USER_JSON_BYTES) {
      ::close(fd);
      return err(limit_message(purpose));
    }
  }
  ::close(fd);
  // Checked on the whole text, because a multi-byte character may be split between two reads.
  if (!text::is_valid_utf8(text)) return err("Failed to read file: stream did not contain valid UTF-8");
  return text;
}

Result<void> write_user_json_file(const fs::path& path, std::string_view text) {
  // Opened without blocking and emptied only once it shows as a regular
  // file: a FIFO or device at the path is refused, never waited on or
  // truncated.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return err(std::string("Failed to write file: ") + std::strerror(errno));
  if (!is_regular_file(fd)) {
    ::close(fd);
    return err(std::string("Failed to write file: not a regular file"));
  }
  if (::ftruncate(fd, 0) != 0) {
    const int saved = errno;
    ::close(fd);
    return err(std::string("Failed to write file: ") + std::strerror(saved));
  }
  std::size_t done = 0;
  // write may take only part of the text; done marks where the next call continues.
  while (done < text.size()) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      ::close(fd);
      return err(std::string("Failed to write file: ") + std::strerror(saved));
    }
    done += static_cast<std::size_t>(put);
  }
  // Some file systems report a failed write only on close, so its result counts too.
  if (::close(fd) != 0) return err(std::string("Failed to write file: ") + std::strerror(errno));
  return ok();
}

}  // namespace brindlow::runtime
