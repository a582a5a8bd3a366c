#pragma once
// A lock every test run on this machine shares by name, for what the machine
// has only once: the fixed ports of the local language-model servers. ctest
// keeps the tests of one run apart with RESOURCE_LOCK; two runs at once (two
// checkouts, or two `make test` in one) need this as well, or one run's
// stand-in answers on the port the other's test expects to be free.
//
// Held from construction to destruction (or the process's end); waits while
// another process holds it. The lock file stays in /tmp, empty.

#include <string>

namespace brindlow::testing {

class MachineWideLock {
 public:
  explicit MachineWideLock(const std::string& name);
  ~MachineWideLock();
  MachineWideLock(const MachineWideLock&) = delete;
  MachineWideLock& operator=(const MachineWideLock&) = delete;

  // False when the lock file could not be opened or locked (`error` says why).
  bool held() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

}  // namespace brindlow::testing
