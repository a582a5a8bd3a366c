#pragma once
// The shell's plug-ins in their fixed order of registration. Each is either a
// Linux facility made ready here or an explicit no-op that logs why it has
// nothing to do on this platform.

#include <string>
#include <vector>

#include "os/autostart.h"
#include "shell/builder.h"

namespace brindlow::app {

// Registered by the "OS information" plug-in.
struct OsInfo {
  std::string os_type;   // "linux"
  std::string version;   // kernel release
  std::string arch;      // machine, "x86_64"
  std::string hostname;
};

std::vector<shell::Plugin> shell_plugins();

}  // namespace brindlow::app
