#pragma once
// A stack of its own for the fatal-signal handler of the calling thread: a
// thread that overflows its stack has none left for the handler, which
// would then fault again and end the process without its crash record and
// its clean-up (an output muted for a recording would stay muted). Handlers
// installed with SA_ONSTACK use it.
//
// Per thread: the main thread takes one when the handler is installed; the
// threads that run deep work (the dictation's coordinator and pipeline)
// take one when they start. The stack is given back when the thread ends.

namespace brindlow::process {

// Once per thread; later calls do nothing. False when no stack could be
// had (the handler then runs on the thread's own stack, as before).
bool ensure_fatal_signal_stack();

}  // namespace brindlow::process
