#pragma once
// An X server (Xvfb) of one test's own, on a display number it picks itself.
// Keyboard focus, grabs and the clipboard belong to an X server, so tests
// that depend on them run on one of these rather than the shared display of
// scripts/test-env, where tests running beside them would interfere.

#include <sys/types.h>

#include <optional>
#include <string>

namespace brindlow::testing {

class PrivateXServer {
 public:
  // Starts Xvfb with one screen of `screen` ("WxHxD"); `display()` is empty
  // when it cannot start.
  explicit PrivateXServer(const std::string& screen = "1280x800x24");
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  // ":N" while the server runs.
  const std::optional<std::string>& display() const { return display_; }
  // Ends the server early (to test what happens when the display goes away).
  void stop();

 private:
  pid_t pid_ = -1;
  std::optional<std::string> display_;
};

// A private X server made this process's DISPLAY for the object's lifetime,
// for code under test that opens "the" display itself; the previous value
// comes back after.
class OwnDisplay {
 public:
  explicit OwnDisplay(const std::string& screen = "640x480x24");
  ~OwnDisplay();
  OwnDisplay(const OwnDisplay&) = delete;
  OwnDisplay& operator=(const OwnDisplay&) = delete;
  bool ok() const { return server_.display().has_value(); }

 private:
  PrivateXServer server_;
  std::optional<std::string> previous_;
};

// Types `keys` (xdotool's key names, "ctrl+space") on the current DISPLAY;
// a failure fails the calling test.
void type_keys_on_display(const std::string& keys);

}  // namespace brindlow::testing
