#include "common/child_signals.h"

#include <signal.h>

namespace brindlow {

UnblockedSpawnAttributes::UnblockedSpawnAttributes() {
  posix_spawnattr_init(&attributes_);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes_, &none);
  posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK);
}

UnblockedSpawnAttributes::~UnblockedSpawnAttributes() { posix_spawnattr_destroy(&attributes_); }

void unblock_all_signals_in_child() {
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace brindlow
