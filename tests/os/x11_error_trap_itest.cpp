#include "os/linux/x11_error_trap.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace brindlow::os {
namespace {

int g_toolkit_errors = 0;
int toolkit_handler(Display*, XErrorEvent*) {
  ++g_toolkit_errors;
  return 0;
}
int inner_toolkit_handler(Display*, XErrorEvent*) { return 0; }

// An unmapped id no client made: mapping it is a BadWindow error.
void make_an_error(Display* display) {
  XMapWindow(display, static_cast<Window>(0x7ffffff0));
  XSync(display, False);
}

// The toolkit pushes a trap of its own while ours is in place and pops it
// after ours has gone: ours is then the installed handler again, with no
// trap of ours open. The next trap must not take itself for the handler it
// chains to, or an error of the toolkit's connection recurses until the
// stack is gone.
TEST(X11ErrorTrap, ATrapLeftInstalledByTheToolkitStillHandsOtherConnectionsOn) {
  if (!std::getenv("BRINDLOW_TEST_DISPLAY")) GTEST_SKIP() << "needs the X display of scripts/test-env";
  Display* ours = XOpenDisplay(nullptr);
  Display* toolkit = XOpenDisplay(nullptr);
  ASSERT_NE(ours, nullptr);
  ASSERT_NE(toolkit, nullptr);
  const XErrorHandler before = XSetErrorHandler(toolkit_handler);

  XErrorHandler saved_by_the_toolkit = nullptr;
  {
    X11ErrorTrap trap(ours);
    saved_by_the_toolkit = XSetErrorHandler(inner_toolkit_handler);
  }
  XSetErrorHandler(saved_by_the_toolkit);

  g_toolkit_errors = 0;
  {
    X11ErrorTrap trap(ours);
    make_an_error(ours);
    EXPECT_EQ(trap.errors(ours), 1);
    make_an_error(toolkit);
    EXPECT_EQ(g_toolkit_errors, 1);
  }
  make_an_error(toolkit);
  EXPECT_EQ(g_toolkit_errors, 2);

  XSetErrorHandler(before);
  XCloseDisplay(toolkit);
  XCloseDisplay(ours);
}

}  // namespace
}  // namespace brindlow::os
