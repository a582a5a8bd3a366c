// The account commands as the front end calls them: the credential
// commands' window rule and blank texts over an in-memory secret store, and
// the browser sign-in's start from any window.
#include "commands/account/commands.h"

#include <gtest/gtest.h>

#include "command_kit/command_declaration.h"
#include "os/fake/memory_secret_store.h"
#include "os/json_file_store.h"
#include "security/secret_store.h"
#include "settings/persistence.h"
#include "shell/fake/fake_shell.h"
#include "app/listed_command.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"
#include "support/settings_store_rig.h"

namespace brindlow::app {
namespace {

// Runs account commands by name against an in-memory secret backend and a fake shell, then
// compares the answer with what the backend holds. The constructor wraps the backend in a
// SecureStore and installs a settings store around it in the shell, so commands and direct checks
// on the backend meet the same secrets. Paths are built from the temporary folder and the app
// handle from the fake, so each must stay declared after its source. The test's steps share one
// rig and build on each other in order.
struct CredentialRig {
  testing::TempDir dir;
  AppPaths paths = AppPaths::under_root(dir.path());
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  std::shared_ptr<os::MemorySecretStore> backend = std::make_shared<os::MemorySecretStore>();
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};

  CredentialRig() {
    std::filesystem::create_directories(paths.data_dir);
    auto secure = std::make_shared<security::SecureStore>(backend, clock);
    settings::install_settings_store(
        app, std::make_shared<settings::SettingsStore>(testing::settings_store_context(paths, secure, clock)));
  }
  shell::CommandAnswer run(const std::string& name, nlohmann::json payload = nlohmann::json::object(),
                           const std::string& window = "main") {
    return testing::run_listed_command(command_kit::entries_of(commands::account::declarations(), paths), name, std::move(payload),
                                       app, window);
  }
};

TEST(CredentialCommands, ServeOnlyTheMainWindowAndTreatBlankTextsAsTheCommandSays) {
  CredentialRig rig;
  // Each payload carries the argument its command takes, so a refusal below comes from the window
  // and not from the input.
  const std::vector<std::pair<std::string, nlohmann::json>> all{
      {"load_secure_auth_token", nlohmann::json::object()},
      {"get_secure_auth_token", nlohmann::json::object()},
      {"store_secure_auth_token", {{"token", "t"}}},
      {"set_secure_auth_token", {{"token", "t"}}},
      {"clear_secure_auth_token", nlohmann::json::object()},
      {"get_secure_auth_session", nlohmann::json::object()},
      {"set_secure_auth_session", {{"sessionJson", "{}"}}},
      {"clear_secure_auth_session", nlohmann::json::object()},
  };
  for (const char* window : {"recording_overlay", "agent_overlay"}) {
    for (const auto& [name, payload] : all) {
      auto answer = rig.run(name, payload, window);
      EXPECT_FALSE(answer.ok) << name;
      EXPECT_EQ(answer.error, "Secure credential command is not available from this window") << name;
    }
  }
  // This has to come before the first call from "main": an empty call list shows that the sixteen
  // refusals came ahead of any read or write.
  EXPECT_TRUE(rig.backend->calls().empty()) << "the store was touched";

  EXPECT_EQ(rig.run("get_secure_auth_session").json_text, "null");
  EXPECT_TRUE(rig.run("store_secure_auth_token", {{"token", "   "}}).ok);
  // The store command keeps a blank text as it is, so three spaces are a token here.
  EXPECT_EQ(rig.backend->stored("auth.token"), std::optional<std::string>("   "));
  EXPECT_EQ(rig.run("load_secure_auth_token").json_text, "\"   \"");
  EXPECT_TRUE(rig.run("set_secure_auth_token", {{"token", "   "}}).ok);
  // The set command takes the same three spaces as a clear and removes the token stored above.
  EXPECT_EQ(rig.backend->stored("auth.token"), std::nullopt);
  EXPECT_TRUE(rig.run("set_secure_auth_token", {{"token", " tok "}}).ok);
  // Only a wholly blank text clears; the spaces around "tok" are kept, not trimmed.
  EXPECT_EQ(rig.run("get_secure_auth_token").json_text, "\" tok \"");
  EXPECT_TRUE(rig.run("set_secure_auth_session", {{"sessionJson", "{\"a\":1}"}}).ok);
  EXPECT_EQ(rig.backend->stored("auth.session"), std::optional<std::string>("{\"a\":1}"));
  EXPECT_TRUE(rig.run("clear_secure_auth_session").ok);
  EXPECT_TRUE(rig.run("clear_secure_auth_session").ok) << "clearing nothing succeeds";
  EXPECT_EQ(rig.backend->stored("auth.session"), std::nullopt);
  // The same window was refused above, so this shows that the sign-in start is outside the window
  // rule.
  auto started = rig.run("start_browser_auth", nlohmann::json::object(), "recording_overlay");
  EXPECT_TRUE(started.ok);
  EXPECT_EQ(started.json_text.size(), 50u);
}

}  // namespace
}  // namespace brindlow::app
