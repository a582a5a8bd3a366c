#pragma once
// Start-up blocks SIGUSR1 and SIGUSR2 in every thread so that they wait for
// the signal listener, and a program started from any of those threads
// would inherit the block across exec: it could then never be toggled,
// stopped or reloaded by those signals. Every spawn resets the mask.
#include <spawn.h>

namespace brindlow {

// Own: the child leads a process group of its own, so that it and whatever
// it starts can be ended together.
enum class ProcessGroup { Inherit, Own };

// Spawn attributes whose child starts with no signal blocked; hand `get()`
// to posix_spawn. Not copyable.
class UnblockedSpawnAttributes {
 public:
  explicit UnblockedSpawnAttributes(ProcessGroup group = ProcessGroup::Inherit);
  ~UnblockedSpawnAttributes();
  UnblockedSpawnAttributes(const UnblockedSpawnAttributes&) = delete;
  UnblockedSpawnAttributes& operator=(const UnblockedSpawnAttributes&) = delete;

  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// For a forked child before exec (async-signal-safe): no signal blocked.
void unblock_all_signals_in_child();

}  // namespace brindlow
