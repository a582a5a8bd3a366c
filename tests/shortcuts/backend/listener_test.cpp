/*
 * Feeds raw key and button events through a fake key source into a KeyboardListener and checks
 * both results: the KeyEvents it queues and whether each raw event is swallowed. The swallow
 * decision is the return value of emit, while the events wait in the queue until the test receives
 * them. The listener remembers held modifiers between events, so the order of steps matters. A
 * shared BlockingSet of hotkeys decides what is swallowed and also gives the source its list of
 * key combinations. The other tests cover a failed start, the source ending, and the listener
 * being destroyed.
 */
#include "shortcuts/backend/listener.h"

#include <gtest/gtest.h>

#include <vector>

#include "os/fake/fake_key_source.h"
#include "raw_key_events.h"

namespace brindlow::shortcuts::backend {
namespace {

using M = Modifiers;
using namespace raw_keys;

// An expected modifier change. `held` is the state after the change, so releasing the only held
// modifier expects 0.
KeyEvent modifier_event(std::uint32_t changed, std::uint32_t held, bool is_down) {
  return {Modifiers(changed), Modifiers(held), is_down, std::nullopt};
}
// An expected key or mouse event, with no changed modifier. `key` is empty for a key that no Key
// names, such as MUTE.
KeyEvent key_event(std::optional<Key> key, std::uint32_t held, bool is_down) {
  return {std::nullopt, Modifiers(held), is_down, key};
}

// One raw event and the answer emit must give for it: true when the event is to be kept from other
// programs.
struct ListenerStep {
  RawKeyEvent raw;
  bool blocked;
};

// `steps` and `events` need not have the same length, because some raw events are answered but
// queue nothing.
struct ListenerCase {
  const char* name;
  // An empty list still creates a set, just one without hotkeys; only a nullptr in first place
  // leaves the listener without one.
  std::vector<const char*> blocking;  // nullptr entry: no blocking set at all
  std::vector<ListenerStep> steps;
  std::vector<KeyEvent> events;
};

// Takes what is queued at this moment without waiting, so it belongs after the last emit.
std::vector<KeyEvent> drain(KeyboardListener& listener) {
  std::vector<KeyEvent> events;
  while (auto event = listener.try_recv()) events.push_back(*event);
  return events;
}

// The mask of a raw event tells which kinds are held but not on which side; the side comes from
// the modifier presses seen before. If the mask shows Shift and no side was seen, the left is
// assumed; if the right one was seen, it stays right. If the mask lacks a kind, its tracked sides
// are dropped, except for Fn, which stays held although the mask of the F1 press is empty.
TEST(KeyboardListener, TurnsRawEventsIntoKeyEventsAndBlockingDecisions) {
  // As in X, the mask is the state just before the event: up(SUPER_R, SUPER) still shows Super.
  // Caps Lock uses this to report its new lock state: a press without LOCK turns it on and gives
  // true, a press with LOCK gives false. With "option+space" set, Space is swallowed on press,
  // repeat and release while Alt is held, but the Alt key itself passes.
  const ListenerCase cases[] = {
      {"right super press and release",
       {},
       {{down(SUPER_R), false}, {up(SUPER_R, SUPER), false}},
       {modifier_event(M::CMD_RIGHT, M::CMD_RIGHT, true), modifier_event(M::CMD_RIGHT, 0, false)}},
      {"key with left alt and left shift held",
       {},
       {{down(ALT_L), false}, {down(SHIFT_L, ALT), false}, {down(A, ALT | SHIFT), false}},
       {modifier_event(M::OPT_LEFT, M::OPT_LEFT, true), modifier_event(M::SHIFT_LEFT, M::OPT_LEFT | M::SHIFT_LEFT, true),
        key_event(Key::A, M::OPT_LEFT | M::SHIFT_LEFT, true)}},
      {"a modifier is known by its key symbol, not its code",
       {},
       {{{InputEventType::KeyDown, CAPS_LOCK, os::keysym::CONTROL_L, 0, 0}, false}, {down(A, CONTROL), false}},
       {modifier_event(M::CTRL_LEFT, M::CTRL_LEFT, true), key_event(Key::A, M::CTRL_LEFT, true)}},
      {"altgr is the right alt, meta the alt of its side",
       {},
       {{{InputEventType::KeyDown, ALT_R, os::keysym::ISO_LEVEL3_SHIFT, 0, 0}, false},
        {{InputEventType::KeyDown, ALT_L, os::keysym::META_L, ALT, 0}, false}},
       {modifier_event(M::OPT_RIGHT, M::OPT_RIGHT, true), modifier_event(M::OPT_LEFT, M::OPT, true)}},
      {"a held modifier's repeated press sends nothing",
       {},
       {{down(SHIFT_L), false}, {down(SHIFT_L, SHIFT), false}},
       {modifier_event(M::SHIFT_LEFT, M::SHIFT_LEFT, true)}},
      {"fn held on a key press",
       {},
       {{fn(InputEventType::KeyDown), false}, {down(F1), false}},
       {modifier_event(M::FN, M::FN, true), key_event(Key::F1, M::FN, true)}},
      {"a key no Key names, with and without fn",
       {"fn"},
       {{down(MUTE), false}, {fn(InputEventType::KeyDown), true}, {down(MUTE), false}, {up(MUTE), false}},
       {key_event(std::nullopt, 0, true), modifier_event(M::FN, M::FN, true)}},
      {"clicks: plain left sends nothing, with super and middle always",
       {"cmd+mouseleft"},
       {{button(InputEventType::ButtonDown, 1), false},
        {button(InputEventType::ButtonDown, 1, SUPER), false},
        {button(InputEventType::ButtonUp, 3, SUPER), false},
        {button(InputEventType::ButtonDown, 2), false},
        {button(InputEventType::ButtonUp, 9), false},
        {button(InputEventType::ButtonDown, 7), false}},
       {key_event(Key::MouseLeft, M::CMD_LEFT, true), key_event(Key::MouseRight, M::CMD_LEFT, false),
        key_event(Key::MouseMiddle, 0, true), key_event(Key::MouseX2, 0, false)}},
      {"option+space swallows space down and up, not alt",
       {"option+space"},
       {{down(ALT_L), false}, {down(SPACE, ALT), true}, {down(SPACE, ALT), true},
        {up(SPACE, ALT), true}, {up(ALT_L, ALT), false}, {down(SPACE), false}},
       {modifier_event(M::OPT_LEFT, M::OPT_LEFT, true), key_event(Key::Space, M::OPT_LEFT, true),
        key_event(Key::Space, M::OPT_LEFT, true), key_event(Key::Space, M::OPT_LEFT, false),
        modifier_event(M::OPT_LEFT, 0, false), key_event(Key::Space, 0, true)}},
      {"side-specific hotkey is not swallowed on the other side",
       {"opt_left+space"},
       {{down(ALT_R), false}, {down(SPACE, ALT), false}},
       {modifier_event(M::OPT_RIGHT, M::OPT_RIGHT, true), key_event(Key::Space, M::OPT_RIGHT, true)}},
      {"fn swallows its press, not its release",
       {"fn"},
       {{fn(InputEventType::KeyDown), true}, {fn(InputEventType::KeyUp), false}},
       {modifier_event(M::FN, M::FN, true), modifier_event(M::FN, 0, false)}},
      {"no blocking set never swallows",
       {nullptr},
       {{down(ALT_L), false}, {down(SPACE, ALT), false}},
       {modifier_event(M::OPT_LEFT, M::OPT_LEFT, true), key_event(Key::Space, M::OPT_LEFT, true)}},
      {"a modifier held before start: its release is a release, the next key sees nothing held",
       {},
       {{up(SHIFT_L, SHIFT), false}, {down(A), false}},
       {modifier_event(M::SHIFT_LEFT, 0, false), key_event(Key::A, 0, true)}},
      {"the mask of a key event fills in a side the state missed",
       {"shift+a"},
       {{down(A, SHIFT), true}},
       {key_event(Key::A, M::SHIFT_LEFT, true)}},
      {"the mask of a key event clears a kind no longer held",
       {},
       {{down(SUPER_L), false}, {down(A), false}},
       {modifier_event(M::CMD_LEFT, M::CMD_LEFT, true), key_event(Key::A, 0, true)}},
      {"right shift tracked, left not invented",
       {},
       {{down(SHIFT_R), false}, {down(A, SHIFT), false}},
       {modifier_event(M::SHIFT_RIGHT, M::SHIFT_RIGHT, true), key_event(Key::A, M::SHIFT_RIGHT, true)}},
      {"caps lock reports its lock state after the press; its release sends nothing",
       {"capslock"},
       {{down(CAPS_LOCK), true}, {up(CAPS_LOCK, LOCK), false}, {down(CAPS_LOCK, LOCK), true}},
       {key_event(Key::CapsLock, 0, true), key_event(Key::CapsLock, 0, false)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new source and listener for each case, or modifiers left held by one case would leak into
    // the next.
    auto source = std::make_shared<os::FakeKeySource>();
    std::shared_ptr<BlockingSet> blocking;
    if (c.blocking.empty() || c.blocking[0] != nullptr) {
      blocking = std::make_shared<BlockingSet>();
      for (const char* text : c.blocking) blocking->insert(Hotkey::from_str(text).value());
    }
    auto listener = KeyboardListener::new_internal(source, blocking);
    ASSERT_TRUE(listener.is_ok());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      // Not fatal, so one wrong decision still lets the remaining steps run and shows how the
      // events came out.
      EXPECT_EQ(source->emit(c.steps[i].raw), c.steps[i].blocked) << "step " << i;
    }
    const auto events = drain(*listener.value());
    // Fatal, because the loop below indexes both lists by the same number.
    ASSERT_EQ(events.size(), c.events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i], c.events[i]) << "event " << i << ": " << events[i].debug_text();
    }
  }
}

// The two failures differ in when they show. An unavailable capture is noticed before the source
// is started, so the start count stays 0, and its message is passed on as it is.
TEST(KeyboardListener, StartFailures) {
  auto unavailable = std::make_shared<os::FakeKeySource>();
  unavailable->set_capture_unavailable("The X display lacks the RECORD extension");
  auto denied = KeyboardListener::new_internal(unavailable, nullptr);
  ASSERT_TRUE(denied.is_err());
  EXPECT_EQ(denied.error().kind(), ErrorKind::CaptureUnavailable);
  EXPECT_EQ(denied.error().text(), "The X display lacks the RECORD extension");
  EXPECT_EQ(unavailable->start_count(), 0);

  // Here the start itself fails, and the message is set into the longer CaptureStart text.
  // Searching with rfind from position 0 checks only that the text begins this way.
  auto failing = std::make_shared<os::FakeKeySource>();
  failing->fail_start("Failed to open the X display");
  auto failed = KeyboardListener::new_internal(failing, nullptr);
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(failed.error().kind(), ErrorKind::CaptureStart);
  // What failed on this desktop, then what to do about it.
  EXPECT_EQ(failed.error().text().rfind("Key capture could not start on this X display: Failed to open the X display. "
                                        "Check that DISPLAY names the running X session",
                                        0),
            0u)
      << failed.error().text();
}

TEST(KeyboardListener, ReceivingReportsTimeoutAndTheSourceEnding) {
  auto source = std::make_shared<os::FakeKeySource>();
  auto listener = KeyboardListener::new_internal(source, nullptr).value();
  // The queue is empty but the source still runs, so waiting ends in Timeout rather than
  // EventLoopNotRunning.
  EXPECT_EQ(listener->recv_timeout(std::chrono::milliseconds(1)).error().kind(), ErrorKind::Timeout);
  source->emit(down(A));
  // Ending the source does not discard the queue: the press of A is handed out first, and only
  // then do the calls report that the loop has ended.
  source->end();
  EXPECT_EQ(listener->recv_timeout(std::chrono::milliseconds(1)).value().key, Key::A) << "queued events stay readable";
  // This call has no time limit; it returns at once only because the source has ended and the
  // queue is empty.
  EXPECT_EQ(listener->recv().error().kind(), ErrorKind::EventLoopNotRunning);
  EXPECT_EQ(listener->recv_timeout(std::chrono::milliseconds(1)).error().kind(), ErrorKind::EventLoopNotRunning);
}

// The source keeps a list of key codes with sideless masks to swallow, and the listener updates it
// whenever the blocking set changes, not just at the start.
TEST(KeyboardListener, TellsTheSourceWhatToSwallowAndStopsIt) {
  auto source = std::make_shared<os::FakeKeySource>();
  auto blocking = std::make_shared<BlockingSet>();
  blocking->insert(Hotkey::from_str("option+space").value());
  auto listener = KeyboardListener::new_internal(source, blocking).value();
  EXPECT_EQ(source->swallowed(), (std::vector<os::SwallowedKey>{{SPACE, ALT}}));

  // Fn, mouse and modifier-only hotkeys cannot be grabbed ahead of time;
  // both sides of a kind give the same combination.
  for (const char* text : {"fn", "fn+f1", "cmd+mouseleft", "cmd+shift", "ctrl_left+shift+a", "ctrl_right+shift+a"}) {
    blocking->insert(Hotkey::from_str(text).value());
  }
  // Six hotkeys went in but one combination came out: four cannot be expressed as a key code with
  // a mask, and the left and right Ctrl variants of shift+a both become {A, CONTROL | SHIFT}.
  EXPECT_EQ(source->swallowed(),
            (std::vector<os::SwallowedKey>{{SPACE, ALT}, {A, CONTROL | SHIFT}}));
  blocking->erase(Hotkey::from_str("option+space").value());
  EXPECT_EQ(source->swallowed(), (std::vector<os::SwallowedKey>{{A, CONTROL | SHIFT}}));

  // Destroying the listener must stop the source, clear its list and detach from the blocking set,
  // which the test still owns. Otherwise the insert of "f6" below would call into a listener that
  // no longer exists.
  listener.reset();
  EXPECT_FALSE(source->running());
  EXPECT_TRUE(source->swallowed().empty());
  blocking->insert(Hotkey::from_str("f6").value());
  EXPECT_TRUE(source->swallowed().empty()) << "a stopped listener no longer follows the set";
}

}  // namespace
}  // namespace brindlow::shortcuts::backend
