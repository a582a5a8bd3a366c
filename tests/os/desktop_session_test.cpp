/*
 * Checks how a Wayland session is told from the environment, with a table of variable sets passed
 * in through a lookup function, so the real environment of the test run plays no part.
 */
#include "os/desktop_session.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace brindlow::os {
namespace {

TEST(DesktopSession, TheSessionTypeDecidesAndAWaylandDisplayOnlyWithoutOne) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    bool wayland;
  };
  const Case cases[] = {
      {"wayland session", {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}}, true},
      {"wayland session without a display variable", {{"XDG_SESSION_TYPE", "wayland"}}, true},
      {"x11 session started from a wayland one", {{"XDG_SESSION_TYPE", "x11"}, {"WAYLAND_DISPLAY", "wayland-0"}}, false},
      {"only a wayland display", {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
      {"empty session type falls back to the display", {{"XDG_SESSION_TYPE", ""}, {"WAYLAND_DISPLAY", "wayland-1"}}, true},
      {"empty display", {{"WAYLAND_DISPLAY", ""}}, false},
      {"nothing set", {}, false},
      {"tty session", {{"XDG_SESSION_TYPE", "tty"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Answers like getenv: null for a variable that is not set, but an empty string for one set to
    // nothing, so the table can tell the two apart. The pointers stay valid because the case
    // outlives the call.
    auto lookup = [&](const char* name) -> const char* {
      auto found = c.env.find(name);
      return found == c.env.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(is_wayland_session(lookup), c.wayland);
  }
}

}  // namespace
}  // namespace brindlow::os
