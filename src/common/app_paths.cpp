/*
 * Works out the application's folders, either from the environment or under a given root, where no
 * variable is consulted. The data and config bases are settled first, because the log folder and
 * the user-dirs lookup derive from them. A lookup that fails yields a fallback or an empty path,
 * not an error, and no folder is created here.
 */
#include "common/app_paths.h"

#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>

namespace brindlow {
namespace fs = std::filesystem;

namespace {

// Unset and set-but-empty variables come out alike, so callers test only for empty.
std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// Reads one XDG_<NAME>_DIR="$HOME/..." line of user-dirs.dirs.
fs::path user_dir(const fs::path& home, const fs::path& config_home, std::string_view key,
                  const char* fallback) {
  // If the file cannot be opened, the loop does not run and the fallback under home is used.
  std::ifstream in(config_home / "user-dirs.dirs");
  std::string line;
  const std::string prefix = std::string(key) + "=\"";
  while (std::getline(in, line)) {
    // The size test rejects a line ending right after the opening quote, which would otherwise
    // pass for the closing one and make the length below wrap around.
    if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    // "$HOME/Music" leaves "/Music"; relative_path drops the slash, since joining an absolute path
    // would discard home.
    if (value.rfind("$HOME", 0) == 0) return home / fs::path(value.substr(5)).relative_path();
    if (!value.empty() && value.front() == '/') return value;
  }
  return home / fallback;
}

fs::path find_resource_dir() {
  if (auto override_dir = env_or_empty("BRINDLOW_RESOURCE_DIR"); !override_dir.empty()) return override_dir;
  fs::path exe = current_executable_path();
  if (!exe.empty()) {
    // For /opt/x/bin/app this tries /opt/x/bin/resources, /opt/x/resources, then
    // /opt/x/share/brindlow/resources.
    for (const fs::path& candidate : {exe.parent_path() / "resources",
                                      exe.parent_path().parent_path() / "resources",
                                      exe.parent_path().parent_path() / "share" / "brindlow" / "resources"}) {
      std::error_code ec;
      if (fs::is_directory(candidate, ec)) return candidate;
    }
  }
#ifdef BRINDLOW_DEFAULT_RESOURCE_DIR
  return BRINDLOW_DEFAULT_RESOURCE_DIR;
#else
  return {};
#endif
}

}  // namespace

AppPaths AppPaths::from_environment() {
  AppPaths paths;
  paths.home_dir = env_or_empty("HOME");
  fs::path data_home = env_or_empty("XDG_DATA_HOME");
  fs::path config_home = env_or_empty("XDG_CONFIG_HOME");
  // Without HOME both bases must be given, or a default would become a relative path; one missing
  // base leaves everything but resource_dir empty.
  if (paths.home_dir.empty() && (data_home.empty() || config_home.empty())) {
    paths.resource_dir = find_resource_dir();
    return paths;
  }
  if (data_home.empty()) data_home = paths.home_dir / ".local" / "share";
  if (config_home.empty()) config_home = paths.home_dir / ".config";
  paths.data_dir = data_home / BUNDLE_IDENTIFIER;
  paths.log_dir = paths.data_dir / "logs";
  paths.config_dir = config_home / BUNDLE_IDENTIFIER;
  paths.resource_dir = find_resource_dir();
  // With no home the fallbacks would be relative, so these three stay empty.
  if (!paths.home_dir.empty()) {
    paths.downloads_dir = user_dir(paths.home_dir, config_home, "XDG_DOWNLOAD_DIR", "Downloads");
    paths.documents_dir = user_dir(paths.home_dir, config_home, "XDG_DOCUMENTS_DIR", "Documents");
    paths.desktop_dir = user_dir(paths.home_dir, config_home, "XDG_DESKTOP_DIR", "Desktop");
  }
  return paths;
}

AppPaths AppPaths::under_root(const fs::path& root, const fs::path& resource_dir) {
  AppPaths paths;
  paths.home_dir = root / "home";
  paths.data_dir = root / "data" / BUNDLE_IDENTIFIER;
  paths.log_dir = paths.data_dir / "logs";
  paths.config_dir = root / "config" / BUNDLE_IDENTIFIER;
  paths.resource_dir = resource_dir.empty() ? root / "resources" : resource_dir;
  paths.downloads_dir = paths.home_dir / "Downloads";
  paths.documents_dir = paths.home_dir / "Documents";
  paths.desktop_dir = paths.home_dir / "Desktop";
  return paths;
}

fs::path current_executable_path() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

}  // namespace brindlow
