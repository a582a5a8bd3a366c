#include "os/linux/x11_error_trap.h"

namespace brindlow::os {

namespace {

std::mutex TRAP_MUTEX;
Display* TRAP_DISPLAY = nullptr;
int TRAP_ERRORS = 0;
XErrorHandler TRAP_PREVIOUS = nullptr;

int trap_handler(Display* display, XErrorEvent* error) {
  if (display == TRAP_DISPLAY) {
    ++TRAP_ERRORS;
    return 0;
  }
  return TRAP_PREVIOUS && TRAP_PREVIOUS != trap_handler ? TRAP_PREVIOUS(display, error) : 0;
}

}  // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) : lock_(TRAP_MUTEX) {
  TRAP_DISPLAY = display;
  TRAP_ERRORS = 0;
  // The toolkit saves the handler it finds when it pushes a trap of its own
  // and puts it back when it pops it: one pushed while ours was in place
  // leaves ours installed after we have gone. Taking that for the handler
  // before us would make ours call itself for the next error of another
  // connection, until the stack runs out; the one before stays the one we
  // found first.
  const XErrorHandler found = XSetErrorHandler(trap_handler);
  if (found != trap_handler) TRAP_PREVIOUS = found;
}

X11ErrorTrap::~X11ErrorTrap() {
  XSetErrorHandler(TRAP_PREVIOUS);
  TRAP_DISPLAY = nullptr;
}

int X11ErrorTrap::errors(Display* display) {
  XSync(display, False);
  return TRAP_ERRORS;
}

}  // namespace brindlow::os
