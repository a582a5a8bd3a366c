#pragma once
// The executable users start ("brindlow": the login item, a menu entry, a
// terminal) is a small launcher linked with nothing but the C library. It
// blocks SIGUSR1 and SIGUSR2 as its very first step and executes the program
// itself, which lies beside it. A blocked signal stays blocked and pending
// across exec, so a shortcut daemon that signals while the program's ~200
// libraries are still being mapped no longer ends it: the signal waits for
// the listener and arrives as one toggle. The process keeps its id and its
// argument list through the exec, and the program names itself "brindlow",
// so `pidof brindlow`, `ps` and a second launch find the one process.
//
// This header is read by the launcher too: constants only.

namespace brindlow::app {

// The program's file name, in the launcher's own folder.
inline constexpr const char* PROGRAM_FILE_NAME = "brindlow-app";
// The process name the program takes, the launcher's file name.
inline constexpr const char* PROCESS_NAME = "brindlow";
// Set by the launcher to its own path for the program, which starts the
// launcher (not itself) from the login item.
inline constexpr const char* LAUNCHER_ENV = "BRINDLOW_LAUNCHER";

}  // namespace brindlow::app
