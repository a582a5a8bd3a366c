// The built program on the test display and session bus, as a user meets
// it: the main window opens inside the screen at the fitted size, a close
// request only hides it, the status-bar item serves its menu on the bus,
// and that menu's entries show the window again and quit the program.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "app/main_window.h"
#include "support/background_program.h"
#include "support/build_paths.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace brindlow::app {
namespace {

using namespace std::chrono_literals;

// Starts the built executable in a fresh home and watches it from outside, through X11, the
// session bus, signals and its captured output. launch_program redirects that output to a log in
// the home, which program_log reads back for checks and failure messages. Windows are found by
// title and judged by map state; the menu is found by asking the bus names the process holds. The
// first test takes one instance from start to quit, and the other two launch a second process in
// the same home while the first is running or stopped. LaunchedProgram kills whatever a test
// leaves behind.
bool launch_window_viewable(Display* display, Window window);

// The top-level X window whose name is exactly `name`, a viewable one
// first (the toolkit keeps hidden helper windows of the same name), or 0.
Window launch_window_named(Display* display, const std::string& name) {
  Window root_return = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = 0;
  // Only direct children of the root are searched, which is where a top-level window sits when no
  // window manager reparents it.
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count; ++i) {
    char* title = nullptr;
    if (XFetchName(display, children[i], &title) && title) {
      // The first match is kept in any state, and a later one replaces it only if viewable. With a
      // hidden helper, the shown main window and another helper in that order, the result is the
      // main window.
      if (name == title && (!found || launch_window_viewable(display, children[i]))) found = children[i];
      XFree(title);
    }
  }
  // Xlib allocated the list, so it is released here, apart from the titles freed in the loop.
  if (children) XFree(children);
  return found;
}

bool launch_window_viewable(Display* display, Window window) {
  XWindowAttributes attributes{};
  // A window of 0 is answered without asking the server, so callers can pass a failed search
  // straight in. IsViewable also requires the ancestors to be mapped.
  return window && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Sends the message a window manager sends when the user clicks the close button. It asks the
// program to close the window and leaves the decision to it, unlike destroying the window from
// here.
void send_close_request(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  // Format 32 makes Xlib read the data as longs, which is why the atom goes into data.l.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(display, window, False, NoEventMask, &event);
  // Without the flush the request could stay in Xlib's output buffer.
  XFlush(display);
}

// Owns a child process: an early return from a failed assertion still kills and reaps it. A test
// that has reaped the child itself must set pid to -1, since the number may by then belong to
// another process.
struct LaunchedProgram {
  pid_t pid = -1;
  std::chrono::steady_clock::time_point started;
  ~LaunchedProgram() {
    // Signal 0 delivers nothing and only asks whether the pid exists. It also succeeds for a child
    // that has ended but was not yet collected, which the waitpid then reaps.
    if (pid > 0 && ::kill(pid, 0) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

LaunchedProgram launch_program(const testing::TempDir& home) {
  LaunchedProgram program;
  // Taken before the fork, so the measured start time includes process creation and loading.
  program.started = std::chrono::steady_clock::now();
  program.pid = ::fork();
  // The child drops the XDG variables so that data and config fall back to folders under the new
  // HOME. If exec fails it leaves through _exit with 127, without running the test program's exit
  // handlers. A failed fork leaves pid at -1 in the parent.
  if (program.pid == 0) {
    ::setenv("HOME", home.path().c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    const std::string log = (home.path() / "program.log").string();
    // stdout is reopened on the log first, then stderr is made a copy of it, so both streams share
    // one file.
    FILE* out = std::freopen(log.c_str(), "w", stdout);
    (void)out;
    ::dup2(::fileno(stdout), 2);
    ::execl(BRINDLOW_EXECUTABLE, BRINDLOW_EXECUTABLE, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return program;
}

std::string program_log(const testing::TempDir& home) {
  auto read = testing::run_process({"/bin/cat", (home.path() / "program.log").string()});
  return read.out;
}

// The bus names the process holds, from the bus's own list.
std::vector<std::string> bus_names_of(pid_t pid) {
  // The first two columns are the name and the owner's pid; without the legend there is no header
  // or footer to skip.
  auto listed = testing::run_process({"/usr/bin/busctl", "--user", "list", "--no-legend"});
  std::vector<std::string> names;
  std::istringstream lines(listed.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name;
    std::string owner_pid;
    fields >> name >> owner_pid;
    // Compared as text, so names without an owner, which show no number, simply do not match.
    // Unique names such as ":1.42" are included.
    if (owner_pid == std::to_string(pid)) names.push_back(name);
  }
  return names;
}

constexpr const char* MENU_PATH = "/org/ayatana/NotificationItem/brindlow/Menu";

// The dbusmenu layout text from whichever of the process's names serves it.
std::pair<std::string, std::string> exported_menu_layout(pid_t pid) {
  // A process can hold several names, so each is tried until one answers, with two seconds allowed
  // per name. The name is returned with the layout because clicks must go to the same one; a pair
  // of empty strings means none answered.
  for (const auto& name : bus_names_of(pid)) {
    // Parent 0 is the menu's root and depth -1 asks for all levels. The "--" keeps gdbus from
    // reading -1 as an option.
    auto layout = testing::run_process({"/usr/bin/gdbus", "call", "--session", "--timeout", "2", "--dest", name,
                                        "--object-path", MENU_PATH, "--method", "com.canonical.dbusmenu.GetLayout",
                                        "--", "0", "-1", "['label','enabled','type']"});
    if (layout.exit_code == 0) return {name, layout.out};
  }
  return {"", ""};
}

// Finds the number in front of a label: in "(7, {'label': <'Quit'>" the label Quit gives "7". The
// label must be the first property listed. An unknown label gives an empty string.
std::string menu_item_id(const std::string& layout, const std::string& label) {
  std::smatch match;
  // Only dots are escaped, turning "Settings..." into "Settings\.\.\.", so labels passed in must
  // hold no other regex characters.
  std::regex item("\\((\\d+), \\{'label': <'" + std::regex_replace(label, std::regex("\\."), "\\.") + "'>");
  return std::regex_search(layout, match, item) ? match[1].str() : "";
}

// A zero exit code says only that the bus call succeeded, so callers still have to wait for the
// click's effect.
void click_menu_item(const std::string& bus_name, const std::string& id) {
  auto clicked = testing::run_process({"/usr/bin/gdbus", "call", "--session", "--dest", bus_name, "--object-path", MENU_PATH,
                                       "--method", "com.canonical.dbusmenu.Event", "--", id, "clicked", "<0>", "0"});
  EXPECT_EQ(clicked.exit_code, 0) << clicked.err;
}

TEST(DesktopLaunchOnDisplay, FitsHidesOnCloseAndServesItsMenuOnTheBus) {
  if (!std::getenv("BRINDLOW_TEST_DISPLAY")) GTEST_SKIP() << "needs the X display of scripts/test-env";
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs the session bus of scripts/test-env";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  // A window gone between two queries must fail the query, not the test run.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  testing::TempDir home;
  // A close hides the window only where a status-bar host shows the icon
  // that brings it back: this test's desktop has one.
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "needs /usr/bin/python3 for the status-bar host";
  const std::filesystem::path host_out = home.path() / "status-bar-host.out";
  testing::BackgroundProgram host({"/usr/bin/python3", (std::filesystem::path(BRINDLOW_SOURCE_DIR) /
                                                        "tests/app/status_notifier_watcher.py").string()},
                                  {}, host_out);
  // The program is launched only after the host reports ready, so a host is already there when it
  // starts.
  ASSERT_TRUE(testing::wait_for([&] { return testing::read_file(host_out).find("ready") != std::string::npos; }, 30s))
      << "the status-bar host did not start: " << testing::read_file(host_out);
  LaunchedProgram program = launch_program(home);
  ASSERT_GT(program.pid, 0);

  Window window = 0;
  // Each poll searches anew and stores the result in window, because the title may first belong to
  // a hidden helper. The last value stays in use for the rest of the test.
  ASSERT_TRUE(testing::wait_for(
      [&] {
        window = launch_window_named(display, "Brindlow");
        return launch_window_viewable(display, window);
      },
      30s))
      << "the main window never showed; the program said:\n" << program_log(home);
  const auto shown_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - program.started).count();
  std::printf("[launch] process start to a shown main window: %lld ms\n", static_cast<long long>(shown_ms));
  RecordProperty("start_to_shown_ms", static_cast<int>(shown_ms));

  // Without a window manager the work area is the whole screen.
  const int screen = DefaultScreen(display);
  // The expected size comes from the program's own calculation at scale 1. The two upper-bound
  // checks below do not depend on that calculation being right.
  const MainWindowBounds expected = compute_main_window_bounds(
      WorkArea{static_cast<double>(DisplayWidth(display, screen)), static_cast<double>(DisplayHeight(display, screen)), 1});
  XWindowAttributes attributes{};
  // An ASSERT, since the size checks would otherwise compare zeros.
  ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
  EXPECT_EQ(attributes.width, static_cast<int>(expected.width));
  EXPECT_EQ(attributes.height, static_cast<int>(expected.height));
  EXPECT_LE(attributes.width, DisplayWidth(display, screen));
  EXPECT_LE(attributes.height, DisplayHeight(display, screen));
  // The same figure as the X server's own tool reports.
  auto info = testing::run_process({"/usr/bin/xwininfo", "-id", std::to_string(window)});
  EXPECT_NE(info.out.find("Width: " + std::to_string(static_cast<int>(expected.width))), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Height: " + std::to_string(static_cast<int>(expected.height))), std::string::npos);

  send_close_request(display, window);
  // Hiding happens in the other process some time after the request, so the state is polled
  // instead of read once.
  EXPECT_TRUE(testing::wait_for([&] { return !launch_window_viewable(display, window); }, 5s)) << "still shown";
  EXPECT_EQ(::kill(program.pid, 0), 0) << "a close must not end the program";
  XWindowAttributes hidden{};
  // For a destroyed window this query fails, as the handler installed above swallows the X error;
  // success therefore proves that the same window still exists.
  EXPECT_TRUE(XGetWindowAttributes(display, window, &hidden)) << "the window is hidden, not destroyed";

  // Read while the window is hidden, the state in which the user depends on this menu.
  auto [bus_name, layout] = exported_menu_layout(program.pid);
  ASSERT_FALSE(bus_name.empty()) << "no status-bar menu on the bus";
  for (const char* label : {"Brindlow v0.7.36", "Copy Last Transcript", "Unload Model", "Settings...",
                            "Check for Updates...", "Quit"}) {
    // The quotes are part of the search, so a label counts only when it matches whole.
    EXPECT_NE(layout.find(std::string("'") + label + "'"), std::string::npos) << label << " in " << layout;
  }
  EXPECT_EQ(layout.find("'Cancel'"), std::string::npos) << "no cancel entry while idle";

  // The ids come from the layout fetched above, and the same snapshot serves the Quit click
  // further down.
  click_menu_item(bus_name, menu_item_id(layout, "Settings..."));
  EXPECT_TRUE(testing::wait_for([&] { return launch_window_viewable(display, window); }, 5s))
      << "the settings entry shows the window again";

  click_menu_item(bus_name, menu_item_id(layout, "Quit"));
  int status = -1;
  // WNOHANG lets the wait poll, so a program that ignores Quit fails the test after ten seconds
  // instead of blocking it.
  ASSERT_TRUE(testing::wait_for([&] { return ::waitpid(program.pid, &status, WNOHANG) == program.pid; }, 10s));
  // The child is reaped, so the destructor must not signal this number again.
  program.pid = -1;
  // Tells an orderly exit from death by a signal, for which the exit status below would mean
  // nothing.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  XCloseDisplay(display);
}

// A first instance on the test display in a home of its own; second
// launches are given the same home.
struct RunningFirstInstance {
  // The order matters: home must exist before the program is launched into it, and on destruction
  // the program is killed before its home is removed.
  Display* display = XOpenDisplay(nullptr);
  testing::TempDir home;
  LaunchedProgram program = launch_program(home);

  RunningFirstInstance() {
    // The handler is process-wide, and it is set here as well because a test may run alone.
    if (display) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~RunningFirstInstance() {
    if (display) XCloseDisplay(display);
  }
  // Looks the window up again on each poll for up to 30 seconds, and returns false at once if the
  // display did not open.
  bool main_window_shown() {
    return display && testing::wait_for(
                          [&] { return launch_window_viewable(display, launch_window_named(display, "Brindlow")); }, 30s);
  }
  testing::ProcessOptions second_launch(int timeout_seconds) const {
    testing::ProcessOptions options;
    // Mirrors the environment launch_program gives the first instance. With another home or
    // leftover XDG variables, the second launch would use different folders.
    options.env["HOME"] = home.path().string();
    options.env["XDG_DATA_HOME"] = std::nullopt;
    options.env["XDG_CONFIG_HOME"] = std::nullopt;
    options.timeout_seconds = timeout_seconds;
    return options;
  }
};

TEST(DesktopLaunchOnDisplay, ASecondLaunchHandsItsArgumentsToTheFirstAndEnds) {
  if (!std::getenv("BRINDLOW_TEST_DISPLAY")) GTEST_SKIP() << "needs the X display of scripts/test-env";
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs the session bus of scripts/test-env";
  RunningFirstInstance running;
  ASSERT_NE(running.display, nullptr);
  const testing::TempDir& home = running.home;
  LaunchedProgram& first = running.program;
  ASSERT_TRUE(running.main_window_shown()) << program_log(home);

  const testing::ProcessOptions options = running.second_launch(20);
  // run_process returns an exit code only once the launch has ended, so a zero here shows that it
  // did not stay running as a second instance.
  auto toggle = testing::run_process({BRINDLOW_EXECUTABLE, "--toggle-transcription"}, options);
  EXPECT_EQ(toggle.exit_code, 0) << toggle.out << toggle.err;
  EXPECT_NE(toggle.out.find("[single-instance] handed this launch to the running instance"), std::string::npos)
      << toggle.out;
  // No sign-in was started in this fresh home, so the link must be refused. Its token is
  // distinctive text that the log is searched for later.
  auto link = testing::run_process({BRINDLOW_EXECUTABLE, "brindlow://auth-callback?token=tok-itest&state=nope"}, options);
  EXPECT_EQ(link.exit_code, 0) << link.out << link.err;
  EXPECT_EQ(::kill(first.pid, 0), 0) << "the first process keeps running";

  ::kill(first.pid, SIGTERM);
  int status = -1;
  // Waiting for the end before reading the log means that everything the process wrote is in it.
  ASSERT_TRUE(testing::wait_for([&] { return ::waitpid(first.pid, &status, WNOHANG) == first.pid; }, 10s));
  first.pid = -1;
  const std::string log = program_log(home);
  // The toggle reached the running process's coordinator, which started a
  // dictation; the link met no pending sign-in.
  EXPECT_NE(log.find("[coordinator] begin_preparing op=1 binding=transcribe"), std::string::npos) << log;
  EXPECT_NE(log.find("[auth] deep-link callback received but no pending auth flow found"), std::string::npos) << log;
  EXPECT_NE(log.find("Deep link auth rejected: no active login flow or state mismatch"), std::string::npos);
  // Searches the combined stdout and stderr of the first instance, where a careless print of the
  // link would show up.
  EXPECT_EQ(log.find("tok-itest"), std::string::npos) << "the token reached the log";
  // The forwarding launches never opened the running instance's log file.
  const std::string file_log =
      testing::read_file(home.path() / ".local/share/com.brindlow.desktop/logs/brindlow.log");
  // Also gives the next check its meaning: an empty or absent log file would pass a search for
  // text that must not be there.
  EXPECT_NE(file_log.find("[coordinator] begin_preparing"), std::string::npos) << "the first instance's own lines";
  EXPECT_EQ(file_log.find("handed this launch"), std::string::npos) << file_log.substr(0, 2000);
}

// A first instance that holds the name but does not answer (stopped here)
// must not get a second primary beside it: the launch fails, says why, and
// neither builds the program nor opens a stream.
TEST(DesktopLaunchOnDisplay, ASecondLaunchAgainstAnOwnerThatDoesNotAnswerFailsAndStartsNothing) {
  if (!std::getenv("BRINDLOW_TEST_DISPLAY")) GTEST_SKIP() << "needs the X display of scripts/test-env";
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs the session bus of scripts/test-env";
  RunningFirstInstance running;
  ASSERT_NE(running.display, nullptr);
  LaunchedProgram& first = running.program;
  ASSERT_TRUE(running.main_window_shown()) << program_log(running.home);
  // A stopped process keeps its bus connection and its names but handles no messages, so it looks
  // like an owner that hangs.
  ASSERT_EQ(::kill(first.pid, SIGSTOP), 0);

  // Allows 40 seconds, twice the other test's limit, because this launch has to find out for
  // itself that no answer comes. The first process is resumed right afterwards, before the results
  // are checked.
  auto toggle = testing::run_process({BRINDLOW_EXECUTABLE, "--toggle-transcription"}, running.second_launch(40));
  ::kill(first.pid, SIGCONT);
  // Code 1 sets this refusal apart from the 0 of a launch that was handed over.
  EXPECT_EQ(toggle.exit_code, 1) << toggle.out << toggle.err;
  EXPECT_NE(toggle.out.find("[single-instance] not starting a second instance: the running instance does not answer "
                            "on the session bus"),
            std::string::npos)
      << toggle.out;
  // This output belongs to the second launch alone, so the first instance's own startup lines
  // cannot upset these two searches.
  EXPECT_EQ(toggle.out.find("Microphone stream initialized"), std::string::npos) << toggle.out;
  EXPECT_EQ(toggle.out.find("[startup]"), std::string::npos) << "the second launch built the program: " << toggle.out;
  EXPECT_EQ(::kill(first.pid, 0), 0) << "the first process keeps running";
}

}  // namespace
}  // namespace brindlow::app
