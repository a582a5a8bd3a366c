#include "app/launcher_path.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "common/app_paths.h"
#include "app/program_launcher.h"

namespace brindlow::app {

namespace fs = std::filesystem;

namespace {

// Written once by `main` before any thread starts, read afterwards.
std::string& noted_launcher() {
  static std::string path;
  return path;
}

}  // namespace

void take_launcher_from_environment() {
  if (const char* value = std::getenv(LAUNCHER_ENV)) noted_launcher() = value;
  ::unsetenv(LAUNCHER_ENV);
}

fs::path user_facing_executable() { return choose_user_facing_executable(current_executable_path(), noted_launcher()); }

fs::path choose_user_facing_executable(const fs::path& self, const std::string& noted) {
  if (noted.empty() || self.empty()) return self;
  const fs::path launcher(noted);
  std::error_code ec;
  // Only the launcher beside this program: a note inherited from elsewhere
  // must not decide what the login item runs.
  if (!launcher.is_absolute() || !fs::is_regular_file(launcher, ec) || ::access(launcher.c_str(), X_OK) != 0) return self;
  std::error_code self_ec;
  const fs::path launcher_folder = fs::weakly_canonical(launcher.parent_path(), ec);
  const fs::path self_folder = fs::weakly_canonical(self.parent_path(), self_ec);
  if (ec || self_ec || launcher_folder != self_folder) return self;
  return launcher;
}

}  // namespace brindlow::app
