#pragma once
// SIGUSR1 and SIGUSR2 as input: a signal handler writes the signal's number
// into a self-pipe, and one detached thread reads it, logs it and hands it
// to the hook (start-up's hook queues the dictation toggle).
//
// The handlers are process-wide, so only one listener can exist per process;
// a second `start` fails. The thread and the pipe live until the process ends.
#include <functional>

#include "common/result.h"

namespace brindlow::app {

using SignalHook = std::function<void(int signal_number)>;

// The environment variable WebKit's JavaScript engine reads for the signal
// that suspends its threads during a collection.
inline constexpr const char* JSC_GC_SIGNAL_ENV = "JSC_SIGNAL_FOR_GC";

// The real-time signal the engine gets unless the user's environment names
// one: SIGRTMIN + 6 (40 with glibc), which nothing else here uses.
int jsc_gc_signal();

// The process's first step, before any WebKit code runs:
// - WebKit's engine suspends threads with SIGUSR1 unless told otherwise, and
//   that is a dictation toggle here: this process's engine is given
//   `jsc_gc_signal()` directly, unless the environment names one in
//   JSC_SIGNAL_FOR_GC. The variable itself is not set: the web processes'
//   engines refuse it as an option, loudly, and their SIGUSR1 is not ours.
// - SIGUSR1 and SIGUSR2 are blocked, and their handlers installed, so one
//   that arrives during start-up waits for the listener instead of ending
//   the process. Programs the process starts get an empty mask back
//   (common/child_signals.h). `hold_dictation_signals` alone does this;
//   the executable calls it before the libraries' initialisers, some of
//   which start threads (threads inherit the mask), and before the C
//   library's own, which resets the environment a setting made then.
void prepare_process_signals();
void hold_dictation_signals();

// Installs the handlers and starts the reading thread, which takes the
// signals blocked by `prepare_process_signals` (one that waited meanwhile
// arrives then). Errors: "signal listener already running", or the system's
// text when the pipe or a handler cannot be set up (nothing stays installed
// then).
Result<void> start_signal_listener(SignalHook hook);

}  // namespace brindlow::app
