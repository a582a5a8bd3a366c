#include "common/heap.h"

#include <malloc.h>

namespace brindlow {

void pad_heap_top_for_long_texts() {
  constexpr int PAD_BYTES = 4 << 20;
  constexpr int MAPPED_FROM_BYTES = 32 << 20;
  // A refusal leaves the allocator's defaults, slower for long texts and
  // nothing worse.
  (void)mallopt(M_TOP_PAD, PAD_BYTES);
  (void)mallopt(M_MMAP_THRESHOLD, MAPPED_FROM_BYTES);
}

}  // namespace brindlow
