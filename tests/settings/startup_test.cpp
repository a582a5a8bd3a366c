/*
 * Exercises what happens to a stored settings record when the application starts: migration, added
 * bindings, renamed model ids, fallback to defaults, the machine profile and moving API keys into
 * the secret store. Tests mostly seed a record with store_raw, open a fresh store with start, then
 * compare the returned settings with what stored reads from disk. The record lives in a file and
 * its digest in the in-memory secret store, so the two must be changed together. Counting digest
 * writes shows whether a load saved anything.
 */
#include <gtest/gtest.h>

#include "speech/model.h"
#include "os/fake/memory_secret_store.h"
#include "security/settings_digest.h"
#include "settings/defaults.h"
#include "settings/persistence.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/settings_store_rig.h"

namespace brindlow::settings {
namespace {

using os::MemorySecretStore;
using security::SETTINGS_INTEGRITY_ACCOUNT;
using Op = MemorySecretStore::Op;

// Stores come and go within a test, while the directory, clock and secret backend last for the
// whole of it; that is how a second start sees what the first one left.
class StartupTest : public ::testing::Test {
 protected:
  // Builds a new store over the shared directory and backend, like a restart. The fixed machine,
  // with 8 GiB and 8 processors, measures the same at each start, so an unchanged record gives no
  // reason for a new profile.
  std::unique_ptr<SettingsStore> start() {
    auto context = testing::settings_store_context(AppPaths::under_root(dir.path()), backend, clock, dir.path() / "data");
    context.system_info = std::make_shared<testing::FixedSystemInfo>("Intel Core i7", 8ull << 30, 8);
    context.app_version = "2.0.0";
    context.canonical_model_id = [](std::string_view id) { return speech::canonical_model_id(id); };
    return std::make_unique<SettingsStore>(std::move(context));
  }
  std::filesystem::path file() const { return dir.path() / "data" / SETTINGS_STORE_FILE; }
  nlohmann::json stored() const { return nlohmann::json::parse(testing::read_file(file())).at("settings"); }
  // A conforming record as this version stores it, then changed by `edit`
  // and kept under a valid digest, as an older build would have left it.
  void store_raw(const std::function<void(nlohmann::json&)>& edit) {
    // Both the file and its digest go, or the next start would read the previous case's record
    // instead of creating defaults.
    std::filesystem::remove(file());
    (void)backend->remove(SETTINGS_INTEGRITY_ACCOUNT);
    start()->get_settings();
    nlohmann::json value = stored();
    edit(value);
    // Written around the store, so no migration or repair touches the edit before the test loads
    // it.
    testing::write_file(file(), nlohmann::json{{"settings", value}}.dump());
    // Without a digest for the edited value the load would fall back to defaults, as the test that
    // removes the digest shows.
    backend->put(SETTINGS_INTEGRITY_ACCOUNT, *security::settings_payload_digest(value));
    // Cleared last, so digest_writes counts from zero for the load under test.
    backend->clear_calls();
  }
  std::size_t digest_writes() const { return backend->call_count(Op::Write, SETTINGS_INTEGRITY_ACCOUNT); }

  testing::TempDir dir;
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  std::shared_ptr<MemorySecretStore> backend = std::make_shared<MemorySecretStore>();
};

TEST_F(StartupTest, MigratesOlderVersionsAndWritesThemBack) {
  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> edit;
    RecordingMode mode;
    std::string app_language;
    std::string selected_language;
    std::uint32_t version;
    std::string log;
  };
  // The steps run in turn, so a version 0 record also ends at 2. The log texts are matched byte
  // for byte: the first step writes an arrow character, the second an ASCII one.
  const std::vector<Case> cases = {
      {"v0 push to talk",
       [](nlohmann::json& v) {
         v.erase("settings_version");
         v["push_to_talk"] = true;
         v["always_on_microphone"] = false;
       },
       RecordingMode::PushToTalk, "en", "en", 2, "Settings migrated v0→v1: recording_mode = PushToTalk"},
      {"v0 both flags",
       [](nlohmann::json& v) {
         v["settings_version"] = 0;
         v["push_to_talk"] = true;
         // With both flags set, always-on wins over push to talk.
         v["always_on_microphone"] = true;
       },
       RecordingMode::AlwaysOn, "en", "en", 2, "Settings migrated v0→v1: recording_mode = AlwaysOn"},
      {"v1 region, derived language",
       [](nlohmann::json& v) {
         v["settings_version"] = 1;
         // A French tag with a region becomes plain "en", not "fr", and the selected language
         // follows because it matched the app language.
         v["app_language"] = "fr-FR";
         v["selected_language"] = "fr";
       },
       RecordingMode::Toggle, "en", "en", 2,
       "Settings migrated v1->v2: app_language = \"en\", selected_language = \"en\""},
      {"v1 region, own language",
       [](nlohmann::json& v) {
         v["settings_version"] = 1;
         // Spaces around the tag and an underscore in place of the hyphen don't hide the region.
         v["app_language"] = " fr_CA ";
         // "auto" wasn't derived from the app language, so the migration leaves it alone.
         v["selected_language"] = "auto";
       },
       RecordingMode::Toggle, "en", "auto", 2, "selected_language = \"auto\""},
      {"v1 no region",
       [](nlohmann::json& v) {
         v["settings_version"] = 1;
         v["app_language"] = "fr";
         // Without a region both languages stay and only the version moves on; the empty log text
         // means no message is looked for.
         v["selected_language"] = "fr";
       },
       RecordingMode::Toggle, "fr", "fr", 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store_raw(c.edit);
    // Started after seeding, so messages from building the record can't satisfy the search below.
    testing::LogCapture logs;
    const AppSettings loaded = start()->load_or_create_app_settings();
    EXPECT_EQ(loaded.recording_mode, c.mode);
    EXPECT_EQ(loaded.app_language, c.app_language);
    EXPECT_EQ(loaded.selected_language, c.selected_language);
    EXPECT_EQ(loaded.settings_version, c.version);
    EXPECT_EQ(stored().at("settings_version"), c.version) << "written back";
    if (!c.log.empty()) {
      bool found = false;
      for (const auto& r : logs.records()) {
        found = found || (r.message.find(c.log) != std::string::npos && r.target == "brindlow_app_lib::settings");
      }
      EXPECT_TRUE(found) << c.log;
    }
  }
}

TEST_F(StartupTest, ANewerVersionIsLeftAloneAndNotWritten) {
  // Version 3 is one above the version the migrations end at; the record is used with that version
  // kept, and nothing is saved.
  store_raw([](nlohmann::json& v) { v["settings_version"] = 3; });
  EXPECT_EQ(start()->load_or_create_app_settings().settings_version, 3u);
  EXPECT_EQ(digest_writes(), 0u);
  EXPECT_EQ(stored().at("settings_version"), 3);
}

TEST_F(StartupTest, AddsMissingDefaultBindingsAndKeepsStoredOnes) {
  store_raw([](nlohmann::json& v) {
    v["bindings"].erase("toggle_language");
    v["bindings"]["transcribe"]["current_binding"] = "ctrl+alt+k";
    v["bindings"]["my_own"] = {{"id", "my_own"},
                               {"name", "Mine"},
                               {"description", "d"},
                               {"default_binding", "f1"},
                               {"current_binding", "f2"}};
  });
  testing::LogCapture logs;
  const AppSettings loaded = start()->load_or_create_app_settings();
  // The load fills in the missing default, which the map reader itself doesn't do. Changed keys
  // and ids outside the defaults pass through.
  EXPECT_EQ(loaded.bindings.at("toggle_language"), get_default_settings().bindings.at("toggle_language"));
  EXPECT_EQ(loaded.bindings.at("transcribe").current_binding, "ctrl+alt+k");
  EXPECT_EQ(loaded.bindings.at("my_own").current_binding, "f2");
  EXPECT_TRUE(logs.contains("Adding missing binding: toggle_language"));
  EXPECT_TRUE(logs.contains("Settings updated with new bindings"));
  EXPECT_TRUE(stored().at("bindings").contains("toggle_language"));
}

TEST_F(StartupTest, LegacyModelIdsAreRewrittenWithoutAWriteOfTheirOwn) {
  store_raw([](nlohmann::json& v) {
    v["selected_model"] = "parakeet-tdt-0.6b-v3-int8";
    // This is already the new id, so once selected_model is rewritten the profile agrees with it.
    // A different model here could make the profile update and cause the very write this test
    // rules out.
    v["adaptive_machine_profile"]["active_runtime_model_id"] = "parakeet-tdt-0.6b-v3-multilingual";
    v["adaptive_machine_profile"]["secondary_model_id"] = nullptr;
  });
  const AppSettings loaded = start()->load_or_create_app_settings();
  EXPECT_EQ(loaded.selected_model, "parakeet-tdt-0.6b-v3-multilingual");
  EXPECT_EQ(digest_writes(), 0u);
  EXPECT_EQ(stored().at("selected_model"), "parakeet-tdt-0.6b-v3-int8") << "reaches the file with the next write";
}

TEST_F(StartupTest, UntrustedOrUnreadableRecordsBecomeStoredDefaults) {
  store_raw([](nlohmann::json& v) { v["paste_delay_ms"] = 5; });
  (void)backend->remove(SETTINGS_INTEGRITY_ACCOUNT);
  EXPECT_EQ(start()->load_or_create_app_settings().paste_delay_ms, get_default_settings().paste_delay_ms);
  EXPECT_EQ(stored().at("paste_delay_ms"), get_default_settings().paste_delay_ms);

  // This time the digest matches the record, so the fallback comes from the parse error alone.
  store_raw([](nlohmann::json& v) { v.erase("bindings"); });
  testing::LogCapture logs;
  EXPECT_EQ(start()->load_or_create_app_settings().bindings, get_default_settings().bindings);
  EXPECT_TRUE(logs.contains("Failed to parse settings: missing field `bindings`"));
  EXPECT_TRUE(stored().contains("bindings"));
}

TEST_F(StartupTest, TheFastReadLeavesTheProfileAlone) {
  const AppSettings fast = start()->get_settings_fast();
  EXPECT_FALSE(fast.adaptive_profile_applied);
  EXPECT_FALSE(fast.adaptive_machine_profile.has_value());
}

TEST_F(StartupTest, UntilTheBackgroundRefreshRanNoReadMeasuresTheMachine) {
  auto store = start();
  // From here on reads, updates and the startup load must all return without a profile, until the
  // refresh below has run on this same store.
  store->leave_profile_to_background_refresh();
  EXPECT_FALSE(store->get_settings_fast().adaptive_machine_profile.has_value());
  EXPECT_FALSE(store->get_settings().adaptive_machine_profile.has_value());
  EXPECT_FALSE(store->update_settings([](AppSettings& s) { s.debug_mode = true; }).adaptive_machine_profile);
  EXPECT_FALSE(store->load_or_create_app_settings().adaptive_machine_profile.has_value());

  testing::LogCapture logs;
  // The result is checked right after the call, so the work must be finished when it returns.
  store->refresh_adaptive_profile_in_background();
  EXPECT_TRUE(logs.contains("Adaptive machine profile refreshed in background"));
  const AppSettings after = store->get_settings();
  EXPECT_TRUE(after.adaptive_machine_profile.has_value());
  // Saved before the refresh; finding it here shows that the refresh added the profile to the
  // current record.
  EXPECT_TRUE(after.debug_mode);
}

TEST_F(StartupTest, BackgroundRefreshWritesOnlyWhenTheProfileChanged) {
  store_raw([](nlohmann::json&) {});
  {
    testing::LogCapture logs;
    start()->refresh_adaptive_profile_in_background();
    EXPECT_EQ(digest_writes(), 0u);
    for (const auto& r : logs.records()) EXPECT_NE(r.level, logging::Level::Info) << r.message;
  }
  store_raw([](nlohmann::json& v) {
    // Clearing this flag is enough to count as a change, even though the stored profile itself is
    // untouched.
    v["adaptive_profile_applied"] = false;
    v["paste_delay_ms"] = 77;
  });
  testing::LogCapture logs;
  start()->refresh_adaptive_profile_in_background();
  EXPECT_TRUE(logs.contains("Adaptive machine profile refreshed in background"));
  EXPECT_EQ(stored().at("adaptive_profile_applied"), true);
  EXPECT_EQ(stored().at("paste_delay_ms"), 77) << "the rest of the record is kept";
}

// Runs a callback while the machine is being measured: stands for another
// thread writing the settings during the profile.
class MeddlingSystemInfo final : public os::SystemInfo {
 public:
  // The brand is asked for while the machine is measured, which makes this the point where a
  // callback can change the settings in the middle of a refresh. With no callback set, the class
  // is just a fixed machine.
  std::vector<std::string> processor_brands() const override {
    if (during) during();
    return {"AMD Ryzen 7 4800H with Radeon Graphics"};
  }
  std::uint64_t total_memory_bytes() const override { return 16ull << 30; }
  std::optional<std::int64_t> processors_online() const override { return 16; }
  std::function<void()> during;
};

TEST_F(StartupTest, BackgroundRefreshKeepsAChangeMadeWhileMeasuring) {
  store_raw([](nlohmann::json& v) { v["adaptive_profile_applied"] = false; });
  auto info = std::make_shared<MeddlingSystemInfo>();
  // Built by hand rather than with start, because the test needs its own machine and the very
  // store that is refreshing.
  auto context = testing::settings_store_context(AppPaths::under_root(dir.path()), backend, clock, dir.path() / "data");
  context.system_info = info;
  context.app_version = "2.0.0";
  SettingsStore store(std::move(context));
  info->during = [&] {
    info->during = nullptr;
    // The argument is evaluated first: a second store does the fast read, which doesn't measure,
    // and sets 4242; only then does the refreshing store save the result.
    store.write_settings([&] {
      AppSettings s = start()->get_settings_fast();
      s.paste_delay_ms = 4242;
      return s;
    }());
  };
  store.refresh_adaptive_profile_in_background();
  // If the refresh saved the copy it had read before measuring, 4242 would be lost; the profile
  // has to go into the record as it stands afterwards.
  EXPECT_EQ(stored().at("paste_delay_ms"), 4242);
  EXPECT_EQ(stored().at("adaptive_machine_profile").at("machine_tier"), "high");
}

TEST(AdaptiveProfile, MeasuresOnceThenOnlyFollowsTheSelectedModel) {
  testing::FakeClock clock;
  MeddlingSystemInfo info;
  AppSettings settings = get_default_settings();
  // The return value tells whether the settings were changed, which is what decides if a caller
  // has something to save.
  ASSERT_TRUE(ensure_adaptive_profile(&info, clock, "2.0.0", settings));
  ASSERT_TRUE(settings.adaptive_machine_profile.has_value());
  const AdaptiveMachineProfile measured = *settings.adaptive_machine_profile;
  EXPECT_TRUE(settings.adaptive_profile_applied);
  EXPECT_EQ(measured.machine_tier, MachineTier::High);
  EXPECT_EQ(measured.machine_score_details.final_score, 6.0f);
  EXPECT_EQ(measured.app_version, "2.0.0");
  EXPECT_FALSE(measured.active_runtime_model_id.has_value());

  settings.selected_model = "parakeet-tdt-0.6b-v3-multilingual";
  // A newly selected model only updates the id inside the profile, and the measured brand stays.
  // The same call with nothing new then returns false.
  EXPECT_TRUE(ensure_adaptive_profile(&info, clock, "2.0.0", settings));
  EXPECT_EQ(settings.adaptive_machine_profile->active_runtime_model_id, settings.selected_model);
  EXPECT_EQ(settings.adaptive_machine_profile->cpu_brand, measured.cpu_brand);
  EXPECT_FALSE(ensure_adaptive_profile(&info, clock, "2.0.0", settings));

  EXPECT_TRUE(ensure_adaptive_profile(&info, clock, "2.1.0", settings)) << "a new version measures anew";
  // Measuring anew replaces the profile, so the active model id is empty again although
  // selected_model is still set.
  EXPECT_FALSE(settings.adaptive_machine_profile->active_runtime_model_id.has_value());
}

TEST_F(StartupTest, ResolvingAKeyMovesATrimmedPlaintextKeyIntoTheSecureStore) {
  auto store = start();
  // The account is the prefix followed by the provider id, and the key is trimmed both in the
  // store and in the returned value.
  EXPECT_EQ(store->resolve_secure_api_key(security::CLOUD_TRANSCRIPTION_API_KEY_ACCOUNT_PREFIX, "groq",
                                          {{"groq", "  gsk-1 "}}),
            "gsk-1");
  EXPECT_EQ(backend->stored("settings.cloud_transcription_api_key.groq"), "gsk-1");
  EXPECT_EQ(store->resolve_secure_api_key(security::CLOUD_TRANSCRIPTION_API_KEY_ACCOUNT_PREFIX, "groq",
                                          {{"groq", "other"}}),
            "gsk-1")
      << "a stored key wins";
  // The placeholder stands for a key kept elsewhere and is no key itself, so with nothing stored
  // the answer is empty.
  EXPECT_EQ(store->resolve_secure_api_key(security::POST_PROCESS_API_KEY_ACCOUNT_PREFIX, "x",
                                          {{"x", security::CONFIGURED_PLACEHOLDER}}),
            "");

  backend->fail(Op::Write, os::SecretStatus{os::SecretStatusKind::Failure, "denied"});
  testing::LogCapture logs;
  // A failed move doesn't cost the caller the key: the plaintext is still returned and the failure
  // is logged.
  EXPECT_EQ(store->resolve_secure_api_key(security::POST_PROCESS_API_KEY_ACCOUNT_PREFIX, "y", {{"y", "k"}}), "k");
  EXPECT_TRUE(logs.contains("Failed to migrate legacy secret into secure store: "));
}

}  // namespace
}  // namespace brindlow::settings
