// What the page hears of a keyring that keeps the settings from being read
// or saved, over the desktop's own Secret Service (the daemon of
// scripts/test-env, its login keyring locked and unlocked over D-Bus): each
// message is said while its condition holds and withdrawn as soon as it ends,
// so the page never shows one that stopped being true, and a page loaded
// afterwards does not hear it again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/setup.h"
#include "app/setup_env.h"
#include "os/linux/libsecret_secret_store.h"
#include "security/secret_store.h"
#include "settings/settings_access.h"
#include "settings/defaults.h"
#include "settings/persistence.h"
#include "shell/fake/fake_shell.h"
#include "support/settings_store_rig.h"
#include "support/temp_dir.h"
#include "support/test_keyring.h"

namespace brindlow::app {
namespace {

// Whatever a test did to the keyring, the next one finds it unlocked.
struct UnlockAtTheEnd {
  ~UnlockAtTheEnd() { (void)testing::unlock_login_keyring(); }
};

class SettingsKeepingOnTheKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("BRINDLOW_TEST_KEYRING")) GTEST_SKIP() << "needs the Secret Service of scripts/test-env";
    // A service of its own, so no other test's items are touched.
    service_ = "com.brindlow.desktop.secure.v3.itest." + std::to_string(::getpid()) + ".keeping";
    keyring_ = std::make_shared<os::LibsecretSecretStore>(service_);
  }
  void TearDown() override {
    if (app_) end_app(*fake_);
    if (!keyring_) return;
    for (const char* account : {security::SETTINGS_INTEGRITY_ACCOUNT, security::SETTINGS_INTEGRITY_PREVIOUS_ACCOUNT}) {
      (void)keyring_->remove(account);
    }
  }

  // A store as a new process of the application makes one: nothing cached.
  std::shared_ptr<settings::SettingsStore> new_store() {
    return std::make_shared<settings::SettingsStore>(testing::settings_store_context(env_.paths, keyring_, env_.clock));
  }

  // The application set up over `store`, its page loaded.
  void set_up_over(std::shared_ptr<settings::SettingsStore> store) {
    store_ = std::move(store);
    store_->load_or_create_app_settings();
    env_.settings_store = store_;
    env_.settings = settings::store_settings_access(store_);
    app_ = std::make_unique<shell::AppHandle>(fake_);
    auto done = setup_app(*app_, {}, env_);
    ASSERT_TRUE(done.is_ok()) << done.error();
    fake_->deliver_frontend_event("desktop-ui-ready", nullptr);
  }

  // The codes of "runtime-error" (said) and "runtime-error-withdrawn"
  // ("-" + code) in the order the page got them, since the last call.
  std::vector<std::string> heard() {
    std::vector<std::string> codes;
    for (const auto& event : fake_->emitted()) {
      if (event.name == "runtime-error") codes.push_back(event.payload.value("code", ""));
      if (event.name == "runtime-error-withdrawn") codes.push_back("-" + event.payload.value("code", ""));
    }
    fake_->clear_emitted();
    std::erase_if(codes, [](const std::string& code) { return code.find("SETTINGS_") == std::string::npos; });
    return codes;
  }

  testing::TempDir dir_;
  SetupEnvironment env_ = test_setup_environment(dir_.path());
  std::string service_;
  std::shared_ptr<os::LibsecretSecretStore> keyring_;
  std::shared_ptr<shell::fake::FakeShell> fake_ = std::make_shared<shell::fake::FakeShell>();
  std::unique_ptr<shell::AppHandle> app_;
  std::shared_ptr<settings::SettingsStore> store_;
};

// Started on a locked keyring: "cannot be read" is said, and withdrawn once
// the keyring is unlocked and the stored settings are taken. Locked again, a
// change is held in memory and said so; saved once the keyring answers, that
// message goes too. A page loaded afterwards hears neither again.
TEST_F(SettingsKeepingOnTheKeyring, EachMessageIsWithdrawnOnceTheKeyringAnswersAgain) {
  UnlockAtTheEnd unlock;
  settings::AppSettings mine = settings::get_default_settings();
  mine.paste_delay_ms = 321;
  new_store()->write_settings(mine);
  ASSERT_EQ(testing::lock_login_keyring(), "");
  set_up_over(new_store());
  ASSERT_EQ(store_->keeping(), settings::SettingsKeeping::StoredUnverifiable);
  EXPECT_EQ(heard(), (std::vector<std::string>{"SETTINGS_NOT_VERIFIED"}));

  ASSERT_EQ(testing::unlock_login_keyring(), "");
  ASSERT_EQ(store_->retry_keyring(), settings::SettingsKeeping::Saved);
  EXPECT_EQ(store_->get_settings().paste_delay_ms, 321u);
  EXPECT_EQ(heard(), (std::vector<std::string>{"-SETTINGS_NOT_VERIFIED"}));

  ASSERT_EQ(testing::lock_login_keyring(), "");
  store_->update_settings([](settings::AppSettings& s) { s.paste_delay_ms = 555; });
  ASSERT_EQ(store_->keeping(), settings::SettingsKeeping::ChangesInMemory);
  EXPECT_EQ(heard(), (std::vector<std::string>{"SETTINGS_HELD_IN_MEMORY"}));

  ASSERT_EQ(testing::unlock_login_keyring(), "");
  ASSERT_EQ(store_->retry_keyring(), settings::SettingsKeeping::Saved);
  EXPECT_EQ(heard(), (std::vector<std::string>{"-SETTINGS_HELD_IN_MEMORY"}));
  EXPECT_EQ(new_store()->get_settings().paste_delay_ms, 555u) << "the held change reached the disk";

  // A reloaded page is told only what still holds: nothing here.
  fake_->deliver_frontend_event("desktop-ui-ready", nullptr);
  EXPECT_EQ(heard(), std::vector<std::string>{});
}

}  // namespace
}  // namespace brindlow::app
