#pragma once
// Xlib reports protocol errors through one process-wide handler. Grabs are
// made with this trap in place, so a combination another client holds
// (BadAccess) is counted instead of ending the process; errors of other
// connections go on to the handler that was installed before. One trap
// serves every X connection of the process: two handlers swapped in and out
// from different threads would restore each other's.

#include <X11/Xlib.h>

#include <mutex>

namespace brindlow::os {

class X11ErrorTrap {
 public:
  explicit X11ErrorTrap(Display* display);
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;
  // Errors so far, after a round trip.
  int errors(Display* display);

 private:
  std::lock_guard<std::mutex> lock_;
};

}  // namespace brindlow::os
