#include "security/user_json_path.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/os_error.h"
#include "common/read_all.h"
#include "common/store_file.h"
#include "common/unicode.h"

namespace brindlow::security {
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

std::string outside_message(std::string_view purpose) {
  return with("Path for ", purpose, " must stay inside app data, config, Downloads, Documents, or Desktop");
}

// The stores the application keeps at the top of its data folder; every
// folder below it (recordings, models, caches, logs) is the application's
// too. An export written over one would be read back as that store.
constexpr const char* OWN_STORE_FILES[] = {
    "settings_store.json",    "dictionary.json",      "adaptive_vocabulary.json", "correction_counts.json",
    "voice_profile.json",     "session_glossary.json", "history_pending.json",    "output_mute_state.json",
};

// A path elsewhere may be another name of a store (a hard link): what
// counts is the file, by its device and inode, not its name.
bool same_file_as_a_store(const fs::path& candidate, const fs::path& data) {
  struct stat target {};
  if (::stat(candidate.c_str(), &target) != 0) return false;
  std::error_code ec;
  for (fs::directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat own {};
    if (::lstat(it->path().c_str(), &own) != 0 || !S_ISREG(own.st_mode)) continue;
    if (own.st_dev == target.st_dev && own.st_ino == target.st_ino) return true;
  }
  return false;
}

bool is_own_file(const fs::path& candidate, const AppPaths& paths) {
  if (paths.data_dir.empty()) return false;
  std::error_code ec;
  const fs::path data = fs::canonical(paths.data_dir, ec);
  if (ec) return false;
  if (!inside(candidate, data)) return same_file_as_a_store(candidate, data);
  if (candidate.parent_path() != data) return true;
  const std::string name = candidate.filename().string();
  return std::any_of(std::begin(OWN_STORE_FILES), std::end(OWN_STORE_FILES),
                     [&](const char* own) { return name == own; }) ||
         same_file_as_a_store(candidate, data);
}

// Inside one of `roots`, as written or as the root resolves.
bool written_inside_a_root(const fs::path& written, const std::vector<fs::path>& roots) {
  for (const auto& root : roots) {
    if (inside(written, root.lexically_normal())) return true;
    std::error_code ec;
    const fs::path canonical_root = fs::canonical(root, ec);
    if (!ec && inside(written, canonical_root)) return true;
  }
  return false;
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
  // The place first, from the path as written: a path written outside the
  // allowed folders gets the same answer whether anything is there or not,
  // so the answer tells nothing about the rest of the disk. (Written through
  // a link elsewhere, it may still resolve inside them.)
  const bool written_in_place = written_inside_a_root(written.lexically_normal(), roots);
  const auto refuse = [&](std::string message) {
    return err(written_in_place ? std::move(message) : outside_message(purpose));
  };
  struct stat link_info {};
  const bool exists = ::lstat(written.c_str(), &link_info) == 0;
  if (exists && S_ISLNK(link_info.st_mode)) return refuse(with("Path for ", purpose, " must not be a symbolic link"));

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
      return refuse(with("Failed to resolve parent directory for ", purpose, quoted(parent.string()) + os_error_text(ec)));
    }
    if (name.empty()) return err(with("Path for ", purpose, " must include a file name"));
    candidate = canonical_parent / name;
  } else {
    candidate = fs::canonical(fs::path(trimmed), ec);
    if (ec) return refuse(with("Failed to resolve path for ", purpose, quoted(trimmed) + os_error_text(ec)));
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
  if (!allowed) return err(outside_message(purpose));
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
  if (fd < 0) return err("Failed to read file: " + os_error_message(errno));
  if (!is_regular_file(fd)) {
    ::close(fd);
    return err(std::string("Failed to read file: not a regular file"));
  }
  std::string text;
  const int failed = read_all(fd, text, MAX_USER_JSON_BYTES);
  ::close(fd);
  if (failed != 0) return err("Failed to read file: " + os_error_message(failed));
  if (text.size() > MAX_USER_JSON_BYTES) return err(limit_message(purpose));
  if (!unicode::is_valid_utf8(text)) return err("Failed to read file: stream did not contain valid UTF-8");
  return text;
}

Result<void> replace_user_file(const fs::path& path, std::string_view text) {
  // Only a regular file is replaced: a FIFO, device or folder at the path
  // is refused. The new text goes to a file of its own, renamed over the
  // path: whatever else names the old file (a hard link to a store) keeps
  // what it held.
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return err(std::string("not a regular file"));
  return replace_store_file(path, text);
}

Result<void> write_user_json_file(const fs::path& path, std::string_view text) {
  auto written = replace_user_file(path, text);
  if (written.is_err()) return err("Failed to write file: " + written.error());
  return ok();
}

}  // namespace brindlow::security
