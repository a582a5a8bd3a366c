#pragma once
// Runs a function on a thread of its own that the kernel's file permission
// checks apply to, even when the tests run as root: the thread drops the
// capabilities that bypass them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) from
// its own effective set. Capabilities belong to a thread on Linux, so the
// rest of the test process keeps its own.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace brindlow::testing {

inline bool drop_file_permission_overrides_of_this_thread() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) data[cap / 32].effective &= ~(1u << (cap % 32));
  return ::syscall(SYS_capset, &header, data) == 0;
}

// False, with `f` not run, when the capabilities could not be dropped.
template <class F>
[[nodiscard]] bool run_without_file_permission_overrides(F&& f) {
  bool ran = false;
  std::thread thread([&] {
    if (!drop_file_permission_overrides_of_this_thread()) return;
    f();
    ran = true;
  });
  thread.join();
  return ran;
}

}  // namespace brindlow::testing
