// The settings store's loss scenarios over the desktop's Secret Service.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "os/linux/libsecret_secret_store.h"
#include "settings_store_scenarios.h"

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

}  // namespace
}  // namespace brindlow::settings
