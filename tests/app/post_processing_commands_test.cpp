/*
 * Runs the post-processing commands from their declarations, without the product's start-up or a
 * dispatcher. The fixture installs a settings store over a temporary directory, an in-memory
 * secret store and a fake clock. Each call then looks its command up by name in a freshly built
 * list and runs it against the same app, which is what carries state from one call to the next.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/post_processing/commands.h"
#include "commands/settings/commands.h"
#include "command_kit/command_declaration.h"
#include "os/fake/memory_secret_store.h"
#include "settings/persistence.h"
#include "shell/fake/fake_shell.h"
#include "app/listed_command.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"
#include "support/settings_store_rig.h"

namespace brindlow::app {
namespace {

class PostProcessingEntriesTest : public ::testing::Test {
 protected:
  PostProcessingEntriesTest() {
    std::filesystem::create_directories(paths.data_dir);
    settings::install_settings_store(
        app, std::make_shared<settings::SettingsStore>(testing::settings_store_context(
                 paths, std::make_shared<os::MemorySecretStore>(), clock)));
  }

  // The post-processing commands, and the settings commands that hold the
  // post-processing setters.
  std::vector<command_kit::CommandEntry> entries() const {
    auto all = command_kit::entries_of(commands::post_processing::declarations(), paths);
    for (auto& entry : command_kit::entries_of(commands::settings::declarations(), paths)) all.push_back(std::move(entry));
    return all;
  }

  shell::CommandAnswer run(const std::string& name, nlohmann::json payload, const std::string& window = "main") {
    return testing::run_listed_command(entries(), name, std::move(payload), app, window);
  }

  // The constructor body uses `paths`, `clock` and `app`, which are initialised by then, and
  // `paths` is derived from `dir`, so `dir` stays first.
  testing::TempDir dir;
  AppPaths paths = AppPaths::under_root(dir.path());
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  shell::AppHandle app{std::make_shared<shell::fake::FakeShell>()};
};

TEST_F(PostProcessingEntriesTest, ArgumentsDecodeByCamelCaseKey) {
  // 256 is one more than eight unsigned bits can hold; 9 is accepted below. Only the prefix naming
  // the key and the command is compared, not the reason after it.
  const auto out_of_range = run("add_post_process_action", {{"key", 256}, {"name", "n"}, {"prompt", "p"}});
  EXPECT_FALSE(out_of_range.ok);
  EXPECT_EQ(out_of_range.error.rfind("invalid args `key` for command `add_post_process_action`: ", 0), 0u)
      << out_of_range.error;

  const auto added = run("add_post_process_action",
                         {{"key", 9}, {"name", "n"}, {"prompt", "p"}, {"model", nullptr}, {"providerId", " "}});
  ASSERT_TRUE(added.ok) << added.error;
  EXPECT_EQ(nlohmann::json::parse(added.json_text)["provider_id"], nullptr);

  const auto prompt = run("add_post_process_prompt", {{"name", "N"}, {"prompt", "P"}});
  ASSERT_TRUE(prompt.ok) << prompt.error;
  EXPECT_EQ(nlohmann::json::parse(prompt.json_text)["name"], "N");

  for (const auto& entry : entries()) {
    // Comparing the two conditions checks both directions: the fetch command must be async, and a
    // listed command of another name must not be.
    EXPECT_EQ(entry.mode == command_kit::CommandMode::Async, entry.name == "fetch_post_process_models") << entry.name;
  }
}

}  // namespace
}  // namespace brindlow::app
