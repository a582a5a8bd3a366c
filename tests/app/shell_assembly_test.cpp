// The desktop shell's assembly, checked without a display: the plug-ins in
// their order, the embedded pages, the window rules.
#include "app/shell_assembly.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <thread>

#include "app/embedded_pages.h"
#include "app/setup_env.h"
#include "support/fake_clock.h"
#include "app/shell_plugins.h"
#include "shell/fake/fake_shell.h"
#include "tray/tray_host.h"

namespace brindlow::app {
namespace {

// Stands in for the session bus's status-bar host watcher: answers what
// the test says, and tells the program of each coming and going the test
// makes.
struct FakeStatusBarHost {
  bool present = false;
  int watches = 0;
  std::function<void(bool)> tell;

  StatusBarHostWatch watch() {
    return [this](std::function<void(bool)> on_change) -> std::shared_ptr<void> {
      ++watches;
      tell = std::move(on_change);
      tell(present);
      // The program stops listening when it lets go of the handle.
      return std::shared_ptr<void>(this, [](FakeStatusBarHost* self) { self->tell = nullptr; });
    };
  }
  void change(bool now) {
    present = now;
    if (tell) tell(now);
  }
};

TEST(ShellAssembly, PluginsAreRegisteredInTheirFixedOrderAndAllInitialise) {
  testing::TempDir dir;
  FakeStatusBarHost host;
  shell::ShellConfig config = desktop_shell_config(app::cli::CliArgs{}, test_setup_environment(dir.path()), host.watch());
  std::vector<std::string> names;
  for (const auto& plugin : config.plugins) names.push_back(plugin.name);
  const std::vector<std::string> expected{
      "deep links", "dialogs",   "logging",     "non-activating panels", "single instance",
      "file system", "process",  "updater",     "OS information",        "clipboard",
      "permissions", "opener",   "key-value store", "global shortcuts",  "autostart"};
  EXPECT_EQ(names, expected);

  auto fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app(fake);
  for (const auto& plugin : config.plugins) EXPECT_TRUE(plugin.init(app).is_ok()) << plugin.name;
  ASSERT_NE(app.try_state<OsInfo>(), nullptr);
  EXPECT_EQ(app.try_state<OsInfo>()->os_type, "linux");
  ASSERT_NE(app.try_state<os::AutostartConfig>(), nullptr);
  EXPECT_EQ(app.try_state<os::AutostartConfig>()->args, std::vector<std::string>{"--start-hidden"});
}

TEST(ShellAssembly, TheThreePagesAreEmbeddedAndDecompress) {
  shell::AssetTable pages = embedded_pages();
  for (const char* path : {"desktop/index.html", "src/overlay/index.html", "src/agent/index.html"}) {
    const shell::EmbeddedAsset* asset = pages.find(path);
    ASSERT_NE(asset, nullptr) << path;
    EXPECT_STREQ(asset->mime_type, "text/html");
    EXPECT_LT(asset->size, asset->original_size) << "stored compressed";
    auto html = pages.read(path);
    ASSERT_TRUE(html.is_ok()) << html.error();
    EXPECT_EQ(html->rfind("<!doctype html>", 0), 0u) << path;
    EXPECT_EQ(html->size(), asset->original_size);
  }
  EXPECT_NE(pages.find("/desktop/index.html?x=1#top"), nullptr);
  EXPECT_EQ(pages.find("desktop/index.htm"), nullptr);
  EXPECT_EQ(pages.read("../desktop/index.html").error(), "asset not found: ../desktop/index.html");

  shell::EmbeddedAsset broken = *pages.find("desktop/index.html");
  const unsigned char garbage[] = {0x1b, 0xff, 0x00, 0x42};
  broken.data = garbage;
  broken.size = sizeof garbage;
  broken.path = "broken.html";
  shell::AssetTable damaged;
  damaged.add(std::span<const shell::EmbeddedAsset>(&broken, 1));
  EXPECT_EQ(damaged.read("broken.html").error(), "asset broken.html is damaged");
}

TEST(ShellAssembly, TheMainWindowIsMadeHiddenAfterReadyAndShownWhenThePageIsReady) {
  testing::TempDir dir;
  SetupEnvironment env = test_setup_environment(dir.path());
  auto clock = std::make_shared<testing::FakeClock>();
  env.clock = clock;
  // No start-up thread is run.
  std::vector<std::function<void()>> threads;
  env.spawn_startup_thread = [&threads](std::function<void()> body) { threads.push_back(std::move(body)); };
  FakeStatusBarHost host;
  host.present = true;
  shell::ShellConfig config = desktop_shell_config(app::cli::CliArgs{}, env, host.watch());
  auto fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app(fake);
  ASSERT_TRUE(config.setup(app).is_ok());
  EXPECT_EQ(fake->fake_window("main"), nullptr) << "no window before the loop is ready";
  ASSERT_NE(fake->fake_tray(), nullptr);
  EXPECT_EQ(fake->fake_tray()->menu()->entries.size(), 9u);

  threads.clear();  // standby, shortcuts, fallback, watchdog
  config.on_run_event(app, shell::RunEvent::Ready);
  // No thread and no wait: the window (and its page load) is made on the
  // main thread at once.
  EXPECT_TRUE(threads.empty());
  fake->run_pending_main_tasks();
  auto main = fake->fake_window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->options().page, "desktop/index.html");
  EXPECT_FALSE(main->visible());

  config.on_page_load(app, {"main", "brindlow-app://localhost/desktop/index.html", shell::PageLoadStage::Finished});
  fake->deliver_frontend_event("desktop-ui-ready", nullptr);
  EXPECT_TRUE(main->visible());
  EXPECT_TRUE(main->focused());

  // Closing only hides where a host draws the tray icon: the window and its
  // page live on.
  auto decision = config.on_window_event(app, shell::WindowEvent{"main", shell::WindowEventKind::CloseRequested});
  EXPECT_EQ(decision, shell::CloseDecision::Prevent);
  EXPECT_FALSE(main->visible());
  EXPECT_NE(fake->get_window("main"), nullptr);

  // A sign-in the front end has finished brings the window forward.
  fake->deliver_frontend_event("desktop-auth-ready", nullptr);
  EXPECT_TRUE(main->visible());
}

// What the pages were told about closing the main window, in order.
std::vector<bool> close_quits_told(const shell::fake::FakeShell& fake) {
  std::vector<bool> told;
  for (const auto& event : fake.events_named(tray::CLOSE_QUITS_CHANGED_EVENT)) told.push_back(event.payload.get<bool>());
  return told;
}

// What a close of the shown main window means follows the status-bar host
// as it comes and goes: hidden to the tray while one draws the icon, the
// end of the program while none does. The pages hear of each change, once.
TEST(ShellAssembly, ClosingTheMainWindowFollowsTheStatusBarHostAsItComesAndGoes) {
  testing::TempDir dir;
  SetupEnvironment env = test_setup_environment(dir.path());
  env.clock = std::make_shared<testing::FakeClock>();
  env.spawn_startup_thread = [](std::function<void()>) {};
  FakeStatusBarHost host;
  shell::ShellConfig config = desktop_shell_config(app::cli::CliArgs{}, env, host.watch());
  auto fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app(fake);
  ASSERT_TRUE(config.setup(app).is_ok());
  EXPECT_EQ(host.watches, 1);
  ASSERT_NE(app.try_state<tray::TrayHostState>(), nullptr);
  EXPECT_FALSE(app.try_state<tray::TrayHostState>()->present);
  ASSERT_FALSE(close_quits_told(*fake).empty());
  EXPECT_TRUE(close_quits_told(*fake).back()) << "no host at the start: a close quits";
  fake->clear_emitted();
  config.on_run_event(app, shell::RunEvent::Ready);
  fake->run_pending_main_tasks();
  auto main = fake->fake_window("main");
  ASSERT_NE(main, nullptr);
  config.on_page_load(app, {"main", "brindlow-app://localhost/desktop/index.html", shell::PageLoadStage::Finished});
  fake->deliver_frontend_event("desktop-ui-ready", nullptr);
  ASSERT_TRUE(main->visible());
  const shell::WindowEvent close{"main", shell::WindowEventKind::CloseRequested};

  host.change(true);
  host.change(true);
  EXPECT_EQ(close_quits_told(*fake), std::vector<bool>{false}) << "a host that says it again is no change";
  EXPECT_EQ(config.on_window_event(app, close), shell::CloseDecision::Prevent);
  EXPECT_FALSE(main->visible());
  EXPECT_FALSE(fake->exit_code().has_value()) << "hidden to the tray, not ended";

  fake->deliver_frontend_event("desktop-auth-ready", nullptr);
  ASSERT_TRUE(main->visible());
  host.change(false);
  EXPECT_EQ(close_quits_told(*fake), (std::vector<bool>{false, true}));
  config.on_window_event(app, close);
  fake->run_pending_main_tasks();
  EXPECT_EQ(fake->exit_code(), 0) << "with no host the close quits";
}

TEST(ShellAssembly, TheApplicationContextIsBuiltOnAThreadWithAnEightMebibyteStack) {
  std::size_t stack_bytes = 0;
  shell::ShellConfig made = build_app_context_on_large_stack([&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack_bytes);
    pthread_attr_destroy(&attributes);
    shell::ShellConfig config;
    config.product_name = "made on the thread";
    return config;
  });
  EXPECT_EQ(made.product_name, "made on the thread");
  EXPECT_GE(stack_bytes, 8u * 1024 * 1024);
}

TEST(ShellAssemblyDeathTest, AContextBuildThatThrowsEndsTheProcessWith101) {
  EXPECT_EXIT(build_app_context_on_large_stack([]() -> shell::ShellConfig { throw std::runtime_error("boom"); }),
              ::testing::ExitedWithCode(101), "creating the generated application context panicked");
}

}  // namespace
}  // namespace brindlow::app
