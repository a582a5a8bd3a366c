#pragma once
// The modes of what holds a person's words: the data folder and its
// "logs", "recordings" and "models" are 0700, the files in the log folder
// 0600, whatever the session's default or an older run left.

#include <filesystem>
#include <string>
#include <vector>

#include "common/app_paths.h"
#include "common/result.h"

namespace brindlow {

// The data folder, "logs", "recordings" and "models" under it, and the log
// folder when it is elsewhere.
std::vector<std::filesystem::path> private_folders(const AppPaths& paths);

// Creates `folder` (and missing parents, with their default mode) so that
// `folder` itself is 0700. An existing folder is left as it is. Error: the
// file system's text.
Result<void> create_private_folder(const std::filesystem::path& folder);

// Run once at start, before anything is written: creates the private
// folders 0700, takes existing ones owned by this user to 0700 and the
// plain files directly in the log folder to 0600. A link or an entry owned
// by someone else is never changed (the data folder itself may be a link
// the person made, and is followed). Returns one text per entry it could
// not make private, for the log.
std::vector<std::string> make_private_folders(const AppPaths& paths);

}  // namespace brindlow
