// The desktop shell on a real X display: an embedded page calls a command
// through the bridge, gets its answer and an event; pages that are not ours,
// or not in our labelled windows, reach no command.
#include "shell/gtk/gtk_shell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "common/panic.h"
#include "common/runtime.h"
#include "app/embedded_pages.h"
#include "command_kit/invoke_handler.h"
#include "support/artifact.h"
#include "support/subprocess.h"
#include "main_loop_ticker.h"

namespace brindlow::app::assets {
std::span<const shell::EmbeddedAsset> shell_test_assets();
}

namespace brindlow::shell {
namespace {

using command_kit::arg;
using command_kit::CallingWindow;
using command_kit::command;
using command_kit::CommandMode;

bool have_display() { return std::getenv("BRINDLOW_TEST_DISPLAY") != nullptr; }

using testing_loop::Ticker;

// How long a test's page may take, its load included: a loaded machine
// takes tens of seconds to start a web process.
constexpr std::chrono::seconds PAGE_BOUND{120};

ShellConfig test_config() {
  ShellConfig config;
  config.assets = app::embedded_pages();
  config.assets.add(app::assets::shell_test_assets());
  config.open_external = [](const std::string&) {};
  return config;
}

WindowOptions window_on(const std::string& label, const std::string& page) {
  WindowOptions options;
  options.label = label;
  options.page = page;
  options.title = "bridge test " + label;
  options.width = 640;
  options.height = 360;
  options.x = 40;
  options.y = 40;
  return options;
}

struct Seen {
  std::mutex mutex;
  std::map<std::string, FrontendEvent> events;
  void add(const FrontendEvent& event) {
    std::lock_guard lock(mutex);
    events[event.name] = event;
  }
  bool has(const std::string& name) {
    std::lock_guard lock(mutex);
    return events.count(name) != 0;
  }
};

TEST(GtkShell, AnEmbeddedPageCallsACommandAndHearsTheCore) {
  if (!have_display()) GTEST_SKIP() << "needs the X display of scripts/test-env";
  ShellConfig config = test_config();
  config.setup = [](const AppHandle& app) -> Result<void> {
    auto window = app->create_window(window_on("main", "shell/pages/bridge.html"));
    if (window.is_err()) return std::move(window).take_error();
    return ok();
  };
  auto built = gtk::build_gtk_shell(std::move(config));
  ASSERT_TRUE(built.is_ok()) << built.error();
  auto gtk = built.value();
  AppHandle app(gtk);

  std::atomic<int> echo_calls{0};
  AsyncRuntime runtime(AsyncRuntime::Options{1, 1});
  std::vector<command_kit::CommandEntry> commands;
  commands.push_back(command("echo", CommandMode::Sync,
                             [&echo_calls](const AppHandle& app, CallingWindow window, std::string text) {
                               ++echo_calls;
                               (void)app.emit_to(window.label, "ping", Json{{"to", window.label}});
                               (void)app.emit_to(window.label, "how-delivered",
                                                 Json{{"text", "a\u2028b </script> \"quoted\" \\ \u00e9"}});
                               return Json{{"echo", text}, {"window", window.label}};
                             },
                             command_kit::app_handle(), command_kit::calling_window(), arg<std::string>("text")));
  commands.push_back(command("fail_badly", CommandMode::Async,
                             []() -> Result<void> { return err("Failed to read file: \xff.json"); }));
  command_kit::CommandDispatcher dispatcher(app, &runtime, std::move(commands));
  gtk->set_command_handler([&](CommandCall&& call) { return dispatcher.invoke_handler(std::move(call)); });

  Seen seen;
  for (const char* name : {"answered", "rejected", "unknown", "pong", "cut", "failed_badly", "delivered"}) {
    app.listen(name, [&seen](const FrontendEvent& event) { seen.add(event); });
  }
  testing::Artifact shot("shell-bridge-window.png");
  const auto deadline = std::chrono::steady_clock::now() + PAGE_BOUND;
  bool finished = false;
  std::optional<std::chrono::steady_clock::time_point> done_at;
  Ticker ticker(app, [&] {
    if (finished) return;
    bool all = seen.has("answered") && seen.has("rejected") && seen.has("unknown") && seen.has("pong") &&
               seen.has("cut") && seen.has("failed_badly") && seen.has("delivered");
    if (all && gtk->page_title("main") == std::optional<std::string>("bridge ready") && !done_at) {
      done_at = std::chrono::steady_clock::now();
    }
    // The page has answered; give the compositor a moment to paint it.
    if (done_at && std::chrono::steady_clock::now() - *done_at > std::chrono::milliseconds(800)) {
      finished = true;
      auto result = testing::run_process({"/usr/bin/env", "import", "-window", "root", shot.string()});
      EXPECT_EQ(result.exit_code, 0) << result.err;
      app->exit(0);
    } else if (std::chrono::steady_clock::now() > deadline) {
      finished = true;
      app->exit(3);
    }
  });
  EXPECT_EQ(gtk->run(), 0) << "the page did not finish its round trip in time";

  std::lock_guard lock(seen.mutex);
  EXPECT_EQ(seen.events["answered"].payload, (Json{{"answer", {{"echo", "h\u00e9llo"}, {"window", "main"}}}}));
  EXPECT_EQ(seen.events["answered"].window_label, "main");
  EXPECT_EQ(seen.events["pong"].payload, (Json{{"to", "main"}}));
  // Every event runs the one function the engine compiled once: a program
  // per event (fifty level vectors a second while recording) grew the web
  // process with every dictation.
  EXPECT_EQ(seen.events["delivered"].payload,
            (Json{{"payload", {{"text", "a\u2028b </script> \"quoted\" \\ \u00e9"}}}, {"own_program", false}}));
  EXPECT_EQ(seen.events["rejected"].payload,
            (Json{{"error", "invalid args `text` for command `echo`: invalid type: integer `5`, expected a string"}}));
  EXPECT_EQ(seen.events["unknown"].payload, (Json{{"error", "Command no_such_command not found"}}));
  // Text the core cannot take or send as it is arrives repaired, and answered.
  EXPECT_EQ(seen.events["cut"].payload, (Json{{"answer", {{"echo", "cut \ufffd"}, {"window", "main"}}}}));
  EXPECT_EQ(seen.events["failed_badly"].payload, (Json{{"error", "Failed to read file: \ufffd.json"}}));
  EXPECT_EQ(echo_calls, 2);
  EXPECT_TRUE(shot.publish()) << "screenshot artefact";
}

TEST(GtkShell, PagesFromElsewhereOrInStrangeWindowsReachNoCommand) {
  if (!have_display()) GTEST_SKIP() << "needs the X display of scripts/test-env";
  auto built = gtk::build_gtk_shell(test_config());
  ASSERT_TRUE(built.is_ok()) << built.error();
  auto gtk = built.value();
  AppHandle app(gtk);
  std::atomic<int> handler_calls{0};
  gtk->set_command_handler([&](CommandCall&&) {
    ++handler_calls;
    return false;
  });
  std::atomic<int> events{0};
  for (const char* name : {"answered", "rejected", "unknown", "pong", "forged"}) {
    app.listen(name, [&events](const FrontendEvent&) { ++events; });
  }

  // A page under another origin in the main window: it gets no bridge, and
  // what it posts to the message channel by hand is refused.
  const std::string foreign = R"(<html><head><title>foreign</title></head><body><script>
    const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.brindlow;
    if (channel) {
      channel.postMessage(JSON.stringify({kind: "invoke", id: 1, name: "echo", payload: {text: "x"}, key: ""}));
      channel.postMessage(JSON.stringify({kind: "emit", event: "forged", payload: null}));
    }
    document.title = "done:" + typeof window.brindlow + ":" + (channel ? "channel" : "nochannel");
  </script></body></html>)";

  std::optional<std::string> foreign_title;
  std::optional<std::string> stranger_title;
  const auto deadline = std::chrono::steady_clock::now() + PAGE_BOUND;
  std::optional<std::chrono::steady_clock::time_point> settled_at;
  bool started = false;
  bool foreign_asked = false;
  bool finished = false;
  Ticker ticker(app, [&] {
    if (finished) return;
    if (std::chrono::steady_clock::now() > deadline) {
      finished = true;
      app->exit(3);
      return;
    }
    if (!started) {
      started = true;
      // A page of ours that calls nothing, for the foreign page to replace.
      ASSERT_TRUE(gtk->create_window(window_on("main", "shell/pages/link.html")).is_ok());
      // Our own page, but in a window that is not one of ours.
      ASSERT_TRUE(gtk->create_window(window_on("stranger", "shell/pages/bridge.html")).is_ok());
      return;
    }
    // The foreign page replaces one that has loaded: asked for while the
    // window's first navigation still waited for its policy answer, the two
    // were in flight in one view at once, and on a loaded machine the view
    // could end on neither.
    if (!foreign_asked) {
      if (gtk->page_title("main") != std::optional<std::string>("link ready")) return;
      foreign_asked = true;
      ASSERT_TRUE(gtk->load_html("main", foreign, "http://other.invalid/").is_ok());
      return;
    }
    foreign_title = gtk->page_title("main");
    stranger_title = gtk->page_title("stranger");
    bool loaded = foreign_title && foreign_title->rfind("done:", 0) == 0 && stranger_title == "bridge loaded";
    auto now = std::chrono::steady_clock::now();
    if (loaded && !settled_at) settled_at = now;
    // Give refused messages time to have arrived had they been admitted.
    if (settled_at && now - *settled_at > std::chrono::milliseconds(700)) {
      finished = true;
      app->exit(0);
    }
  });
  EXPECT_EQ(gtk->run(), 0) << "pages did not load; titles: " << foreign_title.value_or("-") << " / "
                           << stranger_title.value_or("-");
  EXPECT_EQ(foreign_title.value_or(""), "done:undefined:channel");
  EXPECT_EQ(stranger_title.value_or(""), "bridge loaded") << "its calls stay unanswered";
  EXPECT_EQ(handler_calls, 0);
  EXPECT_EQ(events, 0);
}

// The web processes running below this process (a sandbox may stand
// between them).
int web_processes_of_this_process() {
  std::multimap<std::string, std::pair<std::string, std::string>> children;  // parent -> (pid, name)
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    std::string parent;
    rest >> state >> parent;
    children.emplace(parent, std::pair(pid, line.substr(open + 1, close - open - 1)));
  }
  int count = 0;
  std::vector<std::string> tree{std::to_string(::getpid())};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    auto [from, to] = children.equal_range(tree[i]);
    for (auto it = from; it != to; ++it) {
      tree.push_back(it->second.first);
      if (it->second.second.rfind("WebKitWebProces", 0) == 0) ++count;
    }
  }
  return count;
}

// A web process costs about 150 MiB before its page does anything: the
// main window and the panels share one. Each page still has its own bridge
// key, so each is answered in its own window and nowhere else.
TEST(GtkShell, WindowsShareOneWebProcessAndEachPageIsAnsweredInItsOwnWindow) {
  if (!have_display()) GTEST_SKIP() << "needs the X display of scripts/test-env";
  ShellConfig config = test_config();
  config.setup = [](const AppHandle& app) -> Result<void> {
    for (const auto& [label, x] : {std::pair<std::string, double>{"main", 40}, {"recording_overlay", 700}}) {
      WindowOptions options = window_on(label, "shell/pages/bridge.html");
      options.x = x;
      options.width = 480;
      options.height = 240;
      auto window = app->create_window(options);
      if (window.is_err()) return std::move(window).take_error();
    }
    return ok();
  };
  auto built = gtk::build_gtk_shell(std::move(config));
  ASSERT_TRUE(built.is_ok()) << built.error();
  auto gtk = built.value();
  AppHandle app(gtk);
  AsyncRuntime runtime(AsyncRuntime::Options{1, 1});
  std::vector<command_kit::CommandEntry> commands;
  commands.push_back(command("echo", CommandMode::Sync,
                             [](const AppHandle& app, CallingWindow window, std::string text) {
                               (void)app.emit_to(window.label, "ping", Json{{"to", window.label}});
                               return Json{{"echo", text}, {"window", window.label}};
                             },
                             command_kit::app_handle(), command_kit::calling_window(), arg<std::string>("text")));
  command_kit::CommandDispatcher dispatcher(app, &runtime, std::move(commands));
  gtk->set_command_handler([&](CommandCall&& call) { return dispatcher.invoke_handler(std::move(call)); });

  std::mutex mutex;
  std::map<std::string, std::vector<Json>> answered;  // by calling window
  std::map<std::string, std::vector<Json>> pongs;
  app.listen("answered", [&](const FrontendEvent& event) {
    std::lock_guard lock(mutex);
    answered[event.window_label].push_back(event.payload);
  });
  app.listen("pong", [&](const FrontendEvent& event) {
    std::lock_guard lock(mutex);
    pongs[event.window_label].push_back(event.payload);
  });
  int web_processes = -1;
  const auto deadline = std::chrono::steady_clock::now() + PAGE_BOUND;
  bool finished = false;
  Ticker ticker(app, [&] {
    if (finished) return;
    const bool ready = gtk->page_title("main") == std::optional<std::string>("bridge ready") &&
                       gtk->page_title("recording_overlay") == std::optional<std::string>("bridge ready");
    std::size_t pong_count = 0;
    {
      std::lock_guard lock(mutex);
      pong_count = pongs["main"].size() + pongs["recording_overlay"].size();
    }
    // Each page's two echo calls each send it a ping.
    if (ready && pong_count >= 4) {
      finished = true;
      web_processes = web_processes_of_this_process();
      app->exit(0);
    } else if (std::chrono::steady_clock::now() > deadline) {
      finished = true;
      app->exit(3);
    }
  });
  EXPECT_EQ(gtk->run(), 0) << "the pages did not finish their round trips in time";
  EXPECT_EQ(web_processes, 1) << "each window's page ran in a web process of its own";
  std::lock_guard lock(mutex);
  for (const std::string label : {"main", "recording_overlay"}) {
    EXPECT_EQ(answered[label], std::vector<Json>{(Json{{"answer", {{"echo", "h\u00e9llo"}, {"window", label}}}})})
        << label;
    EXPECT_EQ(pongs[label], std::vector<Json>(2, Json{{"to", label}})) << "an event reached the wrong page: " << label;
  }
}

// Tests build one shell after another in a process: what the first queued
// and never ran (a task posted from another thread, its set-up) must not
// run in the second's loop, where all it refers to is gone.
TEST(GtkShell, WhatALoopNeverReachedDoesNotRunInTheNextShellsLoop) {
  if (!have_display()) GTEST_SKIP() << "needs the X display of scripts/test-env";
  std::atomic<bool> late_task_ran{false};
  std::atomic<bool> first_setup_ran{false};
  {
    ShellConfig config = test_config();
    config.setup = [&](const AppHandle&) -> Result<void> {
      first_setup_ran = true;
      return ok();
    };
    auto built = gtk::build_gtk_shell(std::move(config));
    ASSERT_TRUE(built.is_ok()) << built.error();
    auto first = built.value();
    first->exit(0);  // asked for before the loop: it ends without a turn
    std::thread([&] { (void)first->run_on_main_thread([&] { late_task_ran = true; }); }).join();
    EXPECT_EQ(first->run(), 0);
  }
  ShellConfig config = test_config();
  config.setup = [](const AppHandle& app) -> Result<void> {
    app->exit(0);
    return ok();
  };
  auto second = gtk::build_gtk_shell(std::move(config));
  ASSERT_TRUE(second.is_ok()) << second.error();
  EXPECT_EQ(second.value()->run(), 0);
  EXPECT_FALSE(late_task_ran) << "the first shell's task ran in the second's loop";
  EXPECT_FALSE(first_setup_ran) << "the first shell's set-up ran in the second's loop";
}

}  // namespace
}  // namespace brindlow::shell

namespace brindlow::shell {
namespace {

TEST(GtkShell, AFailingPluginFailsTheBuildAndAFailingSetupPanics) {
  if (!have_display()) GTEST_SKIP() << "needs the X display of scripts/test-env";
  std::vector<std::string> initialised;
  ShellConfig refused = test_config();
  refused.plugins = {Plugin{"first", [&](const AppHandle&) { initialised.push_back("first"); return ok(); }},
                     Plugin{"second", [](const AppHandle&) -> Result<void> { return err("no bus"); }},
                     Plugin{"third", [&](const AppHandle&) { initialised.push_back("third"); return ok(); }}};
  auto built = gtk::build_gtk_shell(std::move(refused));
  ASSERT_TRUE(built.is_err());
  EXPECT_EQ(built.error(), "plugin second: no bus");
  EXPECT_EQ(initialised, std::vector<std::string>{"first"});

  ShellConfig failing = test_config();
  bool ready_seen = false;
  failing.setup = [](const AppHandle&) -> Result<void> { return err("settings store unreadable"); };
  failing.on_run_event = [&](const AppHandle&, RunEvent event) { ready_seen = ready_seen || event == RunEvent::Ready; };
  auto shell = gtk::build_gtk_shell(std::move(failing));
  ASSERT_TRUE(shell.is_ok()) << shell.error();
  try {
    (void)shell.value()->run();
    ADD_FAILURE() << "a failed setup must not run the loop on";
  } catch (const Panic& panic) {
    EXPECT_STREQ(panic.what(), "Failed to setup app: settings store unreadable");
  }
  EXPECT_FALSE(ready_seen) << "Ready follows a successful setup only";
}

}  // namespace
}  // namespace brindlow::shell

namespace brindlow::shell {
namespace {

TEST(GtkShell, AClickedExternalLinkOpensOutsideAndThePageStays) {
  if (!have_display()) GTEST_SKIP() << "needs the X display of scripts/test-env";
  std::mutex mutex;
  std::vector<std::string> opened;
  ShellConfig config = test_config();
  config.open_external = [&](const std::string& uri) {
    std::lock_guard lock(mutex);
    opened.push_back(uri);
  };
  std::vector<std::string> loaded;
  config.on_page_load = [&](const AppHandle&, const PageLoadEvent& event) {
    if (event.stage == PageLoadStage::Finished) loaded.push_back(event.url);
  };
  config.setup = [](const AppHandle& app) -> Result<void> {
    WindowOptions options = window_on("main", "shell/pages/link.html");
    // Apart from the other tests' windows, which may share the display.
    options.x = 760;
    options.y = 480;
    options.width = 400;
    options.height = 240;
    auto window = app->create_window(options);
    if (window.is_err()) return std::move(window).take_error();
    return ok();
  };
  auto built = gtk::build_gtk_shell(std::move(config));
  ASSERT_TRUE(built.is_ok()) << built.error();
  auto gtk = built.value();
  AppHandle app(gtk);

  const auto deadline = std::chrono::steady_clock::now() + PAGE_BOUND;
  std::optional<std::chrono::steady_clock::time_point> clicked_at;
  int ticks_since_click = 0;
  bool finished = false;
  Ticker ticker(app, [&] {
    if (finished) return;
    auto now = std::chrono::steady_clock::now();
    bool opened_once = false;
    {
      std::lock_guard lock(mutex);
      opened_once = !opened.empty();
    }
    // A real click through XTest, since links open only on a user's gesture.
    // Another window may lie on top for a moment, so raise ours and click
    // again while the page has seen no click; the page itself ignores every
    // click after its first, so a slow first one never opens twice.
    if (!opened_once && gtk->page_title("main") == std::optional<std::string>("link ready") &&
        (!clicked_at || ++ticks_since_click >= 10)) {
      (void)gtk->get_window("main")->set_focus();
      auto click = testing::run_process({"/usr/bin/env", "xdotool", "mousemove", "960", "600", "click", "1"});
      EXPECT_EQ(click.exit_code, 0) << click.err;
      clicked_at = now;
      ticks_since_click = 0;
    }
    if ((opened_once && clicked_at && now - *clicked_at > std::chrono::milliseconds(300)) || now > deadline) {
      finished = true;
      app->exit(opened_once ? 0 : 3);
    }
  });
  EXPECT_EQ(gtk->run(), 0) << "the click never reached the opener";
  std::lock_guard lock(mutex);
  EXPECT_EQ(opened, std::vector<std::string>{"https://docs.example.invalid/help"});
  EXPECT_EQ(loaded, std::vector<std::string>{std::string(ASSET_ORIGIN) + "/shell/pages/link.html"})
      << "the window never left our page";
}

}  // namespace
}  // namespace brindlow::shell
