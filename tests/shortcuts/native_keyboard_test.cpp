/*
 * Checks registration, dispatch and shutdown of the native keyboard state with a fake key source,
 * so no display is needed. The source plays the typed keys and also shows which combinations it
 * was told to swallow, which tells whether a registration took effect. Matching keys come back as
 * handler calls, collected under a lock and waited for, while registering and unregistering answer
 * directly. The start report is received before a test goes on, so each test knows whether capture
 * began.
 */
#include "shortcuts/native_keyboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <tuple>
#include <vector>

#include "os/fake/fake_key_source.h"
#include "support/log_capture.h"

namespace brindlow::shortcuts {
namespace {

using Call = std::tuple<std::string, std::string, bool>;
constexpr std::uint32_t ALT = os::ALT_MASK;
using namespace os::us_key;

// Collects handler calls for the test thread to wait on. The handler keeps a pointer to this
// object, so it must outlive whatever holds the handler.
class Calls {
 public:
  ShortcutHandler handler() {
    return [this](const std::string& id, const std::string& shortcut, bool pressed) {
      std::lock_guard lock(mutex_);
      calls_.emplace_back(id, shortcut, pressed);
      changed_.notify_all();
    };
  }
  // Returns everything recorded so far, whether or not count was reached within five seconds, so a
  // missing call shows up as a failed comparison and not as a hang. Nothing is removed: waiting
  // again returns the same calls, and extra ones are included.
  std::vector<Call> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The predicate also covers calls that came before the wait began, whose notification nobody
    // heard.
    changed_.wait_for(lock, std::chrono::seconds(5), [&] { return calls_.size() >= count; });
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
};

settings::ShortcutBinding binding(std::string id, std::string shortcut) {
  settings::ShortcutBinding b;
  b.id = std::move(id);
  b.current_binding = std::move(shortcut);
  return b;
}

struct Started {
  std::shared_ptr<os::FakeKeySource> source = std::make_shared<os::FakeKeySource>();
  Calls calls;
  // Declared after calls and so destroyed before it, since the handler given to start points into
  // calls.
  std::shared_ptr<NativeKeyboardState> state;

  explicit Started(bool can_capture = true) {
    // Has to be set before start, which is when the source is asked to capture.
    if (!can_capture) source->set_capture_unavailable("The X display lacks the RECORD extension");
    auto [s, report] = NativeKeyboardState::start(source, calls.handler());
    state = std::move(s);
    // Blocks until the outcome of the start is known. A failure is stored and not asserted,
    // because one test wants it.
    start_report = report.recv();
  }
  std::optional<Result<void>> start_report;
};

// Presses and releases Space with left Option held.
void press_option_space(os::FakeKeySource& source) {
  // Each mask holds the modifiers down before the event: Option's press carries none, its release
  // still carries ALT.
  source.press(ALT_L);
  source.press(SPACE, ALT);
  source.release(SPACE, ALT);
  source.release(ALT_L, ALT);
}

TEST(NativeKeyboard, RegisteredBindingReachesTheHandlerPressedAndReleased) {
  testing::LogCapture logs;
  Started started;
  ASSERT_TRUE(started.start_report.has_value());
  ASSERT_TRUE(started.start_report->is_ok());
  ASSERT_TRUE(started.state->register_binding(binding("transcribe", "option+space")).is_ok());
  EXPECT_EQ(started.source->swallowed(), (std::vector<os::SwallowedKey>{{SPACE, ALT}}));

  press_option_space(*started.source);
  EXPECT_EQ(started.calls.wait_for(2), (std::vector<Call>{{"transcribe", "option+space", true},
                                                           {"transcribe", "option+space", false}}));
  EXPECT_TRUE(logs.contains("Native keyboard manager thread started"));
  EXPECT_TRUE(logs.contains("Registered native keyboard shortcut: transcribe -> option+space"));
  EXPECT_TRUE(logs.contains("Native keyboard event: binding=transcribe, hotkey=option+space, state=Pressed"));

  // The id alone selects the binding; the shortcut text may be empty.
  ASSERT_TRUE(started.state->unregister_binding(binding("transcribe", "")).is_ok());
  EXPECT_TRUE(started.source->swallowed().empty());
  EXPECT_TRUE(logs.contains("Unregistered native keyboard shortcut: transcribe"));
  // The last log lines and the stopped source are checked without waiting, so this reset must not
  // return before the thread has ended.
  started.state.reset();
  EXPECT_TRUE(logs.contains("Native keyboard manager thread shutting down"));
  EXPECT_TRUE(logs.contains("Native keyboard manager thread stopped"));
  EXPECT_FALSE(started.source->running());
}

TEST(NativeKeyboard, RegistrationFailuresAreTextsAndChangeNothing) {
  Started started;
  auto& state = *started.state;
  auto bad = state.register_binding(binding("transcribe", "ctrl+Nope"));
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(bad.error(), "Failed to parse hotkey 'ctrl+Nope': Unknown key: Nope");
  EXPECT_TRUE(started.source->swallowed().empty());

  ASSERT_TRUE(state.register_binding(binding("transcribe", "option+space")).is_ok());
  auto duplicate = state.register_binding(binding("cancel", "option+space"));
  ASSERT_TRUE(duplicate.is_err());
  // The message shows the hotkey in its parsed form, Alt+Space, and names its holder. That holder
  // has id 0, so the unparsable text before it used up no id.
  EXPECT_EQ(duplicate.error(), "Failed to register hotkey: Hotkey already registered: Alt+Space (id: HotkeyId(0))");

  EXPECT_TRUE(state.unregister_binding(binding("never_registered", "f6")).is_ok());
  // "cancel" was refused and holds nothing. Its text equals the live hotkey of "transcribe", which
  // must survive, as the presses below show.
  EXPECT_TRUE(state.unregister_binding(binding("cancel", "option+space")).is_ok());

  press_option_space(*started.source);
  EXPECT_EQ(started.calls.wait_for(2).size(), 2u);
  for (const auto& call : started.calls.wait_for(2)) EXPECT_EQ(std::get<0>(call), "transcribe");
}

TEST(NativeKeyboard, RegisteringABoundIdAgainReplacesItsHotkey) {
  Started started;
  auto& state = *started.state;
  ASSERT_TRUE(state.register_binding(binding("transcribe", "option+space")).is_ok());
  ASSERT_TRUE(state.register_binding(binding("transcribe", "f6")).is_ok());
  EXPECT_EQ(started.source->swallowed(), (std::vector<os::SwallowedKey>{{F6, 0}}))
      << "the old shortcut must stop being swallowed";
  // The id's own earlier hotkey must not count as a duplicate, although the same combination under
  // another id is refused.
  ASSERT_TRUE(state.register_binding(binding("transcribe", "f6")).is_ok()) << "the same text again is no duplicate";
  // The freed combination can serve another binding.
  ASSERT_TRUE(state.register_binding(binding("cancel", "option+space")).is_ok());

  press_option_space(*started.source);
  started.source->press(F6);
  started.source->release(F6);
  EXPECT_EQ(started.calls.wait_for(4), (std::vector<Call>{{"cancel", "option+space", true},
                                                           {"cancel", "option+space", false},
                                                           {"transcribe", "f6", true},
                                                           {"transcribe", "f6", false}}));
}

// A state object exists even when capture fails. Its commands then answer with an error instead of
// waiting for a thread that no longer takes them.
TEST(NativeKeyboard, FailedStartIsReportedAndLaterCommandsFail) {
  testing::LogCapture logs;
  Started started(/*can_capture=*/false);
  ASSERT_TRUE(started.start_report.has_value());
  ASSERT_TRUE(started.start_report->is_err());
  const std::string expected = "Failed to create HotkeyManager: The X display lacks the RECORD extension";
  EXPECT_EQ(started.start_report->error(), expected);
  EXPECT_TRUE(logs.contains(expected));
  EXPECT_EQ(started.state->register_binding(binding("transcribe", "f6")).error(), "Failed to send register command");
  EXPECT_EQ(started.state->unregister_binding(binding("transcribe", "f6")).error(),
            "Failed to send unregister command");
}

}  // namespace
}  // namespace brindlow::shortcuts
