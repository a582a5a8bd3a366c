#include "process/heap.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

namespace brindlow::process {

void tune_heap() {
  // The pad above a heap's top spares the finalisation's passes over a long
  // transcript from growing and trimming the heap at each pass (with the
  // default 128 KiB, 100 KB of text cost three to four times its
  // computation). It is also what each arena keeps resident between
  // dictations: 1 MiB ran those passes as fast as 4 MiB did in the same run,
  // and kept some 4 MiB less after twenty dictations.
  constexpr int PAD_BYTES = 1 << 20;
  constexpr int MAPPED_FROM_BYTES = 32 << 20;
  // Freed memory at the top of an arena other than the main one goes back
  // only down to the pad, and malloc_trim never shortens those tops, so each
  // arena a thread once used may keep up to PAD_BYTES resident for good. By
  // default the allocator allows eight arenas per processor (64 on eight),
  // and with the model loaded some 75 threads take them in turn: the
  // program's resident memory went on growing after the tenth dictation, by
  // a different amount and in different arenas at every run. Four arenas
  // bound those tops to 3 MiB. Two made the model runs of a meeting import
  // some 40% slower beside the same run's reference; four were as fast as
  // the default.
  constexpr int ARENA_COUNT = 4;
  // A refusal leaves the allocator's defaults, slower for long texts and
  // nothing worse.
  (void)mallopt(M_TOP_PAD, PAD_BYTES);
  (void)mallopt(M_MMAP_THRESHOLD, MAPPED_FROM_BYTES);
  (void)mallopt(M_ARENA_MAX, ARENA_COUNT);
}

double resident_mib() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  unsigned long size = 0;
  unsigned long resident = 0;
  const bool read = std::fscanf(statm, "%lu %lu", &size, &resident) == 2;
  std::fclose(statm);
  return read ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

}  // namespace brindlow::process
