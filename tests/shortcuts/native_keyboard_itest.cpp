// The native keyboard backend on a real X display: keys typed through XTEST
// reach the handler as presses and releases, the registered combination is
// kept from the focused window, and every other key still reaches it.
//
// Each test runs on an X server of its own: the backend sees every key of
// its display, so keys typed by tests running in parallel on the shared
// display would reach it too.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <mutex>
#include <thread>
#include <tuple>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "shortcuts/native_keyboard.h"
#include "support/focused_x_window.h"
#include "support/private_x_server.h"
#include "support/subprocess.h"

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace brindlow::shortcuts {
namespace {

using Call = std::tuple<std::string, std::string, bool>;

constexpr const char* XVFB = "/usr/bin/Xvfb";
constexpr const char* XDOTOOL = "/usr/bin/xdotool";

// An Xvfb of the test's own, which picks a free display number itself; this
// process's DISPLAY points at it while it lives.
class PrivateDisplay {
 public:
  PrivateDisplay() : server_("640x480x24") {
    if (!server_.display()) return;
    name_ = *server_.display();
    if (const char* old = std::getenv("DISPLAY")) previous_ = old;
    setenv("DISPLAY", name_.c_str(), 1);
  }
  ~PrivateDisplay() {
    if (previous_) setenv("DISPLAY", previous_->c_str(), 1);
  }
  bool ok() const { return !name_.empty(); }
  const std::string& name() const { return name_; }
  void kill_server() { server_.stop(); }

 private:
  testing::PrivateXServer server_;
  std::string name_;
  std::optional<std::string> previous_;
};

class Calls {
 public:
  ShortcutHandler handler() {
    return [this](const std::string& id, const std::string& shortcut, bool pressed) {
      std::lock_guard lock(mutex_);
      calls_.emplace_back(id, shortcut, pressed);
      changed_.notify_all();
    };
  }
  std::vector<Call> wait_for(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return calls_.size() >= count; });
    return calls_;
  }
  std::vector<Call> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(calls_, {});
  }
  // Waits until `last` has come, then takes every call up to it.
  std::vector<Call> take_through(const Call& last, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return std::find(calls_.begin(), calls_.end(), last) != calls_.end(); });
    auto end = std::find(calls_.begin(), calls_.end(), last);
    if (end != calls_.end()) ++end;
    std::vector<Call> taken(calls_.begin(), end);
    calls_.erase(calls_.begin(), end);
    return taken;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
};

// A focused top-level window standing in for the user's application.
class FocusedWindow : public testing::FocusedXWindow {
 public:
  FocusedWindow() : FocusedXWindow(10, 10, KeyPressMask | KeyReleaseMask) {}
};

void xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{XDOTOOL};
  argv.insert(argv.end(), args.begin(), args.end());
  testing::ProcessOptions options;
  options.env["DISPLAY"] = std::getenv("DISPLAY");
  auto result = testing::run_process(argv, options);
  ASSERT_EQ(result.exit_code, 0) << result.err;
}

settings::ShortcutBinding binding(std::string id, std::string shortcut) {
  settings::ShortcutBinding b;
  b.id = std::move(id);
  b.current_binding = std::move(shortcut);
  return b;
}

bool contains(const std::vector<int>& codes, int code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// A display of the test's own with a focused window on it, and the backend
// started there with the given bindings registered.
struct KeyboardOnDisplay {
  // Call through ASSERT_NO_FATAL_FAILURE.
  void start(const std::vector<settings::ShortcutBinding>& bindings) {
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    window = std::make_unique<FocusedWindow>();  // on the display, which DISPLAY now names
    ASSERT_TRUE(window->ok());
    auto [started_state, report] = NativeKeyboardState::start(os::make_system_key_source(), calls.handler());
    state = std::move(started_state);
    auto started = report.recv_timeout(std::chrono::seconds(2));
    ASSERT_TRUE(started.has_value()) << "the key source did not report its start";
    ASSERT_TRUE(started->is_ok()) << started->error();
    for (const auto& b : bindings) ASSERT_TRUE(state->register_binding(b).is_ok()) << b.current_binding;
    ASSERT_TRUE(state->register_binding(binding(MARKER, "f9")).is_ok());
  }

  // The calls made before a press of the marker key (F9), without the
  // marker's own: the source delivers in order, so once the marker's release
  // is in, nothing pressed before it is still on its way.
  std::vector<Call> calls_before_marker() {
    xdotool({"key", "F9"});
    std::vector<Call> taken = calls.take_through({MARKER, "f9", false});
    const std::size_t before = taken.size();
    std::erase_if(taken, [](const Call& call) { return std::get<0>(call) == MARKER; });
    EXPECT_EQ(before - taken.size(), 2u) << "the marker's press and release";
    return taken;
  }
  static constexpr const char* MARKER = "marker";

  PrivateDisplay display;
  std::unique_ptr<FocusedWindow> window;
  Calls calls;
  // Last: it stops before the handler and the display go.
  std::shared_ptr<NativeKeyboardState> state;
};

TEST(NativeKeyboardOnX11, RegisteredHotkeyFiresAndIsSwallowedOtherKeysPass) {
  if (access(XVFB, X_OK) != 0 || access(XDOTOOL, X_OK) != 0) GTEST_SKIP() << "needs Xvfb and xdotool";
  KeyboardOnDisplay rig;
  ASSERT_NO_FATAL_FAILURE(rig.start({binding("transcribe", "ctrl+shift+k")}));

  const int k = rig.window->keycode(XK_k);
  const int a = rig.window->keycode(XK_a);

  xdotool({"key", "ctrl+shift+k"});
  EXPECT_EQ(rig.calls.wait_for(2), (std::vector<Call>{{"transcribe", "ctrl+shift+k", true},
                                                   {"transcribe", "ctrl+shift+k", false}}));
  xdotool({"key", "a"});
  const auto presses = rig.window->presses_until(a);
  EXPECT_TRUE(contains(presses, a)) << "an unregistered key reaches the focused window";
  EXPECT_FALSE(contains(presses, k)) << "the hotkey's key must not reach the focused window";
  EXPECT_EQ(rig.calls_before_marker().size(), 2u) << "other keys call no handler";

  // The key alone, or with a modifier set the hotkey does not name, passes.
  xdotool({"key", "k"});
  EXPECT_TRUE(contains(rig.window->presses_until(k), k));
  xdotool({"key", "ctrl+k"});
  EXPECT_TRUE(contains(rig.window->presses_until(k), k));
  EXPECT_TRUE(rig.calls.take().empty());

  // Once unregistered, the combination reaches the window again.
  ASSERT_TRUE(rig.state->unregister_binding(binding("transcribe", "")).is_ok());
  xdotool({"key", "ctrl+shift+k"});
  EXPECT_TRUE(contains(rig.window->presses_until(k), k));
  EXPECT_TRUE(rig.calls_before_marker().empty());
}

TEST(NativeKeyboardOnX11, AModifierReleasedBeforeTheKeyReachesTheFocusedWindow) {
  if (access(XVFB, X_OK) != 0 || access(XDOTOOL, X_OK) != 0) GTEST_SKIP() << "needs Xvfb and xdotool";
  KeyboardOnDisplay rig;
  ASSERT_NO_FATAL_FAILURE(rig.start({binding("transcribe", "alt+space")}));

  const int alt = rig.window->keycode(XK_Alt_L);
  const int space = rig.window->keycode(XK_space);
  // Alt goes up first, as a hand lets go of a chord.
  xdotool({"keydown", "alt"});
  xdotool({"keydown", "space"});
  ASSERT_EQ(rig.calls.wait_for(1).size(), 1u);
  xdotool({"keyup", "alt"});
  xdotool({"keyup", "space"});
  EXPECT_EQ(rig.calls.wait_for(2).size(), 2u) << "the release still reaches the handler";
  const auto releases = rig.window->releases_until(alt);
  EXPECT_TRUE(contains(releases, alt)) << "the focused window would believe Alt still held";
  // Pressed alone afterwards, the space is an ordinary key there.
  xdotool({"key", "space"});
  EXPECT_TRUE(contains(rig.window->presses_until(space), space));
}

TEST(NativeKeyboardOnX11, HeldKeyFiresOnceAndModifierOnlyHotkeys) {
  if (access(XVFB, X_OK) != 0 || access(XDOTOOL, X_OK) != 0) GTEST_SKIP() << "needs Xvfb and xdotool";
  KeyboardOnDisplay rig;
  ASSERT_NO_FATAL_FAILURE(rig.start({binding("transcribe", "alt+f6"), binding("pause", "ctrl_right+shift")}));

  // Held past the server's auto-repeat delay.
  xdotool({"keydown", "alt+F6"});
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  xdotool({"keyup", "F6"});
  xdotool({"keyup", "alt"});
  EXPECT_EQ(rig.calls_before_marker(),
            (std::vector<Call>{{"transcribe", "alt+f6", true}, {"transcribe", "alt+f6", false}}));

  // Modifier-only and side-specific: the left Control does not fire it.
  xdotool({"key", "Control_L+Shift_L"});
  xdotool({"key", "Control_R+Shift_L"});
  EXPECT_EQ(rig.calls_before_marker(),
            (std::vector<Call>{{"pause", "ctrl_right+shift", true}, {"pause", "ctrl_right+shift", false}}));
}

TEST(NativeKeyboardOnX11, TheDisplayGoingAwayEndsListeningWithoutEndingTheProcess) {
  if (access(XVFB, X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
  PrivateDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  Calls calls;
  auto [state, report] = NativeKeyboardState::start(os::make_system_key_source(), calls.handler());
  auto started = report.recv_timeout(std::chrono::seconds(2));
  ASSERT_TRUE(started.has_value()) << "the key source did not report its start";
  ASSERT_TRUE(started->is_ok()) << started->error();
  ASSERT_TRUE(state->register_binding(binding("transcribe", "alt+f6")).is_ok());

  display.kill_server();
  // The source finds its display gone on its own time, and tells nobody:
  // the calls below are meant to meet it after the loss.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The bindings stay manageable; they just no longer fire.
  EXPECT_TRUE(state->register_binding(binding("cancel", "escape")).is_ok());
  EXPECT_TRUE(state->unregister_binding(binding("transcribe", "")).is_ok());
  state.reset();
}

}  // namespace
}  // namespace brindlow::shortcuts
