#pragma once
// The one thread every recognition runs on. The runtime's matrix kernels
// keep a packing buffer per thread that ever ran them, as large as the
// largest product it packed, for as long as that thread lives; a
// recognition run on whichever thread of the blocking pool took the stop
// left such a buffer on each of them in turn, so the program grew by about
// a mebibyte each time a dictation landed on a pool thread it had not used
// yet, long after the tenth.
//
// Thread-safety: any thread may call it; calls run one after another in the
// order they came. A call made on the decode thread itself runs at once.

#include <functional>

namespace brindlow::speech::parakeet {

// Runs `work` on the decode thread and returns once it has; what it throws
// is thrown here.
void run_on_decode_thread(const std::function<void()>& work);

}  // namespace brindlow::speech::parakeet
