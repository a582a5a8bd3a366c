/*
 * Deletes leftover secret files from one folder under the data directory, then the folder itself
 * if nothing else is in it. The path is checked first and opened once. The listings, the type
 * checks and the file removals then go through that one descriptor, so they keep acting on the
 * same folder even if its path is renamed meanwhile. A second listing decides whether the folder
 * may go.
 */
#include "security/legacy_secret_purge.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "common/os_error.h"
#include "common/unique_fd.h"

namespace brindlow::security {
namespace {

struct DirCloser { void operator()(DIR* d) const { ::closedir(d); } };
using DirPtr = std::unique_ptr<DIR, DirCloser>;

bool has_secret_extension(const char* name) {
  const char* dot = std::strrchr(name, '.');
  // The last dot decides, and a name that is nothing but the extension does not count: "a.secret"
  // matches, "a.secret.bak" and ".secret" do not.
  return dot && dot != name && std::strcmp(dot + 1, "secret") == 0;
}

bool is_dot_entry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// Opens the folder itself, refusing a link in its last component, so that the
// listing and the removals below act on the folder that was inspected.
Result<DirPtr> open_listing(int dir_fd, const char* message) {
  // Opening "." gives a new open file description with its own read position, so the second
  // listing starts at the first entry. A dup of dir_fd would share the position that the first
  // listing left at the end.
  UniqueFd fd(::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return err(std::string(message) + os_error_message(errno));
  DIR* d = ::fdopendir(fd.get());
  if (!d) return err(std::string(message) + os_error_message(errno));
  fd.release();  // the listing owns it now
  return DirPtr(d);
}

}  // namespace

Result<std::uint64_t> purge_legacy_plaintext_secret_dir(const AppPaths& paths) {
  if (paths.data_dir.empty())
    return err("Failed to resolve app data directory: the home folder is not known (HOME is unset)");
  const std::string folder = (paths.data_dir / LEGACY_SECRET_DIR_NAME).string();

  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return std::uint64_t{0};
  // stat follows links and lstat does not, so a link to an existing folder gets past the call
  // above and is then refused by the S_ISDIR test.
  if (::lstat(folder.c_str(), &st) != 0) return err("Failed to inspect legacy secret directory: " + os_error_message(errno));
  if (!S_ISDIR(st.st_mode)) return err("Refusing to purge an unsafe legacy secret path");

  const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  const int dir_fd = dir.get();
  if (dir_fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) return err("Refusing to purge an unsafe legacy secret path");
    return err("Failed to read legacy secret directory: " + os_error_message(errno));
  }

  std::uint64_t removed = 0;
  {
    auto listing = open_listing(dir_fd, "Failed to read legacy secret directory: ");
    if (listing.is_err()) return std::move(listing).take_error();
    for (;;) {
      // readdir returns null both at the end and on failure; only an errno cleared beforehand
      // tells the two apart.
      errno = 0;
      dirent* entry = ::readdir(listing->get());
      if (!entry) {
        if (errno != 0) return err("Failed to inspect legacy secret entry: " + os_error_message(errno));
        break;
      }
      if (is_dot_entry(entry->d_name)) continue;
      struct stat est {};
      if (::fstatat(dir_fd, entry->d_name, &est, AT_SYMLINK_NOFOLLOW) != 0)
        return err("Failed to inspect legacy secret entry type: " + os_error_message(errno));
      if (!has_secret_extension(entry->d_name)) continue;
      // A subfolder named "x.secret" is passed over here, and its presence then keeps the parent
      // folder from being removed below.
      if (!S_ISREG(est.st_mode) && !S_ISLNK(est.st_mode)) continue;
      if (::unlinkat(dir_fd, entry->d_name, 0) != 0)
        return err("Failed to remove legacy plaintext secret: " + os_error_message(errno));
      ++removed;
    }
  }

  // The first pass cannot answer whether the folder is empty: it skips entries that stay, and
  // others may have been added since.
  auto recheck = open_listing(dir_fd, "Failed to re-check legacy secret directory: ");
  if (recheck.is_err()) return std::move(recheck).take_error();
  bool empty = true;
  for (;;) {
    errno = 0;
    dirent* entry = ::readdir(recheck->get());
    if (!entry) {
      if (errno != 0) return err("Failed to re-check legacy secret directory: " + os_error_message(errno));
      break;
    }
    if (!is_dot_entry(entry->d_name)) {
      empty = false;
      break;
    }
  }
  if (empty && ::rmdir(folder.c_str()) != 0) return err("Failed to remove legacy secret directory: " + os_error_message(errno));
  return removed;
}

}  // namespace brindlow::security
