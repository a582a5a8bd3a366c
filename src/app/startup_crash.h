#pragma once
// The start-up crash log, "startup-crash.log" in the log folder: one record
// per panic or fatal error for the whole life of the process. It is only ever
// appended to, so every earlier record survives.

#include <chrono>
#include <filesystem>
#include <string>

namespace brindlow::app {

inline constexpr const char* STARTUP_CRASH_LOG = "startup-crash.log";

// "[SystemTime { tv_sec: S, tv_nsec: N }] MESSAGE\n"
std::string startup_crash_record(std::chrono::system_clock::time_point now, const std::string& message);

// Appends one record to the crash log of the current environment's log
// folder. Every failure (no home folder, folder creation, open, write) is
// swallowed: this runs while the process is already failing.
void append_startup_crash_record(const std::string& message);

// Makes every panic append a record before the previous hook runs, and turns
// an uncaught exception (exit status 101) or a fatal signal into a record
// too. A fatal signal writes exactly one record for the life of the process
// (its line, then the faulting thread's id and name, the fault's address
// and instruction, and after the clean-up the thread's frames, one a line),
// runs the armed crash clean-up (os/crash_cleanup.h: the output mute of a
// recording is undone so), then the handler that was there before ours runs
// and the process ends by the signal's default action; a handler installed
// later that calls ours, or a fault in another thread meanwhile, only ends
// the process. An uncaught exception runs the clean-up too. The handler runs
// on the thread's own signal stack (process/fatal_signal_stack.h), which the
// calling thread gets here, so that a stack overflow is recorded too.
void install_startup_panic_hook();

// Puts the fatal-signal handler back in front where a library (the web
// engine, once its first page loads) installed its own over it, without a
// signal stack: a stack overflow would otherwise end the process with no
// record and the output left muted. The library's handler is given the
// SIGSEGV and SIGBUS faults first, as it provokes some of its own and mends
// them; one it does not mend, and a stack overflow, are recorded as before.
// Main thread; cheap when nothing changed.
void reassert_fatal_signal_handlers();

}  // namespace brindlow::app
