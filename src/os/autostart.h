#pragma once
// The login item: whether the desktop starts this program when the user logs
// in. The Linux implementation is an XDG autostart entry
// (os/linux/xdg_autostart.h); tests use os/fake/fake_autostart.h.
//
// Thread-safety: implementations do not serialise their calls; start-up and
// the settings command each make one call at a time.

#include <string>
#include <vector>

#include "common/result.h"

namespace brindlow::os {

// Registered by the shell's "autostart" plug-in: how the login item starts us.
struct AutostartConfig {
  std::vector<std::string> args;
};

class Autostart {
 public:
  virtual ~Autostart() = default;
  // Makes the login item start the program. Errors name what could not be
  // written.
  virtual Result<void> enable() const = 0;
  // Removes the login item; a missing one fails with "... (os error 2)".
  virtual Result<void> disable() const = 0;
  virtual bool is_enabled() const = 0;
};

}  // namespace brindlow::os
