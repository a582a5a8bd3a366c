// The two setters that write secrets, against the session's Secret Service
// (scripts/test-env starts one): other clients find what they stored, and
// the store file itself holds no key.
#include "commands/settings/commands.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "os/linux/xdg_autostart.h"
#include "command_kit/command_declaration.h"
#include "os/secret_store.h"
#include "security/external_script.h"
#include "settings/persistence.h"
#include "shell/fake/fake_shell.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/settings_store_rig.h"

namespace brindlow::app {
namespace {

namespace fs = std::filesystem;

// Drives the settings commands through a real dispatcher and checks the results with programs
// outside this process: secret-tool for the keyring, Python for the store file. The data folder is
// temporary, and the keyring service name carries the process id, which keeps concurrent runs
// apart. SetUp builds the secure store first because the settings store needs it, then installs
// the settings store in the app handle before a command is sent. Tests send commands through call
// and compare what the outside readers report. TearDown deletes keyring accounts, which would
// otherwise outlive the temporary folder.
class SettersOnTheKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp at once, so secure and store stay null and the test body does
    // not run.
    if (!std::getenv("BRINDLOW_TEST_KEYRING"))
      GTEST_SKIP() << "needs a Secret Service: run under scripts/test-env (BRINDLOW_TEST_KEYRING unset)";
    fs::create_directories(paths.data_dir);
    auto clock = Clock::real();
    secure = std::make_shared<security::SecureStore>(os::make_system_secret_store(service), clock);
    store = std::make_shared<settings::SettingsStore>(testing::settings_store_context(paths, secure, clock));
    settings::install_settings_store(app, store);
  }
  void TearDown() override {
    // TearDown runs after a skipped SetUp too, and then there is no store to clean.
    if (!secure) return;
    // The whole list is deleted after each test, whichever accounts it wrote, so the results are
    // ignored.
    for (const char* account : {"settings.cloud_transcription_api_key.groq",
                                security::EXTERNAL_SCRIPT_AUTHORIZATION_ACCOUNT, security::SETTINGS_INTEGRITY_ACCOUNT,
                                security::SETTINGS_INTEGRITY_PREVIOUS_ACCOUNT}) {
      (void)secure->delete_secret_value(account);
    }
  }

  // The reply callback writes into a local by reference, so this suits commands that have replied
  // by the time invoke_handler returns.
  shell::CommandAnswer call(const std::string& name, nlohmann::json payload) {
    shell::CommandAnswer answer;
    shell::CommandCall c;
    c.name = name;
    c.payload = std::move(payload);
    c.window_label = "main";
    c.reply = shell::CommandReply([&answer](shell::CommandAnswer a) { answer = std::move(a); });
    // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(dispatcher.invoke_handler(std::move(c)));
    return answer;
  }
  // A failed lookup comes back as text such as "<exit 1>", so a missing secret cannot be mistaken
  // for an empty one.
  std::string lookup(const std::string& account) {
    auto r = testing::run_process({"/usr/bin/secret-tool", "lookup", "service", service, "account", account});
    return r.exit_code == 0 ? r.out : "<exit " + std::to_string(r.exit_code) + ">";
  }
  // The store file read by another JSON reader than ours.
  std::string python_reads(const std::string& expression) {
    // The expression is pasted into the Python source and sees the settings object as s. The path
    // travels as an argument and needs no quoting. Since print ends the line, expected values end
    // in a newline.
    const std::string file = (paths.data_dir / settings::SETTINGS_STORE_FILE).string();
    auto r = testing::run_process({"/usr/bin/python3", "-c",
                                   "import json,sys; s=json.load(open(sys.argv[1]))['settings']; print(json.dumps(" +
                                       expression + "))",
                                   file});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  }

  std::string service = "com.brindlow.desktop.secure.v3.setters-itest." + std::to_string(::getpid());
  testing::TempDir dir;
  // Members are initialised in declaration order, so dir must stand above paths.
  AppPaths paths = AppPaths::under_root(dir.path());
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  std::shared_ptr<security::SecureStore> secure;
  std::shared_ptr<settings::SettingsStore> store;
  AsyncRuntime runtime{AsyncRuntime::Options{1, 1}};
  // Declared last because it is built from app, runtime and paths; it is also destroyed first,
  // while those still exist.
  command_kit::CommandDispatcher dispatcher{app, &runtime, command_kit::entries_of(commands::settings::declarations(), paths)};
};

TEST_F(SettersOnTheKeyring, TheCloudKeyIsInTheKeyringAndTheFileHoldsAnEmptyEntry) {
  const std::string account = "settings.cloud_transcription_api_key.groq";
  auto stored = call("change_cloud_transcription_api_key_setting", {{"providerId", "groq"}, {"apiKey", "gsk-itest"}});
  ASSERT_TRUE(stored.ok) << stored.error;
  EXPECT_EQ(lookup(account), "gsk-itest");
  EXPECT_EQ(python_reads("s['cloud_transcription_api_keys']"), "{\"groq\": \"\"}\n");

  // A key of two blanks counts as clearing: the secret goes, while the provider's empty entry
  // stays in the file.
  auto cleared = call("change_cloud_transcription_api_key_setting", {{"providerId", "groq"}, {"apiKey", "  "}});
  ASSERT_TRUE(cleared.ok) << cleared.error;
  // rfind with position 0 matches only at the start, so this asks whether the lookup failed.
  EXPECT_EQ(lookup(account).rfind("<exit", 0), 0u);
  EXPECT_EQ(python_reads("s['cloud_transcription_api_keys']"), "{\"groq\": \"\"}\n");
}

TEST_F(SettersOnTheKeyring, TheScriptAuthorisationIsInTheKeyringBesideTheCanonicalPath) {
  const fs::path folder = paths.data_dir / security::EXTERNAL_SCRIPTS_DIR_NAME;
  fs::create_directories(folder);
  // Replacing the mode gives exactly 0700, whatever the umask left on the new folder.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  const fs::path script = folder / "paste.sh";
  // The temporary stream closes at the end of this statement, so the content is on file before the
  // command looks at it.
  std::ofstream(script) << "#!/bin/sh\nexit 0\n";
  fs::permissions(script, fs::perms::owner_all, fs::perm_options::replace);
  // Both expectations below use the resolved path, which differs from the one sent if the
  // temporary folder is reached through a symlink.
  const std::string canonical = fs::canonical(script).string();

  auto set = call("change_external_script_path_setting", {{"path", script.string()}});
  ASSERT_TRUE(set.ok) << set.error;
  EXPECT_EQ(lookup(security::EXTERNAL_SCRIPT_AUTHORIZATION_ACCOUNT), *security::external_script_authorization(canonical));
  EXPECT_EQ(python_reads("s['external_script_path']"), nlohmann::json(canonical).dump() + "\n");

  // A null path clears both halves: the keyring account is gone and the file holds JSON null.
  auto cleared = call("change_external_script_path_setting", {{"path", nullptr}});
  ASSERT_TRUE(cleared.ok) << cleared.error;
  EXPECT_EQ(lookup(security::EXTERNAL_SCRIPT_AUTHORIZATION_ACCOUNT).rfind("<exit", 0), 0u);
  EXPECT_EQ(python_reads("s['external_script_path']"), "null\n");
}

TEST_F(SettersOnTheKeyring, TheLoginItemComesAndGoesInTheConfigFolder) {
  const fs::path autostart_dir = dir.path() / "xdg-config" / "autostart";
  // The login item is given a folder under the test's own directory, so the user's real autostart
  // folder is not touched.
  auto login_item = std::make_shared<os::XdgAutostart>(autostart_dir, "/usr/bin/brindlow",
                                                   std::vector<std::string>{"--start-hidden"});
  // Registered under the os::Autostart interface, and before the first call that changes the
  // setting.
  app.manage<os::Autostart>(login_item);
  ASSERT_TRUE(call("change_autostart_setting", {{"enabled", true}}).ok);
  EXPECT_TRUE(fs::is_regular_file(autostart_dir / os::AUTOSTART_FILE_NAME));
  EXPECT_EQ(python_reads("s['autostart_enabled']"), "true\n");
  ASSERT_TRUE(call("change_autostart_setting", {{"enabled", false}}).ok);
  EXPECT_FALSE(fs::exists(autostart_dir / os::AUTOSTART_FILE_NAME));
  EXPECT_EQ(python_reads("s['autostart_enabled']"), "false\n");
}

}  // namespace
}  // namespace brindlow::app
