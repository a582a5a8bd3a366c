/*
 * Scripts raw key events into a HotkeyManager through a fake key source and compares the pressed
 * and released events that come back. Harness holds both ends: a test registers combinations with
 * add, then run emits the input and polls try_recv until the sentinel's release arrives. The first
 * test walks a table of matching rules; the later ones call the manager directly for
 * unregistering, identifiers, errors, the swallowed set and stopping. Expected events name hotkeys
 * by number, so the order of registration is part of what is expected.
 */
#include "shortcuts/backend/manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "os/fake/fake_key_source.h"
#include "raw_key_events.h"

namespace brindlow::shortcuts::backend {
namespace {

using namespace raw_keys;

HotkeyEvent pressed(std::uint32_t id) { return {HotkeyId{id}, HotkeyState::Pressed}; }
HotkeyEvent released(std::uint32_t id) { return {HotkeyId{id}, HotkeyState::Released}; }

// A manager over a fake source. Events from the source reach the manager on
// its own thread; a final press and release of a sentinel hotkey (F20)
// marks the point by which every earlier event has been handled.
class Harness {
 public:
  // EXPECT rather than ASSERT, since gtest's ASSERT macros return from the function and cannot be
  // used in a constructor. The source is shared because the harness goes on emitting through it
  // after the manager has it.
  Harness() : source_(std::make_shared<os::FakeKeySource>()) {
    auto created = HotkeyManager::new_with_blocking(source_);
    EXPECT_TRUE(created.is_ok());
    manager_ = std::move(created).value();
  }

  HotkeyManager& manager() { return *manager_; }
  os::FakeKeySource& source() { return *source_; }

  // Unwraps both results, so it suits texts that parse and are not registered yet; the tests of
  // refusals call register_hotkey themselves.
  HotkeyId add(const char* text) { return manager_->register_hotkey(Hotkey::from_str(text).value()).value(); }

  // A call takes one more id for its sentinel, so hotkeys expected as 0, 1, ... have to be added
  // before the first run, and "f20" must not be among them.
  std::vector<HotkeyEvent> run(const std::vector<RawKeyEvent>& events) {
    const HotkeyId sentinel = add("f20");
    for (const auto& event : events) source_->emit(event);
    // Sent with an empty modifier mask, also after inputs that never lift their modifier, such as
    // the ctrl+a cases.
    source_->emit(down(F20));
    source_->emit(up(F20));
    std::vector<HotkeyEvent> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      while (auto event = manager_->try_recv()) {
        if (event->id == sentinel) {
          // The sentinel's press is skipped and only its release ends the run, so neither is left
          // in the queue for a later run.
          if (event->state == HotkeyState::Released) {
            // Frees F20 again; a second run on the same harness would otherwise be refused as a
            // duplicate.
            EXPECT_TRUE(manager_->unregister_hotkey(sentinel).is_ok());
            return seen;
          }
          continue;
        }
        seen.push_back(*event);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "the manager thread did not handle the events";
    return seen;
  }

 private:
  std::shared_ptr<os::FakeKeySource> source_;
  // Declared after source_, so it is destroyed first, while the harness still holds the source.
  std::unique_ptr<HotkeyManager> manager_;
};

struct ManagerCase {
  const char* name;
  std::vector<const char*> hotkeys;  // registered in order: ids 0, 1, ...
  std::vector<RawKeyEvent> input;
  std::vector<HotkeyEvent> expected;
};

TEST(HotkeyManager, FiresPressedAndReleasedByTheRules) {
  // Masks show the modifiers before the event: ALT_L goes down with 0, and the SPACE after it
  // carries ALT. An extra modifier matters only at the press: with ctrl+a held, a shift tap
  // changes nothing, but shift down before A keeps the hotkey from firing.
  const ManagerCase cases[] = {
      {"auto-repeat fires nothing until the key goes up",
       {"option+space"},
       {down(ALT_L), down(SPACE, ALT), down(SPACE, ALT), down(SPACE, ALT), up(SPACE, ALT), up(ALT_L, ALT)},
       {pressed(0), released(0)}},
      {"releasing the modifier first releases the hotkey",
       {"option+space"},
       {down(ALT_L), down(SPACE, ALT), up(ALT_L, ALT), up(SPACE)},
       {pressed(0), released(0)}},
      {"fn: a shift press while held fires nothing, its release releases fn",
       {"fn"},
       {fn(InputEventType::KeyDown), down(SHIFT_L), up(SHIFT_L, SHIFT), fn(InputEventType::KeyUp)},
       {pressed(0), released(0)}},
      {"modifier-only hotkey fires on the press that completes it",
       {"cmd+shift"},
       {down(SUPER_L), down(SHIFT_L, SUPER), up(SHIFT_L, SUPER | SHIFT), up(SUPER_L, SUPER)},
       {pressed(0), released(0)}},
      {"an extra modifier pressed and released while a key hotkey is held",
       {"ctrl+a"},
       {down(CONTROL_L), down(A, CONTROL), down(SHIFT_L, CONTROL), up(SHIFT_L, CONTROL | SHIFT), up(A, CONTROL)},
       {pressed(0), released(0)}},
      {"a key pressed with an extra modifier does not fire",
       {"ctrl+a"},
       {down(CONTROL_L), down(SHIFT_L, CONTROL), down(A, CONTROL | SHIFT), up(A, CONTROL | SHIFT)},
       {}},
      {"the wrong side does not fire a side-specific hotkey",
       {"cmd_left+a"},
       {down(SUPER_R), down(A, SUPER), up(A, SUPER)},
       {}},
      {"both of cmd+a and cmd_left+a fire with left command",
       {"cmd+a", "cmd_left+a"},
       {down(SUPER_L), down(A, SUPER), up(A, SUPER)},
       {pressed(0), pressed(1), released(0), released(1)}},
      {"a modifier-only hotkey does not fire on a key press",
       {"option"},
       {down(ALT_L), down(A, ALT), up(A, ALT), up(ALT_L, ALT)},
       {pressed(0), released(0)}},
      {"a mouse button with a modifier",
       {"cmd+mouseleft"},
       {down(SUPER_L), button(InputEventType::ButtonDown, 1, SUPER), button(InputEventType::ButtonUp, 1, SUPER)},
       {pressed(0), released(0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new manager per case starts the ids at 0 again and carries over no held key.
    Harness harness;
    for (const char* text : c.hotkeys) harness.add(text);
    EXPECT_EQ(harness.run(c.input), c.expected);
  }
}

TEST(HotkeyManager, UnregisteringAHeldHotkeySendsNoRelease) {
  Harness harness;
  const HotkeyId id = harness.add("f6");
  // The input has no key up, so F6 is still held when the hotkey is unregistered below.
  EXPECT_EQ(harness.run({down(F6)}), (std::vector<HotkeyEvent>{pressed(0)}));
  ASSERT_TRUE(harness.manager().unregister_hotkey(id).is_ok());
  EXPECT_EQ(harness.run({up(F6)}), std::vector<HotkeyEvent>{});
}

// Ids count up and are not reused: the refused duplicate takes none, so cmd+a gets 1, and after 1
// is freed the same combination gets 3.
TEST(HotkeyManager, IdentifiersAndRegistrationErrors) {
  Harness harness;
  auto& manager = harness.manager();
  const Hotkey opt_space = Hotkey::from_str("option+space").value();
  EXPECT_EQ(manager.register_hotkey(opt_space).value(), HotkeyId{0});
  // Another spelling of the same combination, differing in modifier name, case and spaces, has to
  // count as a duplicate.
  auto duplicate = manager.register_hotkey(Hotkey::from_str("alt + SPACE").value());
  ASSERT_TRUE(duplicate.is_err());
  EXPECT_EQ(duplicate.error().text(), "Hotkey already registered: Alt+Space (id: HotkeyId(0))");
  EXPECT_EQ(manager.register_hotkey(Hotkey::from_str("cmd+a").value()).value(), HotkeyId{1});
  EXPECT_EQ(manager.register_hotkey(Hotkey::from_str("cmd_left+a").value()).value(), HotkeyId{2});
  ASSERT_TRUE(manager.unregister_hotkey(HotkeyId{1}).is_ok());
  auto again = manager.unregister_hotkey(HotkeyId{1});
  ASSERT_TRUE(again.is_err());
  EXPECT_EQ(again.error().kind(), ErrorKind::HotkeyNotFound);
  EXPECT_EQ(again.error().text(), "Hotkey with id HotkeyId(1) not found");
  EXPECT_EQ(manager.register_hotkey(Hotkey::from_str("cmd+a").value()).value(), HotkeyId{3});

  // The swallowed set follows the registry.
  EXPECT_EQ(harness.source().swallowed(), (std::vector<os::SwallowedKey>{{SPACE, ALT}, {A, SUPER}}));
  // Hotkeys 2 and 3 (cmd_left+a and cmd+a) share the single entry {A, SUPER}, as the mask has no
  // side. Dropping hotkey 0 therefore takes away only the SPACE entry.
  ASSERT_TRUE(manager.unregister_hotkey(HotkeyId{0}).is_ok());
  EXPECT_EQ(harness.source().swallowed(), (std::vector<os::SwallowedKey>{{A, SUPER}}));
}

TEST(HotkeyManager, CreationAndStop) {
  auto unavailable = std::make_shared<os::FakeKeySource>();
  unavailable->set_capture_unavailable("The X display cannot be opened");
  auto denied = HotkeyManager::new_with_blocking(unavailable);
  ASSERT_TRUE(denied.is_err());
  EXPECT_EQ(denied.error().kind(), ErrorKind::CaptureUnavailable);

  auto source = std::make_shared<os::FakeKeySource>();
  auto manager = HotkeyManager::new_with_blocking(source).value();
  EXPECT_TRUE(source->running());
  manager->stop();
  EXPECT_FALSE(source->running());
  // Stopping twice has to return normally, with the source already ended.
  manager->stop();

  // A source that ends by itself ends the thread too; destruction then
  // does not hang.
  auto ending = std::make_shared<os::FakeKeySource>();
  auto orphan = HotkeyManager::new_with_blocking(ending).value();
  ending->end();
  orphan.reset();
}

}  // namespace
}  // namespace brindlow::shortcuts::backend
