#pragma once
// One process per user: a GApplication that owns the application id on the
// session bus. A later launch finds the name taken, hands its command line
// to the owner over the bus, waits for the owner's answer and ends.
//
// The claim is cheap (a bus connection and one name request), so the
// program makes it before it builds anything heavy: a forwarded launch then
// costs little more than starting the program.

#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "shell/shell.h"

namespace brindlow::shell::gtk {

// How long a second launch waits for the owner of the name to answer a ping
// before it gives up: a stopped or wedged first process must not hold it
// for the bus's default 25 s, and must never make it a second primary.
inline constexpr int OWNER_PING_TIMEOUT_MS = 5000;

struct InstanceClaim {
  InstanceRole role = InstanceRole::Primary;
  // Set when no session bus could be reached: the program runs alone and
  // second launches are not forwarded. Says why.
  std::string without_bus;
  // Holds the name while the primary lives.
  std::shared_ptr<void> keep_alive;
};

// The program's arguments: `configured` when given, else the kernel's record.
std::vector<std::string> own_arguments(const std::vector<std::string>& configured);

// Main thread. Primary: this process owns the name (or, with `without_bus`
// set, there is no bus to own it on). Forwarded: the running owner took the
// command line and answered. Error: the name is owned but its owner does not
// answer ("the running instance does not answer on the session bus: ...") or
// the bus refused the claim ("could not register on the session bus: ...");
// the caller must not start as a second primary.
Result<InstanceClaim> claim_session_bus_name(const std::string& app_id, const std::vector<std::string>& args);

// Main thread: from now on `handler` serves the launches forwarded to the
// primary `claim` (they wait, queued on the bus, until the loop runs).
void serve_second_launches(const InstanceClaim& claim, SecondLaunchHandler handler);

// Both steps at once, for a shell that claims the name itself.
Result<InstanceClaim> claim_session_bus_instance(const std::string& app_id, const std::vector<std::string>& args,
                                                 SecondLaunchHandler handler);

}  // namespace brindlow::shell::gtk
