#pragma once
// A program to run should the process die of a fault: what undoes a change
// to the machine outside the process (the output mute during a recording)
// that only a clean exit would otherwise undo. Everything the run needs is
// prepared when it is armed, because the fault handler that runs it may
// only make async-signal-safe calls: no allocation, no lock, no search of
// the executable path.
//
// One program at a time for the whole process; arming replaces it.
#include <string>
#include <vector>

namespace brindlow::os {

// `argv[0]` must be an absolute path. Too long a list (more than 4 KiB of
// text or 31 arguments) or an empty one disarms instead. Returns whether
// something is armed now.
bool arm_crash_cleanup(const std::vector<std::string>& argv);
void disarm_crash_cleanup();
bool crash_cleanup_armed();

// Async-signal-safe. Runs the armed program once (it is disarmed first) in a
// child with no signal blocked, its standard streams on /dev/null and the
// process's environment, and waits for it at most `limit_ms`; a child still
// running then is left to finish on its own. Nothing armed: returns at once.
void run_crash_cleanup(int limit_ms);

}  // namespace brindlow::os
