/*
 * Maps memory for the calling thread and registers it through sigaltstack as its alternate signal
 * stack. A thread-local record holds the mapping, and its destructor undoes both steps at thread
 * exit.
 */
#include "process/fatal_signal_stack.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

namespace brindlow::process {

namespace {

// Room for the record, the clean-up's spawn and a chained handler's frames.
constexpr std::size_t FATAL_SIGNAL_STACK_BYTES = 256 * 1024;

struct ThreadSignalStack {
  void* base = nullptr;
  std::size_t size = 0;
  bool tried = false;

  ~ThreadSignalStack() {
    if (!base) return;
    // Switched off before the unmapping: a signal arriving between the two calls would otherwise
    // run on unmapped memory.
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    ::munmap(base, size);
  }
};

thread_local ThreadSignalStack g_stack;

}  // namespace

bool ensure_fatal_signal_stack() {
  if (g_stack.tried) return g_stack.base != nullptr;
  g_stack.tried = true;
  stack_t current{};
  // A stack someone else gave this thread stays.
  if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return true;
  const long minimum = ::sysconf(_SC_SIGSTKSZ);
  // sysconf may return -1, which counts as 0 here, so the size is then 262144 bytes.
  const std::size_t size = std::max(FATAL_SIGNAL_STACK_BYTES, minimum > 0 ? static_cast<std::size_t>(minimum) : 0);
  void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (base == MAP_FAILED) return false;
  stack_t stack{};
  stack.ss_sp = base;
  stack.ss_size = size;
  if (::sigaltstack(&stack, nullptr) != 0) {
    ::munmap(base, size);
    return false;
  }
  // Recorded only after registration succeeds, so a failed attempt leaves the destructor nothing
  // to undo.
  g_stack.base = base;
  g_stack.size = size;
  return true;
}

}  // namespace brindlow::process
