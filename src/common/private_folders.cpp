/*
 * Creates the application's private folders and sets the modes of those folders and of the log
 * files. make_private_folders drives the work: it takes the list from private_folders, creates
 * what is absent, then has tighten correct the mode through an open descriptor. The data folder
 * comes before its subfolders, so it is made with the private mode and not as a missing parent
 * with the default one. A failure becomes a text in the result and the next entry is still tried.
 */
#include "common/private_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include "common/os_error.h"

namespace brindlow {
namespace fs = std::filesystem;

namespace {

constexpr mode_t PRIVATE_FOLDER_MODE = 0700;
constexpr mode_t PRIVATE_FILE_MODE = 0600;

// Opens without following a final link (unless asked), checks the kind and
// the owner on the open descriptor, so what is changed is what was checked.
std::optional<std::string> tighten(const fs::path& path, bool folder, bool follow_link) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, and O_NOCTTY
  // keeps a terminal from becoming the controlling one.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (follow_link ? 0 : O_NOFOLLOW);
  if (folder) flags |= O_DIRECTORY;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    // Absent, a link, or not of the kind: nothing of ours to change.
    if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) return std::nullopt;
    return path.string() + ": " + os_error_message(errno);
  }
  std::optional<std::string> problem;
  struct stat st {};
  const mode_t wanted = folder ? PRIVATE_FOLDER_MODE : PRIVATE_FILE_MODE;
  if (::fstat(fd, &st) != 0) {
    problem = path.string() + ": " + os_error_message(errno);
  } else if (st.st_uid == ::geteuid() && (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) &&
             (st.st_mode & 07777) != wanted) {
    if (::fchmod(fd, wanted) != 0) problem = path.string() + ": " + os_error_message(errno);
  }
  ::close(fd);
  return problem;
}

}  // namespace

std::vector<fs::path> private_folders(const AppPaths& paths) {
  std::vector<fs::path> folders;
  if (!paths.data_dir.empty()) {
    folders.push_back(paths.data_dir);
    for (const char* name : {"logs", "recordings", "models"}) folders.push_back(paths.data_dir / name);
  }
  // The usual log folder is already listed above, so it is added only when it differs.
  if (!paths.log_dir.empty() && paths.log_dir != paths.data_dir / "logs") folders.push_back(paths.log_dir);
  return folders;
}

Result<void> create_private_folder(const fs::path& folder) {
  std::error_code ec;
  // symlink_status looks at the link itself, so even a dangling link counts as existing and is
  // left alone.
  if (fs::exists(fs::symlink_status(folder, ec))) return ok();
  if (folder.has_parent_path()) {
    fs::create_directories(folder.parent_path(), ec);
    if (ec) return err(ec.message());
  }
  // EEXIST means something else created the entry after the check above, which is no failure here.
  if (::mkdir(folder.c_str(), PRIVATE_FOLDER_MODE) != 0 && errno != EEXIST) return err(os_error_message(errno));
  return ok();
}

std::vector<std::string> make_private_folders(const AppPaths& paths) {
  std::vector<std::string> problems;
  auto note = [&](std::optional<std::string> problem) {
    if (problem) problems.push_back(std::move(*problem));
  };
  const auto folders = private_folders(paths);
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (auto made = create_private_folder(folders[i]); made.is_err()) {
      problems.push_back(folders[i].string() + ": " + made.error());
      continue;
    }
    note(tighten(folders[i], true, i == 0));
  }
  if (!paths.log_dir.empty()) {
    std::error_code ec;
    for (fs::directory_iterator it(paths.log_dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code kind;
      // is_regular_file follows links, hence the separate link test; tighten checks again on the
      // descriptor, since the entry may change in between.
      if (it->is_regular_file(kind) && !it->is_symlink(kind)) note(tighten(it->path(), false, false));
    }
  }
  return problems;
}

}  // namespace brindlow
