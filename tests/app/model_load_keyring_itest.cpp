// A model load on the way of a dictation, over the desktop's own Secret
// Service stalled (its daemon stopped with SIGSTOP, as a hung keyring looks
// to its callers) while a settings write waits on it: the load must not wait
// for that write, since the first dictation after a load waits for the load.
// The machine profile's resident model is recorded once the keyring answers,
// and not written at all when it already names the loaded model.
#include <atomic>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <optional>

#include "app/held_keyring_app.h"
#include "os/linux/libsecret_secret_store.h"
#include "security/secret_store.h"
#include "settings/defaults.h"
#include "settings/persistence.h"
#include "speech/model.h"
#include "speech/parakeet/ort_runtime.h"
#include "speech/transcription.h"
#include "support/build_paths.h"
#include "support/first_dictation_standin.h"
#include "support/test_keyring.h"
#include "support/wait.h"

namespace brindlow::app {
namespace {

using namespace std::chrono_literals;

// The daemon stopped until the end of the scope, whatever the test did.
class StoppedKeyringDaemon {
 public:
  StoppedKeyringDaemon() : pid_(static_cast<pid_t>(testing::keyring_daemon_pid())) {
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
  }
  ~StoppedKeyringDaemon() { go_on(); }
  StoppedKeyringDaemon(const StoppedKeyringDaemon&) = delete;
  StoppedKeyringDaemon& operator=(const StoppedKeyringDaemon&) = delete;
  bool stopped() const { return pid_ > 0; }
  void go_on() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
    pid_ = 0;
  }

 private:
  pid_t pid_;
};

// The settings file as written last: a save writes a new file and renames it.
ino_t file_inode(const std::filesystem::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

class ModelLoadOnAStalledKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("BRINDLOW_TEST_KEYRING")) GTEST_SKIP() << "needs the Secret Service of scripts/test-env";
    service_ = "com.brindlow.desktop.secure.v3.itest." + std::to_string(::getpid()) + ".model-load";
    keyring_ = std::make_shared<os::LibsecretSecretStore>(service_);
    rig_ = std::make_unique<HeldKeyringApp>(keyring_);
    ASSERT_EQ(rig_->setup_error, "");
    setenv(speech::parakeet::ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 1);
    models_ = rig_->app.try_state<speech::ModelManager>();
    transcription_ = rig_->app.try_state<speech::TranscriptionManager>();
    ASSERT_TRUE(models_ && transcription_);
    const auto info = models_->get_model_info(speech::PARAKEET_V3_MODEL_ID);
    ASSERT_TRUE(info);
    testing::install_first_dictation_model(models_->model_path(*info).parent_path(), info->filename);
    models_->update_download_status();
  }
  void TearDown() override {
    rig_.reset();
    if (!keyring_) return;
    for (const char* account : {security::SETTINGS_INTEGRITY_ACCOUNT, security::SETTINGS_INTEGRITY_PREVIOUS_ACCOUNT}) {
      (void)keyring_->remove(account);
    }
  }

  std::optional<std::string> recorded_model() {
    const auto profile = rig_->store->get_settings().adaptive_machine_profile;
    return profile ? profile->active_runtime_model_id : std::nullopt;
  }

  // Loads the model while another settings write waits at the stopped
  // daemon; true when the load returned before the daemon went on.
  bool loads_while_a_write_waits_at_the_keyring() {
    StoppedKeyringDaemon stopped;
    if (!stopped.stopped()) {
      ADD_FAILURE() << "no keyring daemon to stop";
      return false;
    }
    std::atomic<bool> written{false};
    std::thread writer([&] {
      rig_->store->update_settings([](settings::AppSettings& s) { s.paste_delay_ms += 1; });
      written = true;
    });
    const unsigned before = settings::get_default_settings().paste_delay_ms;
    // Readers answer the record being written from the moment it starts.
    EXPECT_TRUE(testing::wait_for([&] { return rig_->store->get_settings().paste_delay_ms != before; }, 10s));
    // A load that waited for the write returns only after it, once the
    // keyring's caller gave up (after 25 s); one that did not returns while
    // the write still waits, however long the model's build takes on a
    // loaded machine.
    auto load = std::async(std::launch::async, [&] {
      auto outcome = transcription_->load_model(speech::PARAKEET_V3_MODEL_ID);
      return std::make_pair(std::move(outcome), !written.load());
    });
    const bool ended = load.wait_for(120s) == std::future_status::ready;
    stopped.go_on();
    writer.join();
    if (!ended) ADD_FAILURE() << "the load did not end within 120 s";
    auto [loaded, before_the_write] = load.get();
    EXPECT_TRUE(loaded.is_ok()) << loaded.error();
    return before_the_write;
  }

  std::string service_;
  std::shared_ptr<os::LibsecretSecretStore> keyring_;
  std::unique_ptr<HeldKeyringApp> rig_;
  std::shared_ptr<speech::ModelManager> models_;
  std::shared_ptr<speech::TranscriptionManager> transcription_;
};

TEST_F(ModelLoadOnAStalledKeyring, TheLoadNeverWaitsForTheKeyringAndRecordsOnlyAnotherModel) {
  rig_->store->update_settings([](settings::AppSettings& s) {
    if (!s.adaptive_machine_profile) s.adaptive_machine_profile = settings::AdaptiveMachineProfile{};
    s.adaptive_machine_profile->active_runtime_model_id = std::nullopt;
  });

  // Another model than recorded: the load goes on, the record follows once
  // the keyring answers.
  EXPECT_TRUE(loads_while_a_write_waits_at_the_keyring()) << "the load waited for a settings write at the keyring";
  EXPECT_TRUE(testing::wait_for([&] { return recorded_model() == speech::PARAKEET_V3_MODEL_ID; }, 30s))
      << recorded_model().value_or("none");

  // The record follows the unload; then it names the model again, as a
  // profile refresh leaves it: loading that model has nothing to write, so
  // the file is not written for it.
  transcription_->unload_model();
  ASSERT_TRUE(testing::wait_for([&] { return !recorded_model(); }, 30s));
  rig_->store->update_settings([](settings::AppSettings& s) {
    s.adaptive_machine_profile->active_runtime_model_id = std::string(speech::PARAKEET_V3_MODEL_ID);
  });
  const auto file = rig_->paths.data_dir / settings::SETTINGS_STORE_FILE;
  EXPECT_TRUE(loads_while_a_write_waits_at_the_keyring()) << "the load waited for a settings write at the keyring";
  const ino_t written = file_inode(file);
  // The settings' model changes are made in order: one posted now is made
  // once the load's has been.
  std::promise<void> behind;
  models_->settings()->update_later([&](speech::ModelSettings&) { behind.set_value(); });
  ASSERT_EQ(behind.get_future().wait_for(30s), std::future_status::ready);
  EXPECT_EQ(file_inode(file), written) << "the unchanged record was written again";
  EXPECT_EQ(recorded_model(), speech::PARAKEET_V3_MODEL_ID);
}

}  // namespace
}  // namespace brindlow::app
