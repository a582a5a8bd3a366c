// A settings write may wait on the keyring for seconds (an unlock prompt, a
// stopped service). What the main thread runs, and what it waits for (the
// coordinator's lock, the thread that delivers key presses), must answer
// meanwhile; the changes that write back what they read must lose nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "actions/shortcut_actions.h"
#include "actions/transcription_coordinator.h"
#include "app_services/startup_warmup.h"
#include "common/runtime.h"
#include "lib/held_keyring_app.h"
#include "lib/launch.h"
#include "lib/setup.h"
#include "lib/setup_env.h"
#include "os/fake/memory_secret_store.h"
#include "settings/persistence.h"
#include "shell/fake/fake_shell.h"
#include "shortcut/binding_commands.h"
#include "shortcut/handler.h"
#include "support/log_capture.h"
#include "support/settings_store_rig.h"
#include "support/temp_dir.h"

namespace brindlow::lib {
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
  EXPECT_TRUE(coordinator->transition_active(rig.app, *begun, actions::TranscriptionLifecycleState::Recording, "test"));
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
      {"the warm-up status", [](HeldKeyringRig& rig) { refresh_startup_warmup_status(rig.app, "test"); }},
      // The press reads push-to-talk; the main thread's registrations wait
      // for the thread that delivers the presses.
      {"a shortcut press", [](HeldKeyringRig& rig) {
         shortcut::handler::handle_shortcut_event(rig.app, "test", "F9", true);
       }},
      {"the page's suspend of a binding", [](HeldKeyringRig& rig) { (void)shortcut::suspend_binding(rig.app, "transcribe"); }},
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
    const auto press = [&] { shortcut::handler::handle_shortcut_event(rig.app, "toggle_language", "ctrl+l", true); };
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
    const auto press = [&] { actions::action_map().start(rig.app, "whisper_mode", ""); };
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

}  // namespace
}  // namespace brindlow::lib
