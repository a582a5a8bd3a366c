#include "shortcuts/backend/listener.h"

#include <gtest/gtest.h>

#include <vector>

#include "os/fake/fake_key_source.h"
#include "raw_key_events.h"

namespace brindlow::shortcuts::backend {
namespace {

using M = Modifiers;
using namespace raw_keys;

RawKeyEvent mouse(KeyEventType type, std::uint64_t flags = 0, std::int64_t button = 0) {
  return {type, 0, flags, button};
}

KeyEvent modifier_event(std::uint32_t changed, std::uint32_t held, bool is_down) {
  return {Modifiers(changed), Modifiers(held), is_down, std::nullopt};
}
KeyEvent key_event(std::optional<Key> key, std::uint32_t held, bool is_down) {
  return {std::nullopt, Modifiers(held), is_down, key};
}

struct ListenerStep {
  RawKeyEvent raw;
  bool blocked;
};

struct ListenerCase {
  const char* name;
  std::vector<const char*> blocking;  // nullptr entry: no blocking set at all
  std::vector<ListenerStep> steps;
  std::vector<KeyEvent> events;
};

std::vector<KeyEvent> drain(KeyboardListener& listener) {
  std::vector<KeyEvent> events;
  while (auto event = listener.try_recv()) events.push_back(*event);
  return events;
}

TEST(KeyboardListener, TurnsRawEventsIntoKeyEventsAndBlockingDecisions) {
  const ListenerCase cases[] = {
      {"right command press and release",
       {},
       {{flags_changed(54, COMMAND), false}, {flags_changed(54, 0), false}},
       {modifier_event(M::CMD_RIGHT, M::CMD_RIGHT, true), modifier_event(M::CMD_RIGHT, 0, false)}},
      {"key with left option and left shift held",
       {},
       {{flags_changed(58, OPTION), false}, {flags_changed(56, OPTION | SHIFT), false}, {down(0, OPTION | SHIFT), false}},
       {modifier_event(M::OPT_LEFT, M::OPT_LEFT, true), modifier_event(M::SHIFT_LEFT, M::OPT_LEFT | M::SHIFT_LEFT, true),
        key_event(Key::A, M::OPT_LEFT | M::SHIFT_LEFT, true)}},
      {"function flag on a key press",
       {},
       {{down(122, FUNCTION), false}},
       {key_event(Key::F1, M::FN, true)}},
      {"unmapped key code, with and without function",
       {"fn"},
       {{down(52), false}, {down(52, FUNCTION), false}, {up(52, FUNCTION), false}},
       {key_event(std::nullopt, 0, true)}},
      {"clicks: plain left sends nothing, with command and middle always",
       {"cmd+mouseleft"},
       {{mouse(KeyEventType::LeftMouseDown), false},
        {mouse(KeyEventType::LeftMouseDown, COMMAND), false},
        {mouse(KeyEventType::RightMouseUp, COMMAND), false},
        {mouse(KeyEventType::OtherMouseDown, 0, 2), false},
        {mouse(KeyEventType::OtherMouseUp, 0, 4), false},
        {mouse(KeyEventType::OtherMouseDown, 0, 7), false}},
       {key_event(Key::MouseLeft, M::CMD_LEFT, true), key_event(Key::MouseRight, M::CMD_LEFT, false),
        key_event(Key::MouseMiddle, 0, true), key_event(Key::MouseX2, 0, false)}},
      {"option+space swallows space down and up, not option",
       {"option+space"},
       {{flags_changed(58, OPTION), false}, {down(49, OPTION), true}, {down(49, OPTION), true},
        {up(49, OPTION), true}, {flags_changed(58, 0), false}, {down(49), false}},
       {modifier_event(M::OPT_LEFT, M::OPT_LEFT, true), key_event(Key::Space, M::OPT_LEFT, true),
        key_event(Key::Space, M::OPT_LEFT, true), key_event(Key::Space, M::OPT_LEFT, false),
        modifier_event(M::OPT_LEFT, 0, false), key_event(Key::Space, 0, true)}},
      {"side-specific hotkey is not swallowed on the other side",
       {"opt_left+space"},
       {{flags_changed(61, OPTION), false}, {down(49, OPTION), false}},
       {modifier_event(M::OPT_RIGHT, M::OPT_RIGHT, true), key_event(Key::Space, M::OPT_RIGHT, true)}},
      {"fn swallows its press, not its release",
       {"fn"},
       {{flags_changed(63, FUNCTION), true}, {flags_changed(63, 0), false}},
       {modifier_event(M::FN, M::FN, true), modifier_event(M::FN, 0, false)}},
      {"no blocking set never swallows",
       {nullptr},
       {{flags_changed(58, OPTION), false}, {down(49, OPTION), false}},
       {modifier_event(M::OPT_LEFT, M::OPT_LEFT, true), key_event(Key::Space, M::OPT_LEFT, true)}},
      {"a modifier held before start: its release reads as a press, the next key corrects",
       {},
       {{flags_changed(56, 0), false}, {down(0), false}},
       {modifier_event(M::SHIFT_LEFT, M::SHIFT_LEFT, true), key_event(Key::A, 0, true)}},
      {"flags of a key event fill in a side the state missed",
       {"shift+a"},
       {{down(0, SHIFT), true}},
       {key_event(Key::A, M::SHIFT_LEFT, true)}},
      {"right shift tracked, left not invented",
       {},
       {{flags_changed(60, SHIFT), false}, {down(0, SHIFT), false}},
       {modifier_event(M::SHIFT_RIGHT, M::SHIFT_RIGHT, true), key_event(Key::A, M::SHIFT_RIGHT, true)}},
      {"caps lock reports its lock state",
       {"capslock"},
       {{flags_changed(57, CAPS), true}, {flags_changed(57, 0), true}, {flags_changed(70), false}},
       {key_event(Key::CapsLock, 0, true), key_event(Key::CapsLock, 0, false)}},
      {"tap re-enable reconciles without an event",
       {},
       {{flags_changed(55, COMMAND), false},
        {{KeyEventType::TapDisabledByTimeout, 0, 0, 0}, false},
        {down(0), false}},
       {modifier_event(M::CMD_LEFT, M::CMD_LEFT, true), key_event(Key::A, 0, true)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto source = std::make_shared<os::FakeKeySource>();
    std::shared_ptr<BlockingSet> blocking;
    if (c.blocking.empty() || c.blocking[0] != nullptr) {
      blocking = std::make_shared<BlockingSet>();
      for (const char* text : c.blocking) blocking->insert(Hotkey::from_str(text).value());
    }
    auto listener = KeyboardListener::new_internal(source, blocking);
    ASSERT_TRUE(listener.is_ok());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_EQ(source->emit(c.steps[i].raw), c.steps[i].blocked) << "step " << i;
    }
    const auto events = drain(*listener.value());
    ASSERT_EQ(events.size(), c.events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i], c.events[i]) << "event " << i << ": " << events[i].debug_text();
    }
  }
}

TEST(KeyboardListener, StartFailures) {
  auto untrusted = std::make_shared<os::FakeKeySource>();
  untrusted->set_trusted(false);
  auto denied = KeyboardListener::new_internal(untrusted, nullptr);
  ASSERT_TRUE(denied.is_err());
  EXPECT_EQ(denied.error().kind(), ErrorKind::AccessibilityNotGranted);
  EXPECT_EQ(untrusted->start_count(), 0);

  auto failing = std::make_shared<os::FakeKeySource>();
  failing->fail_start("Failed to open the X display");
  auto failed = KeyboardListener::new_internal(failing, nullptr);
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(failed.error().text(), "Failed to create event tap: Failed to open the X display");
}

TEST(KeyboardListener, ReceivingReportsTimeoutAndTheSourceEnding) {
  auto source = std::make_shared<os::FakeKeySource>();
  auto listener = KeyboardListener::new_internal(source, nullptr).value();
  EXPECT_EQ(listener->recv_timeout(std::chrono::milliseconds(1)).error().kind(), ErrorKind::Timeout);
  source->emit(down(0));
  source->end();
  EXPECT_EQ(listener->recv_timeout(std::chrono::milliseconds(1)).value().key, Key::A) << "queued events stay readable";
  EXPECT_EQ(listener->recv().error().kind(), ErrorKind::EventLoopNotRunning);
  EXPECT_EQ(listener->recv_timeout(std::chrono::milliseconds(1)).error().kind(), ErrorKind::EventLoopNotRunning);
}

TEST(KeyboardListener, TellsTheSourceWhatToSwallowAndStopsIt) {
  auto source = std::make_shared<os::FakeKeySource>();
  auto blocking = std::make_shared<BlockingSet>();
  blocking->insert(Hotkey::from_str("option+space").value());
  auto listener = KeyboardListener::new_internal(source, blocking).value();
  EXPECT_EQ(source->swallowed(), (std::vector<os::SwallowedKey>{{49, OPTION}}));

  // Fn, mouse and modifier-only hotkeys cannot be grabbed ahead of time;
  // both sides of a kind give the same combination.
  for (const char* text : {"fn", "fn+f1", "cmd+mouseleft", "cmd+shift", "ctrl_left+shift+a", "ctrl_right+shift+a"}) {
    blocking->insert(Hotkey::from_str(text).value());
  }
  EXPECT_EQ(source->swallowed(),
            (std::vector<os::SwallowedKey>{{49, OPTION}, {0, os::KEY_FLAG_CONTROL | SHIFT}}));
  blocking->erase(Hotkey::from_str("option+space").value());
  EXPECT_EQ(source->swallowed(), (std::vector<os::SwallowedKey>{{0, os::KEY_FLAG_CONTROL | SHIFT}}));

  listener.reset();
  EXPECT_FALSE(source->running());
  EXPECT_TRUE(source->swallowed().empty());
  blocking->insert(Hotkey::from_str("f6").value());
  EXPECT_TRUE(source->swallowed().empty()) << "a stopped listener no longer follows the set";
}

}  // namespace
}  // namespace brindlow::shortcuts::backend
