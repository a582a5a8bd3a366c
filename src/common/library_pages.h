#pragma once
// A library the program opens for one step of a dictation keeps the code and
// constant tables that step ran mapped for the rest of the process: the
// speech runtime's are some 22 MiB, held between dictations that may be
// hours apart. They are clean file pages, so they can be taken out of the
// process's page tables while it idles (the page cache keeps them, unless
// the system needs the memory) and mapped again before they are needed.
//
// Thread-safety: every call may run on any thread, at the same time as the
// library's own code; a page released while something runs it is faulted
// back in, which only costs time.

#include <cstddef>

namespace brindlow {

// Takes the pages of the read-only segments of the loaded library that holds
// `inside` (any of its functions) that are mapped now out of the page
// tables, and remembers them for restore_library_pages. Pages a debugger or
// anything else made private copies of are left alone. Returns the bytes
// released; 0 when no library holds `inside` or the page map cannot be read.
std::size_t release_library_pages(const void* inside);

// Maps again what the releases since the last restore took out, of every
// library; returns the bytes it went over. Nothing when nothing is released.
std::size_t restore_library_pages();

// Whether a release is waiting for its restore.
bool library_pages_released();

// restore_library_pages on a thread of its own when a release waits for it:
// a dictation's press calls it, so that its stop finds the pages mapped.
void restore_library_pages_in_background();

}  // namespace brindlow
