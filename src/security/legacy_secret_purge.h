#pragma once
// Removal of the plaintext secret files an obsolete build left in the
// application data folder. Runs once at start-up, before the settings load.
//
// Only entries named "*.secret" that are regular files or symbolic links are
// removed (a link itself, never its target); the folder is removed when that
// leaves it empty. A folder that is itself a symbolic link is refused, so the
// purge can never reach outside the data folder.
// Thread-safety: no state; the file system is the only thing shared.

#include <cstdint>

#include "common/app_paths.h"
#include "common/result.h"

namespace brindlow::security {

inline constexpr const char* LEGACY_SECRET_DIR_NAME = "local-tavro-secrets";

// The number of files removed; 0 when there is no such folder. The first
// failure ends the purge with its message; what was removed stays removed.
Result<std::uint64_t> purge_legacy_plaintext_secret_dir(const AppPaths& paths);

}  // namespace brindlow::security
