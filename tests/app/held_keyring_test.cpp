// A settings write may wait on the keyring for seconds (an unlock prompt, a
// stopped service). What the main thread runs, and what it waits for (the
// coordinator's lock, the thread that delivers key presses), must answer
// meanwhile; the changes that write back what they read must lose nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>
#include <vector>

#include "dictation/dictation_seams.h"
#include "dictation/shortcut_actions.h"
#include "dictation/transcription_coordinator.h"
#include "startup/startup_warmup.h"
#include "common/log.h"
#include "common/runtime.h"
#include "app/held_keyring_app.h"
#include "app/launch.h"
#include "app/setup.h"
#include "app/setup_env.h"
#include "speech/model.h"
#include "speech/transcription.h"
#include "os/fake/memory_secret_store.h"
#include "speech/parakeet/ort_runtime.h"
#include "security/secret_store.h"
#include "settings/builtin_post_process.h"
#include "settings/defaults.h"
#include "settings/persistence.h"
#include "shell/fake/fake_shell.h"
#include "commands/bindings/binding_commands.h"
#include "dictation/shortcut_handler.h"
#include "shortcuts/startup.h"
#include "support/build_paths.h"
#include "support/first_dictation_standin.h"
#include "support/log_capture.h"
#include "support/settings_store_rig.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace brindlow::app {
namespace {

using Op = os::MemorySecretStore::Op;
using std::chrono::seconds;

// The held-keyring application, with the log the toggles write.
struct HeldKeyringRig : HeldKeyringApp {
  testing::LogCapture logs;

  HeldKeyringRig() { EXPECT_TRUE(setup_error.empty()) << setup_error; }

  // True when `entry` returned while the write was held. One that waited for
  // the write would still wait when the keyring lets it go, 60 s on; the
  // bound only ends a test gone wrong.
  bool answers_while_held(const std::function<void(settings::AppSettings&)>& change,
                          const std::function<void()>& entry) {
    EXPECT_TRUE(hold_a_write(change));
    auto done = std::async(std::launch::async, entry);
    const bool answered = done.wait_for(seconds(30)) == std::future_status::ready;
    let_the_write_go();
    done.wait();
    return answered;
  }
};

// The dictation in progress, recording; begun when there is none.
std::uint64_t recording_operation(HeldKeyringRig& rig) {
  auto coordinator = rig.coordinator();
  if (auto active = coordinator->active_operation_id()) return *active;
  auto begun = coordinator->begin_preparing(rig.app, "transcribe");
  EXPECT_TRUE(begun.is_ok()) << (begun.is_ok() ? "" : begun.error());
  EXPECT_TRUE(coordinator->transition_active(rig.app, *begun, dictation::TranscriptionLifecycleState::Recording, "test"));
  return *begun;
}

TEST(HeldKeyring, MainThreadEntriesAnswerWhileASettingsWriteWaitsOnTheKeyring) {
  struct Entry {
    const char* name;
    std::function<void(HeldKeyringRig&)> run;
  };
  const Entry entries[] = {
      {"the tray's check for updates", [](HeldKeyringRig& rig) { handle_tray_menu_event(rig.app, "check_updates"); }},
      // Refreshed by the model commands on the main thread.
      {"the warm-up status", [](HeldKeyringRig& rig) { startup::refresh_startup_warmup_status(rig.app, "test"); }},
      // The press reads push-to-talk; the main thread's registrations wait
      // for the thread that delivers the presses.
      {"a shortcut press", [](HeldKeyringRig& rig) {
         dictation::shortcut_handler::handle_shortcut_event(rig.app, "test", "F9", true);
       }},
      {"the page's suspend of a binding", [](HeldKeyringRig& rig) { (void)commands::bindings::suspend_binding(rig.app, "transcribe"); }},
      // The selection reads the settings under the coordinator's lock, which
      // the main thread takes to ask for the stage.
      {"the stage during an action selection", [](HeldKeyringRig& rig) {
         recording_operation(rig);
         rig.coordinator()->select_action(1);
         while (rig.coordinator()->current_stage().selected_action_key != std::uint8_t{1}) {
           std::this_thread::sleep_for(std::chrono::milliseconds(2));
         }
       }},
      // An operation ended on the main thread (a paste, a cancel) decides
      // there whether to unload the model.
      {"the end of an operation", [](HeldKeyringRig& rig) {
         rig.coordinator()->fail_operation(rig.app, recording_operation(rig), "test");
       }},
  };
  HeldKeyringRig rig;
  std::uint64_t delay_ms = 100;
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.name);
    ++delay_ms;
    const auto held = [delay_ms](settings::AppSettings& s) { s.paste_delay_ms = delay_ms; };
    EXPECT_TRUE(rig.answers_while_held(held, [&] { entry.run(rig); })) << "it waited for the keyring";
    EXPECT_EQ(rig.store->get_settings().paste_delay_ms, delay_ms);
  }
}

// A toggle writes back what it read: pressed while another change waits at
// the keyring, it must neither wait for it nor write over it, and the
// changes must be stored in the order they were asked for.
TEST(HeldKeyring, ATogglePressedDuringAHeldWriteReturnsAndEveryChangeIsStoredInOrder) {
  const auto held = [](settings::AppSettings& s) { s.paste_delay_ms = 250; };
  {
    SCOPED_TRACE("the language");
    HeldKeyringRig rig;
    rig.store->update_settings([](settings::AppSettings& s) { s.selected_language = "en"; });
    const auto press = [&] { dictation::shortcut_handler::handle_shortcut_event(rig.app, "toggle_language", "ctrl+l", true); };
    EXPECT_TRUE(rig.answers_while_held(held, [&] {
      press();
      // A page's setter between two presses, on the same lane.
      rig.runtime->spawn_ordered([&] { rig.store->update_settings([](settings::AppSettings& s) { s.selected_language = "de"; }); });
      press();
    })) << "a toggle press waited for the keyring";
    ASSERT_TRUE(rig.runtime->wait_idle(std::chrono::seconds(30)));
    const settings::AppSettings stored = rig.store->get_settings();
    EXPECT_EQ(stored.paste_delay_ms, 250u);
    EXPECT_EQ(stored.selected_language, "fr");  // en -> fr, then de, then de -> fr
    auto events = rig.fake->events_named("language-toggled");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].payload, "fr");
    EXPECT_EQ(events[1].payload, "fr");
  }
  {
    SCOPED_TRACE("the whisper mode");
    HeldKeyringRig rig;
    const auto press = [&] { dictation::action_map().start(rig.app, "whisper_mode", ""); };
    EXPECT_TRUE(rig.answers_while_held(held, [&] {
      press();
      press();
      press();
    })) << "a whisper-mode press waited for the keyring";
    ASSERT_TRUE(rig.runtime->wait_idle(std::chrono::seconds(30)));
    const settings::AppSettings stored = rig.store->get_settings();
    EXPECT_EQ(stored.paste_delay_ms, 250u);
    EXPECT_TRUE(stored.whisper_mode);
    auto events = rig.fake->events_named("whisper-mode-changed");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].payload, true);
    EXPECT_EQ(events[1].payload, false);
    EXPECT_EQ(events[2].payload, true);
  }
}


// ------------------------------------------------ the page's calls

using shell::CommandAnswer;
using Answers = std::vector<CommandAnswer>;
using Json = nlohmann::json;

struct PageCall {
  const char* name;
  Json payload = Json::object();
  const char* window = "main";
  // A read answers the record being written without waiting for its write,
  // so it may answer while the keyring holds the write.
  bool reads_only = false;
};

// The page's calls sent while a settings write waits at the keyring. The
// dispatcher must return from each at once; the answers are collected once
// the keyring lets go, 30 s at most (a bound for a test gone wrong). With
// `pending_while_held`, no answer may have come before then: a change that
// answered before its write was stored would tell the page a success the
// store may never see.
Answers send_while_held(HeldKeyringRig& rig, const std::vector<PageCall>& calls, bool pending_while_held) {
  EXPECT_TRUE(rig.hold_a_write([](settings::AppSettings& s) { s.paste_delay_ms = 250; }));
  std::vector<std::future<CommandAnswer>> pending;
  auto sent = std::async(std::launch::async, [&] {
    for (const auto& c : calls) pending.push_back(rig.call(c.name, c.payload, c.window));
  });
  const bool returned = sent.wait_for(seconds(30)) == std::future_status::ready;
  EXPECT_TRUE(returned) << "the dispatcher waited for the keyring";
  if (returned && pending_while_held) {
    for (std::size_t i = 0; i < pending.size(); ++i) {
      if (calls[i].reads_only) continue;
      EXPECT_NE(pending[i].wait_for(std::chrono::milliseconds(0)), std::future_status::ready)
          << calls[i].name << " answered before the keyring let its write through";
    }
  }
  rig.let_the_write_go();
  sent.wait();
  Answers answers;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    if (pending[i].wait_for(seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << calls[i].name << " was never answered";
      answers.push_back({false, "", "<no answer>"});
      continue;
    }
    answers.push_back(pending[i].get());
  }
  return answers;
}

std::string file_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool called_in_order(const std::vector<std::string>& calls, const std::vector<std::string>& wanted) {
  auto at = calls.begin();
  for (const auto& w : wanted) {
    at = std::find(at, calls.end(), w);
    if (at == calls.end()) return false;
    ++at;
  }
  return true;
}

// A machine profile naming a resident model, so that an unload has the
// settings to write.
void record_a_resident_model(HeldKeyringRig& rig) {
  rig.store->update_settings([](settings::AppSettings& s) {
    if (!s.adaptive_machine_profile) s.adaptive_machine_profile = settings::AdaptiveMachineProfile{};
    s.adaptive_machine_profile->active_runtime_model_id = std::string(speech::PARAKEET_V3_MODEL_ID);
  });
  const auto profile = rig.store->get_settings().adaptive_machine_profile;
  ASSERT_TRUE(profile && profile->active_runtime_model_id) << "the record keeps no resident model";
}

// The commands that write the settings, touch the keyring, open the
// microphone or wait on the native key thread, each sent the way the page
// sends it while another write waits at the keyring: the main thread's part
// returns, each answer comes once the change is stored, and two calls are
// stored in the order they were sent.
TEST(HeldKeyring, CommandsThatWaitOnTheKeyringOrADeviceLeaveTheMainThreadAndKeepCallOrder) {
  const std::string cloud(settings::BRINDLOW_CLOUD_PROVIDER_ID);
  const std::string transcribe_default = settings::get_default_settings().bindings.at("transcribe").current_binding;
  struct Case {
    const char* what;
    std::vector<PageCall> calls;
    bool pending_while_held = true;
    std::function<void(HeldKeyringRig&, const settings::AppSettings&, const Answers&)> check;
    // Run on the fresh rig before the write is held.
    std::function<void(HeldKeyringRig&)> prepare = nullptr;
  };
  const std::vector<Case> cases = {
      {"the log level, twice",
       {{"set_log_level", {{"level", "error"}}}, {"set_log_level", {{"level", "warn"}}}},
       true,
       [](HeldKeyringRig&, const settings::AppSettings& s, const Answers&) {
         EXPECT_EQ(s.log_level, settings::LogLevel::Warn);
       }},
      {"a binding changed twice",
       {{"change_binding", {{"id", "transcribe"}, {"binding", "ctrl+k"}}},
        {"change_binding", {{"id", "transcribe"}, {"binding", "ctrl+j"}}}},
       true,
       [](HeldKeyringRig& rig, const settings::AppSettings& s, const Answers& a) {
         EXPECT_EQ(s.bindings.at("transcribe").current_binding, "ctrl+j");
         EXPECT_EQ(Json::parse(a[1].json_text)["success"], true) << a[1].json_text;
         EXPECT_EQ(rig.hotkeys->registered(), std::vector<std::string>{"ctrl+j"});
       }},
      {"a binding changed, then reset",
       {{"change_binding", {{"id", "transcribe"}, {"binding", "ctrl+k"}}}, {"reset_binding", {{"id", "transcribe"}}}},
       true,
       [&](HeldKeyringRig&, const settings::AppSettings& s, const Answers&) {
         EXPECT_EQ(s.bindings.at("transcribe").current_binding, transcribe_default);
       }},
      // Neither suspend nor resume writes; they keep their place after the
      // change all the same.
      {"a binding changed, suspended and resumed",
       {{"change_binding", {{"id", "transcribe"}, {"binding", "ctrl+k"}}},
        {"suspend_binding", {{"id", "transcribe"}}},
        {"resume_binding", {{"id", "transcribe"}}}},
       true,
       [](HeldKeyringRig& rig, const settings::AppSettings&, const Answers&) {
         EXPECT_TRUE(called_in_order(rig.hotkeys->calls(), {"register ctrl+k", "unregister ctrl+k", "register ctrl+k"}))
             << ::testing::PrintToString(rig.hotkeys->calls());
       }},
      // The set-up reads the choice the switch stored before it.
      {"the keyboard implementation, then the shortcut set-up",
       {{"change_keyboard_implementation_setting", {{"implementation", "shell"}}}, {"initialize_shortcuts"}},
       true,
       [](HeldKeyringRig& rig, const settings::AppSettings& s, const Answers&) {
         EXPECT_EQ(s.keyboard_implementation, settings::KeyboardImplementation::Shell);
         EXPECT_TRUE(rig.app.try_state<shortcuts::ShortcutsInitialized>());
         // The plug-in serves the dictation shortcut (option+space).
         EXPECT_EQ(rig.hotkeys->registered(), std::vector<std::string>{"alt+space"});
       }},
      {"the post-processing switch, its model and key",
       {{"change_post_process_enabled_setting", {{"enabled", true}}},
        {"change_post_process_model_setting", {{"providerId", cloud}, {"model", "m-1"}}},
        {"change_post_process_api_key_setting", {{"providerId", cloud}, {"apiKey", "sk-1"}}}},
       true,
       [&](HeldKeyringRig& rig, const settings::AppSettings& s, const Answers&) {
         EXPECT_TRUE(s.post_process_enabled);
         EXPECT_EQ(s.post_process_models.at(cloud), "m-1");
         EXPECT_EQ(rig.store->secure().get_secret_value(security::post_process_api_key_account(cloud)), "sk-1");
       }},
      {"a prompt renamed twice, then selected",
       {{"update_post_process_prompt", {{"id", "default_improve_transcriptions"}, {"name", "A"}, {"prompt", "p"}}},
        {"update_post_process_prompt", {{"id", "default_improve_transcriptions"}, {"name", "B"}, {"prompt", "p"}}},
        {"set_post_process_selected_prompt", {{"id", "default_improve_transcriptions"}}}},
       true,
       [](HeldKeyringRig&, const settings::AppSettings& s, const Answers&) {
         auto prompt = std::find_if(s.post_process_prompts.begin(), s.post_process_prompts.end(),
                                    [](const auto& p) { return p.id == "default_improve_transcriptions"; });
         ASSERT_NE(prompt, s.post_process_prompts.end());
         EXPECT_EQ(prompt->name, "B");
         EXPECT_EQ(s.post_process_selected_prompt_id, "default_improve_transcriptions");
       }},
      {"an action added, then changed, and a saved model",
       {{"add_post_process_action", {{"key", 7}, {"name", "a"}, {"prompt", "p"}}},
        {"update_post_process_action", {{"key", 7}, {"name", "b"}, {"prompt", "p"}}},
        {"add_saved_processing_model", {{"providerId", cloud}, {"modelId", "m-2"}, {"label", "M"}}}},
       true,
       [](HeldKeyringRig&, const settings::AppSettings& s, const Answers&) {
         auto action = std::find_if(s.post_process_actions.begin(), s.post_process_actions.end(),
                                    [](const auto& a) { return a.key == 7; });
         ASSERT_NE(action, s.post_process_actions.end());
         EXPECT_EQ(action->name, "b");
         ASSERT_EQ(s.saved_processing_models.size(), 1u);
         EXPECT_EQ(s.saved_processing_models[0].model_id, "m-2");
       }},
      {"a snippet and the workspace's words",
       {{"add_voice_snippet", {{"trigger", "brb"}, {"expansion", "be right back"}}},
        {"sync_workspace_custom_words", {{"words", {"Zanzibar"}}}}},
       true,
       [](HeldKeyringRig&, const settings::AppSettings& s, const Answers&) {
         ASSERT_EQ(s.voice_snippets.size(), 1u);
         EXPECT_EQ(s.voice_snippets[0].trigger, "brb");
         EXPECT_EQ(s.workspace_custom_words, std::vector<std::string>{"Zanzibar"});
       }},
      {"the app context, the unload timeout and the retention period",
       {{"set_app_context_enabled", {{"enabled", false}}},
        {"set_model_unload_timeout", {{"timeout", "min5"}}},
        {"update_recording_retention_period", {{"period", "days3"}}}},
       true,
       [](HeldKeyringRig&, const settings::AppSettings& s, const Answers&) {
         EXPECT_FALSE(s.app_context_enabled);
         EXPECT_EQ(s.model_unload_timeout, settings::ModelUnloadTimeout::Min5);
         EXPECT_EQ(s.recording_retention_period, settings::RecordingRetentionPeriod::Days3);
       }},
      // The read after the write answers what was written.
      {"the sign-in token, written then read",
       {{"set_secure_auth_token", {{"token", "t-1"}}}, {"get_secure_auth_token"}},
       true,
       [](HeldKeyringRig&, const settings::AppSettings&, const Answers& a) { EXPECT_EQ(a[1].json_text, R"("t-1")"); }},
      // The export reads the record being written (it holds the held
      // change) without waiting for it; the reset after it waits.
      {"the settings export, then a reset",
       {{"export_settings", {{"path", "<export>"}}, "main", true}, {"reset_all_settings"}},
       true,
       [](HeldKeyringRig& rig, const settings::AppSettings& s, const Answers&) {
         const auto exported = Json::parse(file_text(rig.paths.documents_dir / "held.json"));
         EXPECT_EQ(exported["paste_delay_ms"], 250) << exported.dump();
         EXPECT_EQ(s.paste_delay_ms, settings::get_default_settings().paste_delay_ms);
       }},
      // With nothing loaded the unload still clears the profile's resident
      // model, which here names one: a settings write, made on the settings'
      // own writer, so the unload answers without waiting for the keyring.
      {"the manual unload of the model",
       {{"unload_model_manually"}},
       false,
       [](HeldKeyringRig& rig, const settings::AppSettings&, const Answers&) {
         // Recorded on the settings' own writer, after the call answered.
         const auto resident = [&] {
           const auto profile = rig.store->get_settings().adaptive_machine_profile;
           return profile ? profile->active_runtime_model_id : std::optional<std::string>("no profile");
         };
         EXPECT_TRUE(testing::wait_for([&] { return !resident(); }, std::chrono::seconds(30))) << *resident();
       },
       [](HeldKeyringRig& rig) { record_a_resident_model(rig); }},
      // No keyring in the probe's way, so it may answer while the write is
      // held; the level test and the selected microphone read the settings
      // afresh.
      {"the level test, the probe and the selected microphone",
       {{"start_microphone_level_test"}, {"stop_microphone_level_test"}, {"probe_microphone_access"},
        {"get_selected_microphone"}},
       false,
       [](HeldKeyringRig&, const settings::AppSettings&, const Answers& a) {
         EXPECT_EQ(a[2].json_text, "true");
         EXPECT_EQ(a[3].json_text, R"("default")");
       }},
  };
  const auto saved_log_level = logging::FILE_LOG_LEVEL.load();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HeldKeyringRig rig;
    std::filesystem::create_directories(rig.paths.documents_dir);
    std::vector<PageCall> calls = c.calls;
    for (auto& call : calls) {
      if (call.payload.value("path", "") == "<export>") call.payload["path"] = (rig.paths.documents_dir / "held.json").string();
    }
    if (c.prepare) c.prepare(rig);
    const Answers answers = send_while_held(rig, calls, c.pending_while_held);
    for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_TRUE(answers[i].ok) << calls[i].name << ": " << answers[i].error;
    c.check(rig, rig.store->get_settings(), answers);
  }
  logging::FILE_LOG_LEVEL.store(saved_log_level);
}

// Moved off the main thread, the commands that read or write secrets still
// refuse every window but the main one, and store nothing for it.
TEST(HeldKeyring, SecretCommandsOnTheLaneStillServeOnlyTheMainWindow) {
  HeldKeyringRig rig;
  const std::string cloud(settings::BRINDLOW_CLOUD_PROVIDER_ID);
  const std::vector<PageCall> calls = {
      {"set_secure_auth_token", {{"token", "t-1"}}, "overlay"},
      {"get_secure_auth_token", Json::object(), "overlay"},
      {"change_post_process_api_key_setting", {{"providerId", cloud}, {"apiKey", "sk-1"}}, "overlay"},
      {"change_cloud_transcription_api_key_setting", {{"providerId", "groq"}, {"apiKey", "gsk-1"}}, "overlay"},
  };
  const Answers answers = send_while_held(rig, calls, false);
  const char* refusals[] = {command_kit::SECURE_CREDENTIAL_WINDOW_MESSAGE, command_kit::SECURE_CREDENTIAL_WINDOW_MESSAGE,
                            command_kit::SECURE_SETTINGS_WINDOW_MESSAGE, command_kit::SECURE_SETTINGS_WINDOW_MESSAGE};
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_FALSE(answers[i].ok) << calls[i].name;
    EXPECT_EQ(answers[i].error, refusals[i]) << calls[i].name;
  }
  EXPECT_EQ(rig.store->secure().get_secret_value(security::AUTH_TOKEN_ACCOUNT), std::nullopt);
  EXPECT_EQ(rig.store->secure().get_secret_value(security::post_process_api_key_account(cloud)), std::nullopt);
}


// The tray's unload of a loaded model records the unload in the settings;
// with the keyring held the menu must still answer, and once it lets go the
// model is unloaded and the record says so.
TEST(HeldKeyring, TheTraysUnloadAnswersWhileASettingsWriteWaitsAtTheKeyring) {
  HeldKeyringRig rig;
  setenv(speech::parakeet::ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 1);
  auto models = rig.app.try_state<speech::ModelManager>();
  auto transcription = rig.app.try_state<speech::TranscriptionManager>();
  ASSERT_TRUE(models && transcription);
  const auto info = models->get_model_info(speech::PARAKEET_V3_MODEL_ID);
  ASSERT_TRUE(info);
  testing::install_first_dictation_model(models->model_path(*info).parent_path(), info->filename);
  models->update_download_status();
  record_a_resident_model(rig);
  auto loaded = transcription->load_model(speech::PARAKEET_V3_MODEL_ID);
  ASSERT_TRUE(loaded.is_ok()) << loaded.error();
  ASSERT_TRUE(transcription->is_engine_loaded());

  const auto held = [](settings::AppSettings& s) { s.paste_delay_ms = 250; };
  EXPECT_TRUE(rig.answers_while_held(held, [&] { handle_tray_menu_event(rig.app, "unload_model"); }))
      << "the tray's unload waited for the keyring";
  ASSERT_TRUE(rig.runtime->wait_idle(std::chrono::seconds(30)));
  EXPECT_FALSE(transcription->is_engine_loaded());
  EXPECT_TRUE(rig.logs.contains("Model unloaded via tray."));
  // The resident model is recorded on the settings' own writer.
  EXPECT_TRUE(testing::wait_for(
      [&] {
        const auto profile = rig.store->get_settings().adaptive_machine_profile;
        return profile && !profile->active_runtime_model_id;
      },
      std::chrono::seconds(30)));
  const settings::AppSettings stored = rig.store->get_settings();
  EXPECT_EQ(stored.paste_delay_ms, 250u);
  ASSERT_TRUE(stored.adaptive_machine_profile);
  EXPECT_EQ(stored.adaptive_machine_profile->active_runtime_model_id, std::nullopt);
}

// The stop asks the model manager for the available models (the runtime
// model override) and the dictation's own settings: neither may wait for a
// write held at the keyring, or the text waits with it.
TEST(HeldKeyring, TheStopsSettingsReadsAnswerWhileASettingsWriteWaitsAtTheKeyring) {
  HeldKeyringRig rig;
  auto models = rig.app.try_state<speech::ModelManager>();
  auto facilities = rig.app.try_state<dictation::DictationFacilities>();
  ASSERT_TRUE(models && facilities && facilities->read_settings);
  // Each held write changes the record, or nothing is written.
  EXPECT_TRUE(rig.answers_while_held([](settings::AppSettings& s) { s.paste_delay_ms = 250; },
                                     [&] { (void)models->get_available_models(); }))
      << "the model manager's read waited for the keyring";
  EXPECT_TRUE(rig.answers_while_held([](settings::AppSettings& s) { s.paste_delay_ms = 300; },
                                     [&] { (void)facilities->read_settings(); }))
      << "the dictation's settings read waited for the keyring";
  EXPECT_EQ(rig.store->get_settings().paste_delay_ms, 300u);
}

// A cancel must not queue behind a settings change that waits at the
// keyring: the dictation would go on recording until the keyring answers.
TEST(HeldKeyring, ACancelIsAnsweredWhileASettingsChangeWaitsAtTheKeyring) {
  HeldKeyringRig rig;
  ASSERT_TRUE(rig.hold_a_write([](settings::AppSettings& s) { s.paste_delay_ms = 250; }));
  auto change = rig.call("change_post_process_model_setting",
                         {{"providerId", std::string(settings::BRINDLOW_CLOUD_PROVIDER_ID)}, {"model", "m-1"}});
  auto cancel = rig.call("cancel_operation", Json::object());
  EXPECT_EQ(cancel.wait_for(seconds(30)), std::future_status::ready) << "the cancel waited behind the change";
  EXPECT_NE(change.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
  rig.let_the_write_go();
  ASSERT_EQ(change.wait_for(seconds(30)), std::future_status::ready);
  EXPECT_TRUE(change.get().ok);
}

}  // namespace
}  // namespace brindlow::app
