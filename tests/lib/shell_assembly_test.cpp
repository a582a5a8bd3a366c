// The desktop shell's assembly, checked without a display: the plug-ins in
// their order, the embedded pages, the window rules.
#include "lib/shell_assembly.h"

#include <gtest/gtest.h>

#include "lib/embedded_pages.h"
#include "lib/setup_env.h"
#include "lib/shell_plugins.h"
#include "shell/fake/fake_shell.h"

namespace brindlow::lib {
namespace {

// The whole list is compared, so a plug-in that is added, dropped or moved fails here. Each one is
// then initialised, in that same order, against a single fake application.
TEST(ShellAssembly, PluginsAreRegisteredInTheirFixedOrderAndAllInitialise) {
  testing::TempDir dir;
  shell::ShellConfig config = desktop_shell_config(cli::CliArgs{}, test_setup_environment(dir.path()));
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
  // The application starts without state, so what is found here was put there by the initialisers
  // run just above.
  ASSERT_NE(app.try_state<OsInfo>(), nullptr);
  EXPECT_EQ(app.try_state<OsInfo>()->os_type, "linux");
  ASSERT_NE(app.try_state<AutostartConfig>(), nullptr);
  EXPECT_EQ(app.try_state<AutostartConfig>()->args, std::vector<std::string>{"--start-hidden"});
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
    // `rfind` with position 0 can match only at the very start, which makes it a prefix test.
    EXPECT_EQ(html->rfind("<!doctype html>", 0), 0u) << path;
    EXPECT_EQ(html->size(), asset->original_size);
  }
  // A leading slash, a query and a fragment are ignored in a lookup, but the rest must match in
  // full: a path one letter short finds nothing, and ".." is not resolved.
  EXPECT_NE(pages.find("/desktop/index.html?x=1#top"), nullptr);
  EXPECT_EQ(pages.find("desktop/index.htm"), nullptr);
  EXPECT_EQ(pages.read("../desktop/index.html").error(), "asset not found: ../desktop/index.html");

  // A copy of a real entry keeps a plausible type and original size, so only the four bytes that
  // cannot be decompressed make the read fail. The entry and its bytes are declared before the
  // table and so outlive it.
  shell::EmbeddedAsset broken = *pages.find("desktop/index.html");
  const unsigned char garbage[] = {0x1b, 0xff, 0x00, 0x42};
  broken.data = garbage;
  broken.size = sizeof garbage;
  broken.path = "broken.html";
  shell::AssetTable damaged;
  damaged.add(std::span<const shell::EmbeddedAsset>(&broken, 1));
  EXPECT_EQ(damaged.read("broken.html").error(), "asset broken.html is damaged");
}

TEST(ShellAssembly, SetupMakesTheMainWindowHiddenAndShowsItWhenThePageIsReady) {
  testing::TempDir dir;
  shell::ShellConfig config = desktop_shell_config(cli::CliArgs{}, test_setup_environment(dir.path()));
  auto fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app(fake);
  ASSERT_TRUE(config.setup(app).is_ok());
  auto main = fake->fake_window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->options().page, "desktop/index.html");
  EXPECT_FALSE(main->visible());

  fake->deliver_frontend_event("desktop-ui-ready", nullptr);
  EXPECT_TRUE(main->visible());
  EXPECT_TRUE(main->focused());

  // Closing only hides: the window and its page live on.
  auto decision = config.on_window_event(app, shell::WindowEvent{"main", shell::WindowEventKind::CloseRequested});
  // `Prevent` keeps the shell from destroying the window. The hiding is done by the handler
  // itself, which is why both are checked.
  EXPECT_EQ(decision, shell::CloseDecision::Prevent);
  EXPECT_FALSE(main->visible());
  EXPECT_NE(fake->get_window("main"), nullptr);
}

}  // namespace
}  // namespace brindlow::lib
