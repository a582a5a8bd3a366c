// The adapters the managers read and write the settings through: each
// touches only its own fields of the record.
#include "settings/settings_access.h"
#include "speech/model_settings_access.h"
#include "audio/audio_settings_access.h"

#include <gtest/gtest.h>

#include "os/fake/memory_secret_store.h"
#include "security/secret_store.h"
#include "settings/defaults.h"
#include "settings/persistence.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"
#include "support/settings_store_rig.h"

namespace brindlow::app {
namespace {

TEST(SettingsAccessAdapters, WritesChangeOnlyTheManagersOwnFields) {
  settings::AppSettings initial = settings::get_default_settings();
  initial.selected_microphone = "USB";
  initial.selected_model = "old";
  settings::SettingsAccess access = settings::in_memory_settings_access(initial);

  audio::make_audio_settings_access(access)->write_speaking_rate_pauses({120, 340});
  EXPECT_EQ(access.read().speaking_rate_pauses, (std::vector<std::uint64_t>{120, 340}));
  EXPECT_EQ(access.read().selected_microphone, std::optional<std::string>("USB"));
  EXPECT_EQ(audio::make_audio_settings_access(access)->read().selected_microphone, std::optional<std::string>("USB"));

  auto models = speech::make_model_settings_store(access);
  speech::ModelSettings wanted;
  wanted.selected_model = "new";
  wanted.machine_profile = speech::MachineProfileModelIds{"rec", std::nullopt, std::nullopt};
  models->write(wanted);
  EXPECT_EQ(access.read().selected_model, "new");
  EXPECT_FALSE(access.read().adaptive_machine_profile.has_value()) << "no profile is made up from model ids";
  EXPECT_EQ(access.read().speaking_rate_pauses, (std::vector<std::uint64_t>{120, 340}));

  settings::AppSettings with_profile = access.read();
  with_profile.adaptive_machine_profile = settings::AdaptiveMachineProfile{};
  with_profile.adaptive_machine_profile->cpu_brand = "cpu";
  access.write(with_profile);
  models->write(wanted);
  ASSERT_TRUE(access.read().adaptive_machine_profile.has_value());
  EXPECT_EQ(access.read().adaptive_machine_profile->recommended_model_id, "rec");
  EXPECT_EQ(access.read().adaptive_machine_profile->cpu_brand, "cpu");
  EXPECT_EQ(models->read().machine_profile->recommended_model_id, "rec");
}

// The speaking-rate write after each recording and the model selection,
// made while the keyring cannot be read, must not put defaults over the
// user's stored record.
TEST(SettingsAccessAdapters, ManagerWritesNeverReplaceARecordThatCannotBeVerified) {
  testing::TempDir dir;
  auto clock = std::make_shared<testing::FakeClock>();
  auto backend = std::make_shared<os::MemorySecretStore>();
  auto make_store = [&] {
    return std::make_shared<settings::SettingsStore>(testing::settings_store_context(
        AppPaths::under_root(dir.path()), backend, clock, dir.path() / "data"));
  };
  settings::AppSettings mine = settings::get_default_settings();
  mine.custom_words = {"Brindlow"};
  mine.selected_model = "mine";
  make_store()->write_settings(mine);
  const std::string on_disk = testing::read_file(dir.path() / "data" / settings::SETTINGS_STORE_FILE);

  backend->fail(os::MemorySecretStore::Op::Read, {os::SecretStatusKind::Failure, "locked"});
  settings::SettingsAccess access = settings::store_settings_access(make_store());
  EXPECT_TRUE(access.load_fast().custom_words.empty());
  backend->clear_failures();  // the failure memory still answers for it
  audio::make_audio_settings_access(access)->write_speaking_rate_pauses({120, 340});
  speech::ModelSettings picked;
  picked.selected_model = "auto-picked";
  speech::make_model_settings_store(access)->write(picked);
  EXPECT_EQ(access.read().speaking_rate_pauses, (std::vector<std::uint64_t>{120, 340})) << "held in memory";
  EXPECT_EQ(testing::read_file(dir.path() / "data" / settings::SETTINGS_STORE_FILE), on_disk);

  const settings::AppSettings next = make_store()->get_settings();
  EXPECT_EQ(next.custom_words, mine.custom_words);
  EXPECT_EQ(next.selected_model, "mine");
}

// The stop hands the learnt pauses to the adapter; storing them rewrites the
// file and the digest in the keyring, and the stop must not wait for that.
// What was handed over while the keyring was slow still reaches the file
// (the latest window only) and is read back by the next start.
TEST(SettingsAccessAdapters, SpeakingRateWriteNeverWaitsForTheKeyringAndSurvivesARestart) {
  testing::TempDir dir;
  auto clock = std::make_shared<testing::FakeClock>();
  auto backend = std::make_shared<os::MemorySecretStore>();
  auto make_store = [&] {
    return std::make_shared<settings::SettingsStore>(testing::settings_store_context(
        AppPaths::under_root(dir.path()), backend, clock, dir.path() / "data"));
  };
  settings::AppSettings mine = settings::get_default_settings();
  mine.custom_words = {"Brindlow"};
  make_store()->write_settings(mine);

  settings::SettingsAccess access = settings::store_settings_access(make_store());
  auto audio = audio::make_audio_settings_access(access);
  ASSERT_EQ(audio->read().speaking_rate_pauses, std::vector<std::uint64_t>{});
  backend->hold(os::MemorySecretStore::Op::Write, std::chrono::seconds(20));
  audio->write_speaking_rate_pauses({120});
  // Answered while the digest write is still held in the keyring.
  EXPECT_TRUE(backend->wait_for_held_calls(os::MemorySecretStore::Op::Write, 1, std::chrono::seconds(20)));
  audio->write_speaking_rate_pauses({120, 340});
  audio->write_speaking_rate_pauses({120, 340, 560});
  backend->release(os::MemorySecretStore::Op::Write);
  audio.reset();  // an exit: waits for the write still waiting

  const settings::AppSettings next = make_store()->get_settings();
  EXPECT_EQ(next.speaking_rate_pauses, (std::vector<std::uint64_t>{120, 340, 560}));
  EXPECT_EQ(next.custom_words, mine.custom_words);
}

}  // namespace
}  // namespace brindlow::app
