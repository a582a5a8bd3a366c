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
  return TRAP_PREVIOUS ? TRAP_PREVIOUS(display, error) : 0;
}

}  // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) : lock_(TRAP_MUTEX) {
  TRAP_DISPLAY = display;
  TRAP_ERRORS = 0;
  TRAP_PREVIOUS = XSetErrorHandler(trap_handler);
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
