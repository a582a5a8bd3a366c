#include "diagnostics/diagnostics.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/os_error.h"
#include "common/unicode.h"
#include "common/write_all.h"

namespace brindlow::diagnostics {
namespace {

namespace fs = std::filesystem;

std::string with(std::string_view a, std::string_view purpose, std::string_view b = {}) {
  return std::string(a) + std::string(purpose) + std::string(b);
}

// The path's components as written, without empty and "." ones: "/a//b/"
// and "/a/./b" name the same components as "/a/b".
std::vector<std::string> components_of(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(start, end - start);
    if (!part.empty() && part != ".") out.emplace_back(part);
    start = end + 1;
  }
  return out;
}

// The text after the last "." of a name; none for a name starting with its
// only "." (".json") and for "..".
std::optional<std::string_view> extension_of(std::string_view name) {
  if (name == "..") return std::nullopt;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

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


std::string quoted(const std::string& text) { return " '" + text + "': "; }

// The stores the application keeps at the top of its data folder; every
// folder below it (recordings, models, caches, logs) is the application's
// too. An export written over one would be read back as that store.
constexpr const char* OWN_STORE_FILES[] = {
    "settings_store.json",    "dictionary.json",      "adaptive_vocabulary.json", "correction_counts.json",
    "voice_profile.json",     "session_glossary.json", "history_pending.json",    "output_mute_state.json",
};

bool is_own_file(const fs::path& candidate, const AppPaths& paths) {
  if (paths.data_dir.empty()) return false;
  std::error_code ec;
  const fs::path data = fs::canonical(paths.data_dir, ec);
  if (ec || !inside(candidate, data)) return false;
  if (candidate.parent_path() != data) return true;
  const std::string name = candidate.filename().string();
  return std::any_of(std::begin(OWN_STORE_FILES), std::end(OWN_STORE_FILES),
                     [&](const char* own) { return name == own; });
}

}  // namespace

std::vector<fs::path> allowed_user_json_roots(const AppPaths& paths) {
  std::vector<fs::path> roots;
  std::vector<std::vector<std::string>> seen;
  for (const fs::path& folder :
       {paths.data_dir, paths.config_dir, paths.downloads_dir, paths.documents_dir, paths.desktop_dir}) {
    if (folder.empty()) continue;
    std::vector<std::string> parts = components_of(folder.native());
    if (folder.native().front() == '/') parts.insert(parts.begin(), "/");
    if (std::find(seen.begin(), seen.end(), parts) != seen.end()) continue;
    seen.push_back(std::move(parts));
    roots.push_back(folder);
  }
  return roots;
}

Result<fs::path> validate_user_json_path(const AppPaths& paths, std::string_view raw, JsonPathUse use,
                                         std::string_view purpose, std::string_view extension) {
  const std::string trimmed(unicode::trim_white_space(raw));
  if (trimmed.empty()) return err(with("Missing path for ", purpose));
  if (trimmed.front() != '/') return err(with("Path for ", purpose, " must be absolute"));
  const std::vector<std::string> parts = components_of(trimmed);
  const std::optional<std::string_view> found = parts.empty() ? std::nullopt : extension_of(parts.back());
  if (!found || *found != extension) {
    return err(with("Path for ", purpose, " must point to a ." + std::string(extension) + " file"));
  }
  const std::vector<fs::path> roots = allowed_user_json_roots(paths);
  if (roots.empty()) return err(with("No writable roots are available for ", purpose));

  // The last component must not be a link: what the check resolves would
  // otherwise not be what is later opened, and a link in Downloads could
  // turn an export into an overwrite of any file of the user.
  fs::path written("/");
  for (const auto& part : parts) written /= part;
  struct stat link_info {};
  const bool exists = ::lstat(written.c_str(), &link_info) == 0;
  if (exists && S_ISLNK(link_info.st_mode)) {
    return err(with("Path for ", purpose, " must not be a symbolic link"));
  }

  fs::path candidate;
  std::error_code ec;
  if (use == JsonPathUse::Write) {
    // The extension check leaves a normal last component, so a parent and
    // a name always exist; the checks stay for what the messages promise.
    if (parts.empty()) return err(with("Path for ", purpose, " must include a parent directory"));
    const fs::path parent = written.parent_path();
    const fs::path name = written.filename();
    fs::path canonical_parent = fs::canonical(parent, ec);
    if (ec) {
      return err(with("Failed to resolve parent directory for ", purpose,
                      quoted(parent.string()) + os_error_text(ec)));
    }
    if (name.empty()) return err(with("Path for ", purpose, " must include a file name"));
    candidate = canonical_parent / name;
  } else {
    candidate = fs::canonical(fs::path(trimmed), ec);
    if (ec) return err(with("Failed to resolve path for ", purpose, quoted(trimmed) + os_error_text(ec)));
  }

  bool allowed = false;
  for (const auto& root : roots) {
    std::error_code root_ec;
    const fs::path canonical_root = fs::canonical(root, root_ec);
    if (root_ec) continue;
    if (inside(candidate, canonical_root)) {
      allowed = true;
      break;
    }
  }
  if (!allowed) {
    return err(with("Path for ", purpose, " must stay inside app data, config, Downloads, Documents, or Desktop"));
  }
  if (use == JsonPathUse::Write && is_own_file(candidate, paths)) {
    return err(with("Path for ", purpose, " must not replace one of the application's own files"));
  }
  if (use == JsonPathUse::Read) {
    struct stat info {};
    if (::stat(candidate.c_str(), &info) != 0) {
      const std::error_code stat_ec(errno, std::generic_category());
      return err(with("Failed to read metadata for ", purpose, quoted(candidate.string()) + os_error_text(stat_ec)));
    }
    if (!S_ISREG(info.st_mode)) return err(with("Path for ", purpose, " must point to a file"));
    if (static_cast<std::uint64_t>(info.st_size) > MAX_USER_JSON_BYTES) return err(limit_message(purpose));
  }
  return candidate;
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
      const int saved = errno;
      ::close(fd);
      return err(std::string("Failed to read file: ") + std::strerror(saved));
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > MAX_USER_JSON_BYTES) {
      ::close(fd);
      return err(limit_message(purpose));
    }
  }
  ::close(fd);
  if (!unicode::is_valid_utf8(text)) return err("Failed to read file: stream did not contain valid UTF-8");
  return text;
}

Result<void> replace_user_file(const fs::path& path, std::string_view text) {
  // Opened without blocking and emptied only once it shows as a regular
  // file: a FIFO or device at the path is refused, never waited on or
  // truncated.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return err(os_error_text(std::error_code(errno, std::generic_category())));
  auto fail = [fd](int code) -> Result<void> {
    ::close(fd);
    return err(os_error_text(std::error_code(code, std::generic_category())));
  };
  if (!is_regular_file(fd)) {
    ::close(fd);
    return err(std::string("not a regular file"));
  }
  if (::ftruncate(fd, 0) != 0) return fail(errno);
  if (const int e = write_all(fd, text); e != 0) return fail(e);
  if (::close(fd) != 0) return err(os_error_text(std::error_code(errno, std::generic_category())));
  return ok();
}

Result<void> write_user_json_file(const fs::path& path, std::string_view text) {
  auto written = replace_user_file(path, text);
  if (written.is_err()) return err("Failed to write file: " + written.error());
  return ok();
}

}  // namespace brindlow::diagnostics
