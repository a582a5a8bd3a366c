// Launch sequencing on a fake clock: the decision table, the run events, the
// readiness report with its 3 s fallback and 20 s watchdog, the
// background-lean launch and its clean-up, the start-up threads, and the
// tray menu's actions. Start-up threads are real threads whose waits park
// on the fake clock until the test moves it.
#include "app/launch.h"

#include <gtest/gtest.h>

#include <future>

#include "dictation/transcription_coordinator.h"
#include "startup/launch_state.h"
#include "app/main_window.h"
#include "settings/settings_access.h"
#include "os/fake/fake_system_audio.h"
#include "os/json_file_store.h"
#include "audio/media_control.h"
#include "settings/defaults.h"
#include "shell/fake/fake_shell.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "tray/tray.h"

namespace brindlow::app {
namespace {

using namespace std::chrono_literals;

TEST(LaunchDecision, HiddenLaunchIsLeanOnlyWithAnAvailableTray) {
  struct Case {
    LaunchInputs in;  // H, N, P, S, R
    LaunchDecision expected;  // lean, ignores persisted, warning
  };
  const std::vector<Case> cases{
      {{false, false, false, true, true}, {false, false, false}},
      {{false, true, true, false, false}, {false, true, false}},
      {{false, false, true, true, true}, {false, true, false}},
      {{true, false, false, true, true}, {true, false, false}},
      {{true, false, true, true, true}, {true, false, false}},
      {{true, true, false, true, true}, {false, false, true}},
      {{true, false, false, false, true}, {false, false, true}},
      {{true, false, false, true, false}, {false, false, true}},
  };
  for (const auto& c : cases) {
    const auto& i = c.in;
    SCOPED_TRACE(::testing::Message() << "H=" << i.start_hidden_option << " N=" << i.no_tray_option
                                      << " P=" << i.start_hidden_setting << " S=" << i.show_tray_icon_setting
                                      << " R=" << i.tray_icon_ready);
    EXPECT_EQ(decide_launch(c.in), c.expected);
  }
}

// A fake shell, a fake clock and counted start-up threads.
struct LaunchRig {
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  settings::AppSettings current = settings::get_default_settings();
  std::shared_ptr<std::atomic<int>> running = std::make_shared<std::atomic<int>>(0);
  startup::LaunchState& launch = startup::launch_state(app);

  LaunchRig() {
    launch.clock = clock;
    launch.spawn = [running = running](std::function<void()> body) {
      ++*running;
      std::thread([running, body = std::move(body)] {
        body();
        --*running;
      }).detach();
    };
    settings::SettingsAccess access;
    access.read = [this] { return current; };
    app.manage(std::make_shared<settings::SettingsAccess>(access));
    // The overlay's pre-creation is not what these tests look at.
    current.overlay_position = settings::OverlayPosition::None;
  }
  ~LaunchRig() {
    handle_run_event(app, shell::RunEvent::Exit);
    EXPECT_TRUE(testing::wait_for([&] { return running->load() == 0; }));
  }
  // Waits until exactly `n` start-up threads are alive, all parked.
  void settle(int n) {
    ASSERT_TRUE(testing::wait_for([&] { return running->load() == n; })) << "threads alive: " << running->load();
    ASSERT_TRUE(clock->wait_for_blocked_sleepers(static_cast<std::size_t>(n)));
  }
  // Moves the clock; the woken threads finish (leaving `n` alive) and what
  // they posted runs on the "main thread".
  void advance(std::chrono::milliseconds by, int n) {
    clock->advance(by);
    settle(n);
    fake->run_pending_main_tasks();
  }
  std::shared_ptr<shell::fake::FakeWindow> main() { return fake->fake_window("main"); }
  int shows() {
    auto window = main();
    if (!window) return 0;
    int n = 0;
    for (const auto& call : window->calls()) n += call == "show";
    return n;
  }
  void page_finished() {
    handle_page_load(app, {"main", "brindlow-app://localhost/desktop/index.html", shell::PageLoadStage::Finished});
  }
};

// The interactive launch up to the hidden window: standby and shortcut
// threads finish at once, the fallback and the watchdog wait.
void interactive_launch_until_window(LaunchRig& rig) {
  run_launch_decision(rig.app, SetupFlags{}, rig.current);
  rig.settle(2);
  handle_run_event(rig.app, shell::RunEvent::Ready);
  // No wait of its own: the window (and its page) is made on the main
  // thread at once.
  rig.settle(2);
  rig.fake->run_pending_main_tasks();
  ASSERT_NE(rig.main(), nullptr);
  EXPECT_FALSE(rig.main()->visible());
}

TEST(LaunchSequence, ReadinessBeforeTheFallbackShowsOnceAndTheTimersDoNothing) {
  testing::LogCapture logs;
  LaunchRig rig;
  interactive_launch_until_window(rig);
  EXPECT_TRUE(logs.contains("[startup] main window created hidden until frontend is ready; its page is loading"));
  EXPECT_TRUE(logs.contains("[startup] input runtime could not initialize shortcuts yet (reason=interactive-launch): "));
  EXPECT_TRUE(logs.contains("[startup] microphone standby skipped (interactive-launch): audio manager unavailable"));
  rig.page_finished();
  on_desktop_ui_ready(rig.app);
  EXPECT_TRUE(logs.contains("Frontend reported ready; showing main window"));
  EXPECT_TRUE(rig.main()->visible());
  EXPECT_TRUE(rig.launch.FRONTEND_UI_READY.load());
  rig.advance(3s, 1);
  rig.advance(17s, 0);
  EXPECT_EQ(rig.shows(), 1);
  EXPECT_FALSE(logs.contains("fallback"));
  EXPECT_FALSE(logs.contains("watchdog"));

  // A reload reports again: no second show.
  on_desktop_ui_ready(rig.app);
  EXPECT_EQ(rig.shows(), 1);
}

TEST(LaunchSequence, AFinishedPageWithoutAReportIsShownByTheFallback) {
  testing::LogCapture logs;
  LaunchRig rig;
  interactive_launch_until_window(rig);
  rig.page_finished();
  rig.advance(3s, 1);
  EXPECT_TRUE(logs.contains(
      "[startup] frontend-ready event was late or missed after page load; showing main window from fallback"));
  EXPECT_TRUE(rig.main()->visible());
  EXPECT_FALSE(rig.launch.SHOULD_SHOW_MAIN_WINDOW_ON_READY.load());
  // The late report finds the flag taken, and still says the page is live.
  on_desktop_ui_ready(rig.app);
  EXPECT_TRUE(logs.contains("Frontend reported ready; the main window was already shown"));
  rig.advance(17s, 0);
  EXPECT_EQ(rig.shows(), 1);
}

TEST(LaunchSequence, APageStillLoadingAtThreeSecondsWaitsForTheReportOrTheWatchdog) {
  for (bool report_at_ten_seconds : {true, false}) {
    SCOPED_TRACE(report_at_ten_seconds ? "report at 10 s" : "no report");
    testing::LogCapture logs;
    LaunchRig rig;
    interactive_launch_until_window(rig);
    rig.advance(3s, 1);
    EXPECT_TRUE(logs.contains("[startup] main webview still not fully loaded after fallback wait; keeping window "
                              "hidden to avoid skeleton startup"));
    EXPECT_FALSE(rig.main()->visible());
    EXPECT_TRUE(rig.launch.SHOULD_SHOW_MAIN_WINDOW_ON_READY.load());
    rig.advance(7s, 1);
    if (report_at_ten_seconds) {
      on_desktop_ui_ready(rig.app);
      EXPECT_TRUE(rig.main()->visible());
    }
    rig.advance(10s, 0);
    EXPECT_EQ(logs.contains("[startup] visible launch watchdog did not see a main window; forcing recovery show"),
              !report_at_ten_seconds);
    EXPECT_TRUE(rig.main()->visible());
    EXPECT_EQ(rig.shows(), 1);
  }
}

TEST(LaunchSequence, AWaitingSignInTokenGoesToTheMainPageInsteadOfAShow) {
  testing::LogCapture logs;
  LaunchRig rig;
  interactive_launch_until_window(rig);
  {
    std::lock_guard lock(rig.launch.pending_token_mutex);
    rig.launch.PENDING_DEEP_LINK_TOKEN = "tok-123";
  }
  on_desktop_ui_ready(rig.app);
  EXPECT_TRUE(logs.contains("Flushing pending deep-link auth token to frontend"));
  auto sent = rig.fake->events_named("deep-link-auth");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, std::optional<std::string>("main"));
  EXPECT_EQ(sent[0].payload, shell::Json("tok-123"));
  EXPECT_FALSE(rig.main()->visible());
  EXPECT_FALSE(rig.launch.PENDING_DEEP_LINK_TOKEN);
  rig.advance(3s, 1);
  rig.advance(17s, 0);
  EXPECT_EQ(rig.shows(), 0);
}

TEST(LaunchSequence, BackgroundLeanLaunchMakesNoWindowUntilAskedAndClosesItWhenHidden) {
  testing::LogCapture logs;
  LaunchRig rig;
  rig.launch.TRAY_ICON_READY = true;
  run_launch_decision(rig.app, SetupFlags{true, false, false}, rig.current);
  EXPECT_TRUE(logs.contains("[startup] hidden tray launch detected: keeping background mode lean"));
  EXPECT_TRUE(rig.launch.BACKGROUND_LEAN_LAUNCH.load());
  EXPECT_FALSE(rig.launch.SHOULD_SHOW_MAIN_WINDOW_ON_READY.load());
  rig.settle(0);
  EXPECT_TRUE(logs.contains("[startup] input runtime could not initialize shortcuts yet (reason=background-lean-launch)"));
  handle_run_event(rig.app, shell::RunEvent::Ready);
  rig.settle(0);
  EXPECT_EQ(rig.main(), nullptr);

  handle_run_event(rig.app, shell::RunEvent::Reopen);
  ASSERT_NE(rig.main(), nullptr);
  EXPECT_TRUE(rig.main()->visible());
  EXPECT_TRUE(rig.launch.SHOULD_SHOW_MAIN_WINDOW_ON_READY.load());
  on_desktop_ui_ready(rig.app);
  EXPECT_EQ(rig.shows(), 2);
  rig.settle(1);
  rig.advance(8s, 0);
  EXPECT_TRUE(rig.main()->visible()) << "a visible window is left alone";

  ASSERT_TRUE(rig.main()->hide().is_ok());
  on_desktop_ui_ready(rig.app);
  rig.settle(1);
  rig.advance(8s, 0);
  rig.settle(1);  // the close started the unload probe
  EXPECT_TRUE(logs.contains("[startup] closing hidden main window after background bootstrap to free WebView RAM"));
  EXPECT_TRUE(logs.contains("background_lean_launch=true"));
  EXPECT_NE(rig.main(), nullptr) << "the close is refused and the window kept";
  rig.advance(500ms, 0);
}

TEST(LaunchSequence, MicrophoneStandbyIsSkippedWithoutPermission) {
  testing::LogCapture logs;
  LaunchRig rig;
  rig.launch.microphone_authorized = [] { return false; };
  rig.launch.initialize_shortcuts = [](const shell::AppHandle&) { return ok(); };
  schedule_microphone_standby(rig.app, "interactive-launch");
  schedule_input_runtime_init(rig.app, "interactive-launch");
  rig.settle(0);
  EXPECT_TRUE(logs.contains(
      "[startup] microphone standby skipped until explicit permission grant (reason=interactive-launch)"));
  EXPECT_TRUE(logs.contains("[startup] input runtime ready (reason=interactive-launch)"));
}

class RecordingDictationControl : public tray::DictationControl {
 public:
  void cancel_current_operation(const shell::AppHandle&) override { ++cancels; }
  void send_input(const std::string&, const std::string&, bool, bool) override {}
  int cancels = 0;
};

TEST(TrayMenuActions, EachItemDoesItsOneThing) {
  testing::LogCapture logs;
  LaunchRig rig;
  auto control = std::make_shared<RecordingDictationControl>();
  rig.app.manage<tray::DictationControl>(control);

  rig.current.update_checks_enabled = false;
  handle_tray_menu_event(rig.app, "check_updates");
  EXPECT_EQ(rig.main(), nullptr);
  EXPECT_TRUE(rig.fake->events_named("check-for-updates").empty());

  handle_tray_menu_event(rig.app, "settings");
  ASSERT_NE(rig.main(), nullptr);
  EXPECT_TRUE(rig.main()->visible());

  ASSERT_TRUE(rig.main()->hide().is_ok());
  rig.current.update_checks_enabled = true;
  handle_tray_menu_event(rig.app, "check_updates");
  EXPECT_TRUE(rig.main()->visible());
  ASSERT_EQ(rig.fake->events_named("check-for-updates").size(), 1u);
  EXPECT_TRUE(rig.fake->events_named("check-for-updates")[0].payload.is_null());

  handle_tray_menu_event(rig.app, "cancel");
  EXPECT_EQ(control->cancels, 1);
  handle_tray_menu_event(rig.app, "unload_model");
  EXPECT_TRUE(logs.contains("No model is currently loaded."));
  handle_tray_menu_event(rig.app, "version");
  handle_tray_menu_event(rig.app, "QUIT");
  EXPECT_FALSE(rig.fake->exit_code());
  handle_tray_menu_event(rig.app, "quit");
  EXPECT_EQ(rig.fake->exit_code(), std::optional<int>(0));
}

// A recording under way: the players paused and the output muted by this
// application, with the mute recorded in `state` when one is given.
struct RecordingSound {
  std::shared_ptr<os::FakeSystemAudio> system = std::make_shared<os::FakeSystemAudio>();
  bool did_mute = false;

  RecordingSound(LaunchRig& rig, std::shared_ptr<os::JsonFileStore> state = nullptr) {
    system->add_player({"radio", true});
    audio::MuteHooks hooks;
    hooks.mute_while_recording = [] { return true; };
    hooks.with_open_stream = [this](const std::function<bool(bool)>& step) { did_mute = step(did_mute); };
    hooks.with_did_mute = [this](const std::function<bool(bool)>& step) { did_mute = step(did_mute); };
    auto mute = std::make_shared<audio::OutputMute>(system, hooks, std::move(state));
    auto media = std::make_shared<audio::MediaControl>(system);
    rig.app.manage(mute);
    rig.app.manage(media);
    media->pause_media();
    mute->apply_mute();
  }
};

// Quitting (from the tray or by a termination signal, which takes the same
// road) during a recording leaves neither the output muted nor the players
// paused.
TEST(LaunchSequence, TheExitUndoesTheOutputMuteAndResumesThePausedPlayers) {
  LaunchRig rig;
  RecordingSound sound(rig);
  ASSERT_TRUE(sound.system->muted());
  ASSERT_FALSE(sound.system->playing("radio"));
  sound.system->set_default_output("Headphones");  // switched during the recording

  handle_run_event(rig.app, shell::RunEvent::Exit);
  EXPECT_FALSE(sound.system->muted("Speakers"));
  EXPECT_TRUE(sound.system->playing("radio"));
}

// The exit runs on the main thread, and a stopped sound server never
// answers: the exit waits for the restore only up to its bound, and the
// mute it could not undo stays recorded for the next start.
TEST(LaunchSequence, ASoundServerThatNeverAnswersHoldsTheExitOnlyUpToItsBound) {
  testing::TempDir dir;
  const auto file = dir / "output_mute.json";
  LaunchRig rig;
  RecordingSound sound(rig, os::JsonFileStore::open(file, *rig.clock).value());
  ASSERT_TRUE(sound.system->muted("Speakers"));
  sound.system->hold_unmutes();

  auto exit = std::async(std::launch::async, [&] { handle_run_event(rig.app, shell::RunEvent::Exit); });
  const bool waited = rig.clock->wait_for_blocked_sleepers(1);
  rig.clock->advance(2s);
  const bool exited = exit.wait_for(30s) == std::future_status::ready;
  auto left = os::JsonFileStore::open(file, *rig.clock).value()->get("muted_output");
  sound.system->release_unmutes();
  exit.wait();
  EXPECT_TRUE(waited) << "the exit did not wait for the restore at all";
  EXPECT_TRUE(exited) << "the exit waited for the sound server past its bound";
  ASSERT_TRUE(left.has_value());
  EXPECT_EQ(*left, "Speakers");

  // Let go, the restore finishes what it began.
  EXPECT_TRUE(testing::wait_for([&] { return !sound.system->muted("Speakers") && sound.system->playing("radio"); }));
}

// The heap goes back 2 s after the last end of a dictation: once for a run
// of ends close together, again for a later one, never after the loop has
// ended.
TEST(LaunchSequence, TheFreeHeapGoesBackOnceAfterEachQuietSpellFollowingADictation) {
  LaunchRig rig;
  std::atomic<int> give_backs{0};
  rig.launch.give_back_free_heap = [&] { ++give_backs; };
  handle_run_event(rig.app, shell::RunEvent::Ready);
  rig.settle(0);

  // One dictation's two ends, a second apart: the saved text, then the
  // overlay going away.
  rig.fake->deliver_frontend_event("history-updated", nullptr, "");
  rig.settle(1);
  rig.advance(1s, 1);
  rig.fake->deliver_frontend_event("hide-overlay", nullptr, "");
  rig.advance(1s, 1);
  EXPECT_EQ(give_backs, 0) << "the give-back came before a quiet 2 s";
  rig.advance(1s, 0);
  EXPECT_EQ(give_backs, 1) << "the give-back was not 2 s after the last end";
  rig.advance(10s, 0);
  EXPECT_EQ(give_backs, 1) << "nothing ended meanwhile";

  rig.fake->deliver_frontend_event("hide-overlay", nullptr, "");
  rig.settle(1);
  rig.advance(2s, 0);
  EXPECT_EQ(give_backs, 2);

  // The speech model's unload frees its engine long after the dictation's
  // ends, and a load frees its working memory: both are followed by a
  // give-back; the start of a load is not.
  for (const char* type : {"unloaded", "loading_completed", "loading_failed"}) {
    rig.fake->deliver_frontend_event("model-state-changed", shell::Json{{"event_type", type}}, "");
    rig.settle(1);
    rig.advance(2s, 0);
  }
  EXPECT_EQ(give_backs, 5) << "a model's unload or load was not followed by a give-back";
  rig.fake->deliver_frontend_event("model-state-changed", shell::Json{{"event_type", "loading_started"}}, "");
  rig.settle(0);
  rig.advance(2s, 0);
  EXPECT_EQ(give_backs, 5) << "the start of a load gave the heap back";

  // The loop ends while a give-back waits: the thread leaves without it.
  rig.fake->deliver_frontend_event("history-updated", nullptr, "");
  rig.settle(1);
  handle_run_event(rig.app, shell::RunEvent::Exit);
  rig.settle(0);
  EXPECT_EQ(give_backs, 5);
}

TEST(TrayMenuActions, QuitWaitsForTheDictationBeingFinishedAndNoLonger) {
  using State = observability::TranscriptionLifecycleState;
  for (bool finishes : {true, false}) {
    LaunchRig rig;
    auto coordinator = dictation::TranscriptionCoordinator::create(
        rig.app, rig.clock, dictation::CoordinatorRouting{[](auto&&...) {}, [](auto&&...) {}});
    rig.app.manage(coordinator);
    auto op = coordinator->begin_preparing(rig.app, "transcribe");
    ASSERT_TRUE(op.is_ok());
    coordinator->transition_active(rig.app, *op, State::Transcribing, "stopping");

    handle_tray_menu_event(rig.app, "quit");
    rig.advance(std::chrono::milliseconds(500), 1);
    EXPECT_FALSE(rig.fake->exit_code()) << "a quit during the stop would lose the words";
    if (finishes) {
      coordinator->complete_operation(rig.app, *op, "pasted");
      rig.advance(std::chrono::milliseconds(50), 0);
    } else {
      // A stop that never ends keeps the application for 20 s, not for good.
      rig.advance(std::chrono::milliseconds(19'000), 1);
      EXPECT_FALSE(rig.fake->exit_code());
      rig.advance(std::chrono::milliseconds(1'000), 0);
    }
    EXPECT_EQ(rig.fake->exit_code(), std::optional<int>(0)) << finishes;
    coordinator->close();
  }
}

}  // namespace
}  // namespace brindlow::app
