// The settings store's loss scenarios over the desktop's Secret Service.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "os/linux/libsecret_secret_store.h"
#include "settings_store_scenarios.h"
#include "support/test_keyring.h"

namespace brindlow::settings {
namespace {

class SettingsStoreOverKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("BRINDLOW_TEST_KEYRING"))
      GTEST_SKIP() << "needs a Secret Service: run under scripts/test-env (BRINDLOW_TEST_KEYRING unset)";
    // A service of its own per test, so parallel tests never share items.
    service_ = "com.brindlow.desktop.secure.v3.itest." + std::to_string(::getpid()) + "." +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    keyring_ = std::make_shared<os::LibsecretSecretStore>(service_);
    env_ = std::make_unique<scenarios::ScenarioEnv>(keyring_);
  }
  void TearDown() override {
    if (!keyring_) return;
    for (const char* account : {security::SETTINGS_INTEGRITY_ACCOUNT, security::SETTINGS_INTEGRITY_PREVIOUS_ACCOUNT}) {
      (void)keyring_->remove(account);
    }
  }

  std::string service_;
  std::shared_ptr<os::LibsecretSecretStore> keyring_;
  std::unique_ptr<scenarios::ScenarioEnv> env_;
};

TEST_F(SettingsStoreOverKeyring, AnUnsearchableDataFolderNeverResetsTheSettings) {
  scenarios::unsearchable_folder_never_resets_the_settings(*env_);
}

TEST_F(SettingsStoreOverKeyring, OnlyADigestSeenOnDiskBecomesThePreviousOne) {
  scenarios::only_a_digest_seen_on_disk_becomes_the_previous_one(*env_);
}

TEST_F(SettingsStoreOverKeyring, ChangesWhileTheKeyringCannotBeReadNeverReplaceTheRecord) {
  scenarios::changes_while_unverifiable_never_replace_the_record(*env_);
}

// Whatever a test did to the keyring, the next one finds it unlocked.
struct UnlockAtTheEnd {
  ~UnlockAtTheEnd() { (void)testing::unlock_login_keyring(); }
};

// The keyring is locked when the program starts: it runs on the defaults
// and says so, and the stored settings are taken as soon as the keyring is
// unlocked, by the same process.
TEST_F(SettingsStoreOverKeyring, StoredSettingsAreTakenOnceALockedKeyringIsUnlocked) {
  UnlockAtTheEnd unlock;
  env_->start()->store.write_settings(scenarios::ScenarioEnv::customised());
  ASSERT_EQ(testing::lock_login_keyring(), "");
  auto process = env_->start();
  EXPECT_EQ(process->store.get_settings().custom_words, get_default_settings().custom_words);
  EXPECT_EQ(process->store.keeping(), SettingsKeeping::StoredUnverifiable);
  EXPECT_EQ(process->store.retry_keyring(), SettingsKeeping::StoredUnverifiable);

  ASSERT_EQ(testing::unlock_login_keyring(), "");
  EXPECT_EQ(process->store.retry_keyring(), SettingsKeeping::Saved);
  EXPECT_EQ(process->store.get_settings().custom_words, scenarios::ScenarioEnv::customised().custom_words);
}

// A change made while the keyring is locked is held in memory; the keyring
// daemon then restarts (unlocked), and the held change is written over the
// new daemon's connection, where the old one led nowhere.
TEST_F(SettingsStoreOverKeyring, AChangeHeldWhileTheKeyringWasLockedIsWrittenAfterItsDaemonRestarts) {
  UnlockAtTheEnd unlock;
  auto process = env_->start();
  process->store.write_settings(scenarios::ScenarioEnv::customised());
  ASSERT_EQ(testing::lock_login_keyring(), "");
  process->store.update_settings([](AppSettings& s) { s.paste_delay_ms = 555; });
  EXPECT_EQ(process->store.keeping(), SettingsKeeping::ChangesInMemory);

  ASSERT_EQ(testing::restart_keyring_daemon(), "");
  EXPECT_EQ(process->store.retry_keyring(), SettingsKeeping::Saved);
  EXPECT_EQ(nlohmann::json::parse(testing::read_file(env_->file())).at("settings").at("paste_delay_ms"), 555);
  EXPECT_EQ(env_->start()->store.get_settings().paste_delay_ms, 555u) << "the next start trusts it";
  // Later changes are saved too, through the same store.
  process->store.update_settings([](AppSettings& s) { s.paste_delay_ms = 556; });
  EXPECT_EQ(process->store.keeping(), SettingsKeeping::Saved);
  EXPECT_EQ(env_->start()->store.get_settings().paste_delay_ms, 556u);
}

}  // namespace
}  // namespace brindlow::settings
