#pragma once
// Ways an unlucky user loses settings, written once and run over two secret
// backends: the in-memory fake (persistence_test.cpp) and the desktop's Secret
// Service (persistence_itest.cpp, under scripts/test-env). Each scenario plays
// several starts of the application over one data folder and one keyring.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <memory>

#include "os/secret_store.h"
#include "security/secret_store.h"
#include "settings/defaults.h"
#include "settings/persistence.h"
#include "support/fake_clock.h"
#include "support/settings_store_rig.h"
#include "support/temp_dir.h"
#include "support/unprivileged_thread.h"

namespace brindlow::settings::scenarios {

namespace fs = std::filesystem;

// Passes every call on, and fails reads while `failing` is set, as a keyring
// that is locked or whose daemon went away does.
class ReadFailingStore final : public os::SecretStore {
 public:
  explicit ReadFailingStore(std::shared_ptr<os::SecretStore> inner) : inner_(std::move(inner)) {}
  os::SecretReadOutcome read(std::string_view account) override {
    if (failing) return {{os::SecretStatusKind::Failure, "The keyring is locked"}, std::nullopt};
    return inner_->read(account);
  }
  os::SecretStatus write(std::string_view account, std::string_view data) override {
    return inner_->write(account, data);
  }
  os::SecretStatus remove(std::string_view account) override { return inner_->remove(account); }
  std::atomic<bool> failing{false};

 private:
  std::shared_ptr<os::SecretStore> inner_;
};

// One start of the application: its own store registry, secure store and
// settings store over the shared folder and keyring.
struct Process {
  Process(const fs::path& root, std::shared_ptr<os::SecretStore> backend, std::shared_ptr<testing::FakeClock> clock)
      : secure(std::make_shared<security::SecureStore>(std::move(backend), clock)), store(context(root, secure, clock)) {}
  static SettingsStoreContext context(const fs::path& root, std::shared_ptr<security::SecureStore> secure,
                                      std::shared_ptr<Clock> clock) {
    auto c = testing::settings_store_context(AppPaths::under_root(root), std::move(secure), std::move(clock),
                                             root / "data");
    c.system_info =
        std::make_shared<testing::FixedSystemInfo>("AMD Ryzen 7 4800H with Radeon Graphics", 16ull << 30, 16);
    return c;
  }
  std::shared_ptr<security::SecureStore> secure;
  SettingsStore store;
};

struct ScenarioEnv {
  explicit ScenarioEnv(std::shared_ptr<os::SecretStore> keyring)
      : backend(std::make_shared<ReadFailingStore>(std::move(keyring))) {}

  std::unique_ptr<Process> start() {
    clock->advance(std::chrono::seconds(30));  // starts are apart in time
    return std::make_unique<Process>(dir.path(), backend, clock);
  }
  fs::path data() const { return dir.path() / "data"; }
  fs::path file() const { return data() / SETTINGS_STORE_FILE; }
  std::optional<std::string> kept_digest() { return backend->read(security::SETTINGS_INTEGRITY_ACCOUNT).data; }
  static AppSettings customised() {
    AppSettings settings = get_default_settings();
    settings.custom_words = {"Zoë", "Brindlow"};
    settings.paste_delay_ms = 321;
    return settings;
  }

  testing::TempDir dir;
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  std::shared_ptr<ReadFailingStore> backend;
};

// The data folder cannot be searched for two starts (a permission repaired
// later): those starts run on defaults and write neither file nor digest, so
// the third start finds the user's record trusted.
inline void unsearchable_folder_never_resets_the_settings(ScenarioEnv& env) {
  env.start()->store.write_settings(ScenarioEnv::customised());
  const auto kept = env.kept_digest();
  ASSERT_TRUE(kept.has_value());
  for (int blocked_start = 0; blocked_start < 2; ++blocked_start) {
    AppSettings read;
    ::chmod(env.data().c_str(), 0600);
    const bool ran = testing::run_without_file_permission_overrides([&] {
      auto process = env.start();
      read = process->store.get_settings();
      process->store.update_settings([](AppSettings& s) { s.speaking_rate_pauses = {5}; });
      read = process->store.get_settings();
    });
    ::chmod(env.data().c_str(), 0700);
    if (!ran) GTEST_SKIP() << "cannot give up the file permission overrides in this environment";
    EXPECT_EQ(read.paste_delay_ms, get_default_settings().paste_delay_ms);
    EXPECT_EQ(read.speaking_rate_pauses, (std::vector<std::uint64_t>{5})) << "a change holds in memory";
    EXPECT_EQ(env.kept_digest(), kept) << "start " << blocked_start;
  }
  const AppSettings back = env.start()->store.get_settings();
  EXPECT_EQ(back.custom_words, ScenarioEnv::customised().custom_words);
  EXPECT_EQ(back.paste_delay_ms, 321u);
}

// Two starts in a row whose saves fail (a read-only folder): the second must
// not make the digest of the first start's unsaved record the previous one,
// since the file on disk still holds the record before both.
inline void only_a_digest_seen_on_disk_becomes_the_previous_one(ScenarioEnv& env) {
  env.start()->store.write_settings(ScenarioEnv::customised());
  ::chmod(env.data().c_str(), 0500);  // no temporary file can be made
  bool ran = true;
  for (std::uint64_t delay : {400u, 500u}) {
    ran = ran && testing::run_without_file_permission_overrides([&] {
      AppSettings changed = ScenarioEnv::customised();
      changed.paste_delay_ms = delay;
      env.start()->store.write_settings(changed);
    });
  }
  ::chmod(env.data().c_str(), 0700);
  if (!ran) GTEST_SKIP() << "cannot give up the file permission overrides in this environment";
  const AppSettings back = env.start()->store.get_settings();
  EXPECT_EQ(back.paste_delay_ms, 321u) << "the file on disk is still trusted";
  EXPECT_EQ(back.custom_words, ScenarioEnv::customised().custom_words);
}

// The keyring cannot be read when the application starts. The speaking-rate
// write after each recording and any other change made meanwhile stay in
// memory; once the keyring answers again (after the failure memory's window)
// the user's record is back and later changes are made to it.
inline void changes_while_unverifiable_never_replace_the_record(ScenarioEnv& env) {
  env.start()->store.write_settings(ScenarioEnv::customised());
  const std::string on_disk = testing::read_file(env.file());
  auto process = env.start();
  env.backend->failing = true;
  EXPECT_EQ(process->store.get_settings().custom_words, get_default_settings().custom_words);
  process->store.update_settings([](AppSettings& s) { s.speaking_rate_pauses = {7, 8}; });
  env.backend->failing = false;  // the failure memory still answers for the keyring
  process->store.update_settings([](AppSettings& s) { s.debug_mode = true; });
  const AppSettings meanwhile = process->store.get_settings();
  EXPECT_EQ(meanwhile.speaking_rate_pauses, (std::vector<std::uint64_t>{7, 8}));
  EXPECT_TRUE(meanwhile.debug_mode);
  EXPECT_EQ(testing::read_file(env.file()), on_disk) << "nothing reached the store";

  env.clock->advance(security::KEYRING_FAILURE_WINDOW);
  const AppSettings verified = process->store.get_settings();
  EXPECT_EQ(verified.custom_words, ScenarioEnv::customised().custom_words);
  process->store.update_settings([](AppSettings& s) { s.speaking_rate_pauses = {9}; });

  const AppSettings next = env.start()->store.get_settings();
  EXPECT_EQ(next.custom_words, ScenarioEnv::customised().custom_words);
  EXPECT_EQ(next.paste_delay_ms, 321u);
  EXPECT_EQ(next.speaking_rate_pauses, (std::vector<std::uint64_t>{9}));
}

}  // namespace brindlow::settings::scenarios
