/*
 * Checks how initialize_shortcuts brings up a keyboard backend. With the plug-in selected it
 * registers the resting bindings; with the native backend selected it first clears the plug-in's
 * shortcuts, then tries to start a key source, and serves through the plug-in if that start fails
 * or takes too long. A ShortcutsInitialized state on the app marks success and turns later calls
 * into no-ops, while a failed native start leaves it unset so that the next call tries again.
 * Further tests follow the fallback for a refused transcribe binding: which candidates are tried,
 * and what is written to the settings.
 */
#include "shortcuts/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "os/fake/fake_key_source.h"
#include "shortcuts/native_keyboard.h"
#include "shortcut_fixture.h"
#include "support/log_capture.h"

namespace brindlow::shortcuts {
namespace {

using testing_support::ShortcutFixture;
using settings::KeyboardImplementation;

// A key source whose start waits until the test lets it go, like a backend
// stuck waiting for the system. The start is abandoned by the code under
// test, so the source is shared with the thread that still runs it.
class StuckKeySource final : public os::KeySource {
 public:
  // Capture is reported as possible, so the backend goes on to start, which is where it gets
  // stuck.
  Result<void> can_capture() override { return ok(); }
  Result<void> start(os::KeyEventHandler on_event, std::function<void()> on_ended) override {
    {
      // The lock has its own scope so that it is gone before the inner start runs. While waiting,
      // wait_for gives the mutex up, which lets the test set released_.
      std::unique_lock lock(mutex_);
      // Bounded, so a test gone wrong still ends.
      released_changed_.wait_for(lock, std::chrono::seconds(60), [this] { return released_; });
    }
    auto started = inner_.start(std::move(on_event), std::move(on_ended));
    {
      std::lock_guard lock(mutex_);
      // Set only after the inner start has returned, so whoever waits for it knows that the call
      // is over.
      start_ended_ = true;
    }
    // Both flags share one condition variable, and each waiter checks its own flag in its
    // predicate.
    released_changed_.notify_all();
    return started;
  }
  // Does not wake a start that is still waiting; only the release below or the 60 s bound does.
  void stop() override { inner_.stop(); }
  std::vector<os::SwallowedKey> set_swallowed(std::vector<os::SwallowedKey> keys) override {
    return inner_.set_swallowed(std::move(keys));
  }
  // Lets the waiting start go on and returns once it has ended. Setting the flag under the mutex
  // keeps the wake-up from being lost. If start was not called at all, this waits the full 60 s.
  void release_and_wait_for_the_start() {
    std::unique_lock lock(mutex_);
    released_ = true;
    released_changed_.notify_all();
    released_changed_.wait_for(lock, std::chrono::seconds(60), [this] { return start_ended_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_changed_;
  // Both flags are guarded by mutex_ and only ever go from false to true, so one source serves one
  // stuck start.
  bool released_ = false;
  bool start_ended_ = false;
  os::FakeKeySource inner_;
};

// The default settings choose the native backend, so tests of the plug-in path have to switch
// first.
void use_plugin(ShortcutFixture& f) {
  f.change_settings([](settings::AppSettings& s) { s.keyboard_implementation = KeyboardImplementation::Shell; });
}

TEST(ShortcutStartup, PluginRegistersTheDefaultBindingsOnce) {
  for (bool post_process : {false, true}) {
    SCOPED_TRACE(post_process);
    ShortcutFixture f;
    use_plugin(f);
    f.change_settings([&](settings::AppSettings& s) { s.post_process_enabled = post_process; });
    testing::LogCapture logs;
    ASSERT_TRUE(initialize_shortcuts(f.app).is_ok());
    std::vector<std::string> expected{"alt+space"};
    if (post_process) expected.push_back("alt+shift+space");
    // Matches the sorted order in which the held keys are compared: "alt+shift+space" comes before
    // "alt+space", because h sorts before p.
    std::sort(expected.begin(), expected.end());
    // Never "escape" or "f6": cancel and pause wait for a dictation. Never
    // command or whisper mode: their presses do nothing in this build, and
    // their keys stay with the other applications.
    EXPECT_EQ(f.hotkeys->registered(), expected);
    EXPECT_TRUE(logs.contains("Shortcuts initialized successfully"));
    EXPECT_TRUE(f.app.try_state<ShortcutsInitialized>());

    // The second call must succeed without touching the facility, so the call count stays at one
    // per binding.
    ASSERT_TRUE(initialize_shortcuts(f.app).is_ok());
    EXPECT_TRUE(logs.contains("Shortcuts already initialized"));
    EXPECT_EQ(f.hotkeys->calls().size(), expected.size());
  }
}

TEST(ShortcutStartup, NativeBackendServesWhenItStarts) {
  ShortcutFixture f;
  auto source = std::make_shared<os::FakeKeySource>();
  // The factory hands out the same source each time, so the test can inspect what the backend did
  // to it.
  f.facilities->key_source = [source] { return source; };
  testing::LogCapture logs;
  ASSERT_TRUE(initialize_shortcuts(f.app).is_ok());
  EXPECT_TRUE(logs.contains("Native X11 shortcuts initialized once the display offered XTEST and RECORD"));
  EXPECT_TRUE(f.app.try_state<NativeKeyboardState>());
  EXPECT_TRUE(f.app.try_state<ShortcutsInitialized>());
  EXPECT_FALSE(source->swallowed().empty());
  EXPECT_TRUE(f.hotkeys->registered().empty());
}

TEST(ShortcutStartup, ANativeCombinationAnotherProgramHoldsTakesTheFallbackOnce) {
  ShortcutFixture f;
  auto source = std::make_shared<os::FakeKeySource>();
  source->hold_elsewhere({os::us_key::SPACE, os::ALT_MASK});  // option+space, the window menu's
  f.facilities->key_source = [source] { return source; };
  testing::LogCapture logs;
  ASSERT_TRUE(initialize_shortcuts(f.app).is_ok());
  // The fallback is stored in the settings' own spelling, where cmd stands for the Super key, as
  // the swallowed combination below shows. One write and one swallowed key mean that the refused
  // combination left nothing behind.
  EXPECT_EQ(f.settings().bindings.at("transcribe").current_binding, "cmd+shift+space");
  EXPECT_EQ(f.writes(), 1);
  EXPECT_EQ(source->swallowed(), (std::vector<os::SwallowedKey>{{os::us_key::SPACE, os::SUPER_MASK | os::SHIFT_MASK}}));
  EXPECT_TRUE(logs.contains("Primary native transcription shortcut 'option+space' failed during init (Failed to "
                            "register hotkey: Platform error: the key combination"));
  std::size_t fallbacks = 0;
  // The comparison adds 1 for each message containing the text and 0 for the others.
  for (const auto& message : logs.messages()) fallbacks += message.find("failed during init") != std::string::npos;
  EXPECT_EQ(fallbacks, 1u);
}

TEST(ShortcutStartup, NativeFailureFallsBackToThePluginAndIsRetried) {
  ShortcutFixture f;
  auto source = std::make_shared<os::FakeKeySource>();
  source->set_capture_unavailable("The X display cannot be opened");
  f.facilities->key_source = [source] { return source; };
  // An error here does not mean there are no shortcuts: the plug-in has taken over, as the
  // registered keys show. Without the ShortcutsInitialized mark the next call tries the native
  // backend again, and the stored choice remains native for the same reason.
  auto first = initialize_shortcuts(f.app);
  ASSERT_TRUE(first.is_err());
  EXPECT_EQ(first.error().rfind("Failed to create HotkeyManager: ", 0), 0u) << first.error();
  EXPECT_FALSE(f.app.try_state<NativeKeyboardState>());
  EXPECT_FALSE(f.app.try_state<ShortcutsInitialized>());
  EXPECT_FALSE(f.hotkeys->registered().empty());
  EXPECT_EQ(f.settings().keyboard_implementation, KeyboardImplementation::NativeKeyboard);

  // Granted later: the plug-in's shortcuts are handed over to the native backend.
  source->set_capture_unavailable("");
  ASSERT_TRUE(initialize_shortcuts(f.app).is_ok());
  EXPECT_TRUE(f.app.try_state<NativeKeyboardState>());
  EXPECT_TRUE(f.hotkeys->registered().empty());
  auto calls = f.hotkeys->calls();
  // One for each call to initialize_shortcuts: the plug-in's keys are cleared before either native
  // attempt.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "unregister_all"), 2);
}

// Clearing the plug-in is the first step of a native attempt. When it fails, the call ends there:
// no key source is started and no plug-in binding is registered over the old ones, so the call
// list holds that single entry.
TEST(ShortcutStartup, PluginUnregistrationFailureStopsTheRetry) {
  ShortcutFixture f;
  f.hotkeys->fail_unregister_all("display gone");
  auto result = initialize_shortcuts(f.app);
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error(), "Failed to unregister shell plug-in shortcuts before the native retry: display gone");
  EXPECT_EQ(f.hotkeys->calls(), (std::vector<std::string>{"unregister_all"}));
}

TEST(ShortcutStartup, SlowNativeStartTimesOutAndThePluginServes) {
  ShortcutFixture f;
  // Shortens the wait so that the test reaches the timeout quickly.
  f.facilities->native_start_wait = std::chrono::milliseconds(50);
  auto source = std::make_shared<StuckKeySource>();
  f.facilities->key_source = [source] { return source; };
  // The native start never completes while this runs: an answer at all
  // shows the wait was given up, however loaded the machine.
  auto result = initialize_shortcuts(f.app);
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error(), "Native keyboard backend timed out while initializing; falling back to the shell plug-in");
  EXPECT_FALSE(f.app.try_state<NativeKeyboardState>());
  EXPECT_FALSE(f.hotkeys->registered().empty());
  // The abandoned thread ends by itself once its start completes.
  source->release_and_wait_for_the_start();
}

// Follows the candidates in order. In the first case ctrl+space and alt+space are refused, so the
// third try, shift+super+space, is taken and stored as cmd+shift+space. In the second case all
// four are refused: nothing is written, the stored text remains, and initialization still
// succeeds.
TEST(ShortcutStartup, TranscribeFallbackChain) {
  const struct {
    const char* stored;
    std::vector<std::string> failing;  // text forms the facility refuses
    std::vector<std::string> tried;    // in order, after the stored one
    std::optional<std::string> written;
  } cases[] = {
      {" CTRL+Space ", {"ctrl+space", "alt+space"}, {"alt+space", "shift+super+space"}, "cmd+shift+space"},
      {"ctrl+space", {"ctrl+space", "alt+space", "shift+super+space", "ctrl+alt+space"},
       {"alt+space", "shift+super+space", "ctrl+alt+space"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    ShortcutFixture f;
    use_plugin(f);
    f.change_settings([&](settings::AppSettings& s) {
      s.bindings["transcribe"].current_binding = c.stored;
      // The post-processing binding alt+shift+space also contains "space" and would otherwise be
      // counted among the candidates.
      s.post_process_enabled = false;
    });
    for (const auto& text : c.failing) f.hotkeys->fail_register(text, "refused " + text);
    testing::LogCapture logs;
    ASSERT_TRUE(initialize_shortcuts(f.app).is_ok());
    std::vector<std::string> tried;
    bool after_stored = false;
    for (const auto& call : f.hotkeys->calls()) {
      // Calls up to and including the stored binding are passed over, since other bindings may be
      // registered before it. Of the later ones, substr(9) cuts off "register ", which is nine
      // characters long.
      if (call == "register ctrl+space") after_stored = true;
      else if (after_stored && call.find("space") != std::string::npos) tried.push_back(call.substr(9));
    }
    EXPECT_EQ(tried, c.tried);
    if (c.written) {
      EXPECT_EQ(f.writes(), 1);
      EXPECT_EQ(f.settings().bindings["transcribe"].current_binding, *c.written);
      // The message quotes the stored text untouched, with its spaces and capitals, while the
      // refusal inside it names the parsed form.
      EXPECT_TRUE(logs.contains(std::string("Primary transcription shortcut '") + c.stored +
                                "' failed during init (Couldn't register shortcut '" + c.stored +
                                "': refused ctrl+space). Using fallback '" + *c.written + "'."));
    } else {
      EXPECT_EQ(f.writes(), 0);
      EXPECT_TRUE(logs.contains("Failed to register shortcut transcribe during init: Couldn't register shortcut "
                                "'ctrl+space': refused ctrl+space"));
    }
  }
}

// The loop decides on the record it read at its start; a change stored by
// another thread while it registered must survive the fallback's write.
TEST(ShortcutStartup, TheFallbackStoresOnlyTheDictationBinding) {
  ShortcutFixture f;
  use_plugin(f);
  f.change_settings([](settings::AppSettings& s) { s.bindings["transcribe"].current_binding = "ctrl+space"; });
  const settings::AppSettings read_at_the_start = f.settings();
  // Initialization reads this older copy, while the live settings move on below. This plays the
  // part of another thread's change without needing a thread.
  f.facilities->load_or_create_settings = [read_at_the_start] { return read_at_the_start; };
  f.change_settings([](settings::AppSettings& s) {
    s.paste_delay_ms = 999;
    s.bindings["show_history"].current_binding = "ctrl+h";
  });
  f.hotkeys->fail_register("ctrl+space", "refused");
  ASSERT_TRUE(initialize_shortcuts(f.app).is_ok());
  const settings::AppSettings stored = f.settings();
  EXPECT_EQ(stored.bindings.at("transcribe").current_binding, "option+space");
  // Writing back the whole record read at the start would undo this value and the ctrl+h binding.
  EXPECT_EQ(stored.paste_delay_ms, 999u);
  EXPECT_EQ(stored.bindings.at("show_history").current_binding, "ctrl+h");
}

// Registering a hot key that is already held succeeds quietly, so trying option+space would look
// like a working fallback while its presses still went to the history shortcut. The candidate has
// to be ruled out by comparing bindings, not by waiting for a refusal.
TEST(ShortcutStartup, FallbackCandidateHeldByAnotherBindingIsSkipped) {
  ShortcutFixture f;
  use_plugin(f);
  f.change_settings([](settings::AppSettings& s) {
    s.bindings["transcribe"].current_binding = "ctrl+space";
    s.bindings["show_history"].current_binding = "option+space";
  });
  f.hotkeys->fail_register("ctrl+space", "refused");
  ASSERT_TRUE(initialize_shortcuts(f.app).is_ok());
  EXPECT_EQ(f.settings().bindings["transcribe"].current_binding, "cmd+shift+space");
  // option+space still belongs to the history shortcut.
  testing::LogCapture logs;
  f.hotkeys->fire("alt+space", os::HotKeyState::Pressed);
  // No coordinator was added, so this message would show that the press had been routed to
  // dictation.
  EXPECT_FALSE(logs.contains("TranscriptionCoordinator is not initialized"));
  EXPECT_EQ(f.main_window_shows.load(), 1);
}

TEST(ShortcutStartup, ConcurrentCallsInitialiseOnce) {
  ShortcutFixture f;
  use_plugin(f);
  // Slows each registration so that the four calls are likely to overlap.
  f.hotkeys->set_register_delay(std::chrono::milliseconds(5));
  std::vector<std::thread> callers;
  std::atomic<int> failures{0};
  for (int i = 0; i < 4; ++i)
    callers.emplace_back([&] {
      // Callers that find the work already done, or in progress, must report success too.
      if (initialize_shortcuts(f.app).is_err()) ++failures;
    });
  for (auto& t : callers) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(f.hotkeys->calls().size(), 1u);  // the one bound default held at rest, once
}

}  // namespace
}  // namespace brindlow::shortcuts
