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

}  // namespace brindlow::testing
