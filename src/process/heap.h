#pragma once
// How the process's heap gives memory back. The text rules copy a transcript
// once per pass, some sixty passes a finalisation; with the allocator's
// default 128 KiB pad every copy of a long transcript (a file transcription,
// an hour of dictation) grows the heap and the free after it trims it again,
// so each pass pays system calls and fresh page faults, and 100 KB of text
// cost three to four times what its passes compute. A 1 MiB pad keeps that
// much above the heap's top between passes: at most 1 MiB more resident
// memory per arena, in a process that holds a speech model of hundreds. Setting the pad
// stops the allocator from raising its own mmap threshold, so the threshold
// is set to the 32 MiB that rule reaches at most: copies of a transcript
// longer than 128 KiB would otherwise each be mapped and unmapped.
//
// The pad is kept by every arena, and the allocator opens an arena for each
// thread that meets a busy one, up to eight per processor; with the model
// loaded the program runs some 75 threads, so the pad's bound is the number
// of arenas the call allows (see heap.cpp).
//
// Thread-safety: call once, at the start of main, before other threads run.
// The arena bound is late once threads have taken arenas: those stay, and the
// allocator settles its limit for good once it holds more than eight. When main
// starts, the one thread the libraries started (the web engine's allocator,
// which keeps a heap of its own) has taken none.

namespace brindlow::process {

void tune_heap();

// The process's resident size now, in MiB (from /proc/self/statm); 0 when
// it cannot be read.
double resident_mib();

}  // namespace brindlow::process
