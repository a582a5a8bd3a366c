/*
 * Checks which key events the paste and submit sequences send, and how the input simulator is
 * created, against a recording keyboard and a fake clock. The sequence tests script failures by
 * event line, take a synth from the keyboard's factory, and compare the recorded events and the
 * returned error with what is expected. The creation tests go through the fixture's app handle
 * instead, where the created state stays between calls and a refused attempt leaves none behind.
 */
#include "insertion/input.h"

#include <gtest/gtest.h>

#include "insertion_fixture.h"
#include "support/log_capture.h"

namespace brindlow::insertion::input {
namespace {

using os::FakeKeyboard;
using testing::FakeClock;

// One row of the table below. An event that is made to fail is not recorded, so it is left out of
// expected_lines; a row without expected_error must succeed.
struct SequenceCase {
  const char* name;
  std::function<Result<void>(os::KeySynth&, Clock&)> send;
  std::vector<std::pair<std::string, std::string>> failures;  // event line -> message
  std::vector<std::string> expected_lines;
  std::optional<std::string> expected_error;
};

TEST(KeySequences, SendTheKeysInOrderAndReleaseEveryHeldKey) {
  auto ctrl_v = [](os::KeySynth& k, Clock& c) { return send_paste_ctrl_v(k, c); };
  auto ctrl_shift_v = [](os::KeySynth& k, Clock& c) { return send_paste_ctrl_shift_v(k, c); };
  auto submit = [](settings::AutoSubmitKey key) {
    return [key](os::KeySynth& k, Clock&) { return send_submit_key(k, key); };
  };
  using settings::AutoSubmitKey;
  // A modifier that went down is released whatever fails after it, the last pressed first, and the
  // first error is the one returned: when both the V click and the Control release fail, the
  // result names V. A modifier whose own press failed gets no release. Return differs by sequence:
  // after a failed press it is still released under Ctrl+Enter, but not for plain Enter.
  const std::vector<SequenceCase> cases = {
      {"ctrl_v", ctrl_v, {}, {"press Control", "click position V", "release Control"}, std::nullopt},
      {"ctrl_v press fails", ctrl_v, {{"press Control", "denied"}}, {}, "Failed to press modifier key: denied"},
      {"ctrl_v click fails", ctrl_v, {{"click position V", "no V"}}, {"press Control", "release Control"},
       "Failed to click V key: no V"},
      {"ctrl_v click and release fail", ctrl_v, {{"click position V", "no V"}, {"release Control", "stuck"}},
       {"press Control"}, "Failed to click V key: no V"},
      {"ctrl_v release fails", ctrl_v, {{"release Control", "stuck"}}, {"press Control", "click position V"},
       "Failed to release modifier key: stuck"},
      {"ctrl_shift_v", ctrl_shift_v, {},
       {"press Control", "press Shift", "click position V", "release Shift", "release Control"}, std::nullopt},
      {"ctrl_shift_v shift fails", ctrl_shift_v, {{"press Shift", "no shift"}}, {"press Control", "release Control"},
       "Failed to press Shift key: no shift"},
      {"ctrl_shift_v release shift fails", ctrl_shift_v, {{"release Shift", "s"}, {"release Control", "c"}},
       {"press Control", "press Shift", "click position V"}, "Failed to release Shift key: s"},
      {"enter", submit(AutoSubmitKey::Enter), {}, {"press Return", "release Return"}, std::nullopt},
      {"enter press fails", submit(AutoSubmitKey::Enter), {{"press Return", "x"}}, {},
       "Failed to press Return key: x"},
      {"ctrl_enter", submit(AutoSubmitKey::CtrlEnter), {},
       {"press Control", "press Return", "release Return", "release Control"}, std::nullopt},
      {"ctrl_enter return fails", submit(AutoSubmitKey::CtrlEnter), {{"press Return", "r"}},
       {"press Control", "release Return", "release Control"}, "Failed to press Return key: r"},
      {"ctrl_enter control fails", submit(AutoSubmitKey::CtrlEnter), {{"press Control", "c"}}, {},
       "Failed to press Control key: c"},
      {"cmd_enter", submit(AutoSubmitKey::CmdEnter), {},
       {"press Meta", "press Return", "release Return", "release Meta"}, std::nullopt},
      {"cmd_enter release fails", submit(AutoSubmitKey::CmdEnter), {{"release Meta", "m"}},
       {"press Meta", "press Return", "release Return"}, "Failed to release Meta/Cmd key: m"},
      {"cmd_enter meta fails", submit(AutoSubmitKey::CmdEnter), {{"press Meta", "m"}}, {},
       "Failed to press Meta/Cmd key: m"},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, since the rows share the same assertions.
    SCOPED_TRACE(c.name);
    auto clock = std::make_shared<FakeClock>();
    auto keyboard = std::make_shared<FakeKeyboard>(clock);
    // Failures must be scripted before the sequence is sent; they are matched by the text of the
    // event line.
    for (const auto& [line, message] : c.failures) keyboard->fail(line, message);
    // The first call answers the factory, the second creates the synth, which can itself be
    // refused.
    auto synth = keyboard->factory()();
    ASSERT_TRUE(synth.is_ok());
    auto result = c.send(*synth.value(), *clock);
    // Compared before the result, because a fatal assertion below ends the whole test and the
    // remaining rows with it.
    EXPECT_EQ(keyboard->lines(), c.expected_lines);
    if (c.expected_error) {
      ASSERT_TRUE(result.is_err());
      EXPECT_EQ(result.error(), *c.expected_error);
    } else {
      EXPECT_TRUE(result.is_ok()) << result.error();
    }
  }
}

TEST(KeySequences, HoldTheModifierTwentyMillisecondsAfterV) {
  auto clock = std::make_shared<FakeClock>();
  auto keyboard = std::make_shared<FakeKeyboard>(clock);
  // With V failing, the press and the release are the two events left, and the test shows that the
  // hold is kept on the error path too.
  keyboard->fail("click position V", "no V");
  auto synth = keyboard->factory()().value();
  (void)send_paste_ctrl_v(*synth, *clock);
  auto events = keyboard->events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].line, "release Control");
  // The fake clock stands in for real time, so the difference is exact and needs no tolerance.
  EXPECT_EQ(events[1].at - events[0].at, std::chrono::milliseconds(20));
}

TEST(InitializeInputSimulator, CreatesOneHandleAndRetriesAfterARefusal) {
  testing::InsertionFixture fx;
  testing::LogCapture logs;
  fx.keyboard->refuse_creation("the display lacks the XTEST extension");
  auto refused = commands::initialize_input_simulator(fx.app);
  ASSERT_TRUE(refused.is_err());
  // A search anchored at position 0 answers 0 only when the message starts with this prefix.
  EXPECT_EQ(refused.error().rfind("Failed to initialize input system: ", 0), 0u) << refused.error();
  EXPECT_NE(refused.error().find("the display lacks the XTEST extension"), std::string::npos);
  EXPECT_EQ(fx.app.try_state<InputSimulatorState>(), nullptr);
  // The log gives this desktop's reason, never another system's permission.
  EXPECT_TRUE(logs.contains("input simulator creation failed attempt=1"));
  EXPECT_TRUE(logs.contains("the display lacks the XTEST extension"));
  EXPECT_FALSE(logs.contains("accessibility"));

  // Lifts the refusal, so the next attempt can create the handle.
  fx.keyboard->refuse_creation(std::nullopt);
  ASSERT_TRUE(commands::initialize_input_simulator(fx.app).is_ok());
  auto state = fx.app.try_state<InputSimulatorState>();
  ASSERT_NE(state, nullptr);
  ASSERT_TRUE(commands::initialize_input_simulator(fx.app).is_ok());
  // The same pointer as before: the second successful call kept the state instead of replacing it.
  EXPECT_EQ(fx.app.try_state<InputSimulatorState>(), state);
  // The refused attempt is not counted as a creation, so three calls give one handle.
  EXPECT_EQ(fx.keyboard->created_count(), 1u);
  // Every call counts as an attempt, also the one that found the state.
  EXPECT_EQ(fx.facilities->input_init_attempts.load(), 3u);
  EXPECT_TRUE(logs.contains("attempt=3"));
}

// Whichever thread comes first creates the handle; the other requests must succeed with it and not
// create their own.
TEST(InitializeInputSimulator, ConcurrentRequestsCreateOneHandle) {
  testing::InsertionFixture fx;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] { EXPECT_TRUE(commands::initialize_input_simulator(fx.app).is_ok()); });
  }
  // Joined before the count is read, so that no request is still running.
  for (auto& t : threads) t.join();
  EXPECT_EQ(fx.keyboard->created_count(), 1u);
}

}  // namespace
}  // namespace brindlow::insertion::input
