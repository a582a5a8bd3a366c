#pragma once
// AppPaths: every folder the application reads or writes, resolved once.
// On this platform the bundle's Application Support and Logs folders map to
// XDG folders; tests build one pointing at a temporary directory.

#include <filesystem>
#include <string>

namespace brindlow {

inline constexpr const char* BUNDLE_IDENTIFIER = "com.brindlow.desktop";

struct AppPaths {
  std::filesystem::path home_dir;
  std::filesystem::path data_dir;      // $XDG_DATA_HOME/com.brindlow.desktop
  std::filesystem::path log_dir;       // data_dir/logs
  std::filesystem::path config_dir;    // $XDG_CONFIG_HOME/com.brindlow.desktop
  std::filesystem::path resource_dir;  // holds models/, sounds/, model_catalog.json
  std::filesystem::path downloads_dir;
  std::filesystem::path documents_dir;
  std::filesystem::path desktop_dir;

  // From HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and the XDG user-dirs file;
  // BRINDLOW_RESOURCE_DIR overrides the resource folder. An empty home_dir
  // means HOME was unset and nothing under it can be resolved.
  static AppPaths from_environment();

  // Everything under one root, as a test wants it.
  static AppPaths under_root(const std::filesystem::path& root,
                             const std::filesystem::path& resource_dir = {});
};

// The path of the running executable, or empty when it cannot be read.
std::filesystem::path current_executable_path();

}  // namespace brindlow
