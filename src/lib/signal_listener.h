#pragma once
// SIGUSR1 and SIGUSR2 as input: a signal handler writes the signal's number
// into a self-pipe, and one detached thread reads it, logs it and hands it
// to the hook (start-up's hook queues the dictation toggle).
//
// The handlers are process-wide, so only one listener can exist per process;
// a second `start` fails. The thread and the pipe live until the process ends.
#include <functional>

#include "common/result.h"

namespace brindlow::lib {

using SignalHook = std::function<void(int signal_number)>;

// Installs the handlers and starts the reading thread. Errors: "signal
// listener already running", or the system's text when the pipe or a
// handler cannot be set up (nothing stays installed then).
Result<void> start_signal_listener(SignalHook hook);

}  // namespace brindlow::lib
