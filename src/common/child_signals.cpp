/*
 * Gives new processes an empty signal mask, through posix_spawn attributes or by a direct call
 * after fork.
 */
#include "common/child_signals.h"

#include <signal.h>

namespace brindlow {

UnblockedSpawnAttributes::UnblockedSpawnAttributes(ProcessGroup group) {
  posix_spawnattr_init(&attributes_);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes_, &none);
  // The mask and group stored in the attributes take effect only if their flags are set.
  short flags = POSIX_SPAWN_SETSIGMASK;
  if (group == ProcessGroup::Own) {
    flags |= POSIX_SPAWN_SETPGROUP;
    // Group 0 means the child's own process id.
    posix_spawnattr_setpgroup(&attributes_, 0);
  }
  posix_spawnattr_setflags(&attributes_, flags);
}

UnblockedSpawnAttributes::~UnblockedSpawnAttributes() { posix_spawnattr_destroy(&attributes_); }

void unblock_all_signals_in_child() {
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace brindlow
