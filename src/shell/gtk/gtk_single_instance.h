#pragma once
// One process per user: a GApplication that owns the application id on the
// session bus. A later launch finds the name taken, hands its command line
// to the owner over the bus, waits for the owner's answer and ends.

#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "shell/shell.h"

namespace brindlow::shell::gtk {

struct InstanceClaim {
  InstanceRole role = InstanceRole::Primary;
  // Holds the name while the primary lives.
  std::shared_ptr<void> keep_alive;
};

// The program's arguments: `configured` when given, else the kernel's record.
std::vector<std::string> own_arguments(const std::vector<std::string>& configured);

// Main thread; the handler runs there for every forwarded launch.
Result<InstanceClaim> claim_session_bus_instance(const std::string& app_id, const std::vector<std::string>& args,
                                                 SecondLaunchHandler handler);

}  // namespace brindlow::shell::gtk
