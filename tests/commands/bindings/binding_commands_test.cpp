/*
 * These tests run change_binding, suspend_binding, resume_binding and reset_binding against a
 * ShortcutFixture whose fake hotkey backend records calls and can be told to refuse a combination.
 * A test starts the shortcuts, edits settings or programs refusals, runs a command, then compares
 * the answer with the stored settings, the keys still registered and, in places, the log. Two
 * spellings meet here: settings keep the text as given, such as "option+space", while the fake
 * lists the normalised form, "alt+space". Set-up order matters, because the backend is chosen
 * before start-up and refusals are programmed after it.
 */
#include "commands/bindings/binding_commands.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/json/codec.h"
#include "os/fake/fake_key_source.h"
#include "shortcuts/native_keyboard.h"
#include "shortcuts/startup.h"
#include "shortcuts/shortcut_fixture.h"
#include "support/log_capture.h"

namespace brindlow::commands::bindings {
namespace {

using settings::KeyboardImplementation;
using shortcuts::testing_support::ShortcutFixture;

// Searches the whole call log for an exact text, so it shows that a call happened at some point,
// not that its effect still holds. For the current state the tests count entries in registered()
// instead.
bool has_call(const ShortcutFixture& f, const std::string& call) {
  auto calls = f.hotkeys->calls();
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The plug-in serves, with the dictation shortcut registered as start-up
// leaves it.
void serve_with_plugin(ShortcutFixture& f) {
  // This has to come before initialize_shortcuts, so that start-up already finds the Shell backend
  // selected.
  f.change_settings([](settings::AppSettings& s) { s.keyboard_implementation = KeyboardImplementation::Shell; });
  // ASSERT_TRUE returns from the enclosing function, so this helper has to stay void. A failure
  // here ends the helper only, not the test that called it.
  ASSERT_TRUE(shortcuts::initialize_shortcuts(f.app).is_ok());
}

// "<absent>" keeps a missing binding apart from one whose combination is the empty string. The map
// is copied into a local so that the iterator stays valid while it is read.
std::string current_of(const ShortcutFixture& f, const std::string& id) {
  auto bindings = f.settings().bindings;
  auto it = bindings.find(id);
  return it == bindings.end() ? "<absent>" : it->second.current_binding;
}

// Refusals come in two shapes: the call returns an error, or it succeeds with an answer whose
// success is false. In both, the settings, the write count and the live registration must match
// the snapshots taken just before the call.
TEST(ChangeBinding, RefusalsLeaveTheSettingsAlone) {
  struct Case {
    const char* name;
    std::string id;
    std::string binding;
    bool fails;                 // the call itself fails
    std::string message;        // its error, or the answer's
  };
  // The unknown id asks for ctrl+k, which the fake refuses as well. Getting the "not found"
  // message therefore shows that the id is looked up before any registration is tried.
  const Case cases[] = {
      {"blank", "transcribe", "  \t ", true, "Binding cannot be empty"},
      {"unknown id", "nope", "ctrl+k", false, "Binding with id 'nope' not found in defaults"},
      {"modifiers only", "transcribe", "ctrl+shift", true,
       "Shell plug-in shortcuts must include a main key (letter, number, F-key, etc.) in addition to modifiers"},
      {"function key", "transcribe", "fn+a", true,
       "The 'fn' key is not supported by the global shortcuts of the shell plug-in"},
      {"taken", "transcribe", "ctrl+k", false, "Failed to register shortcut: Couldn't register shortcut 'ctrl+k': taken"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShortcutFixture f;
    serve_with_plugin(f);
    f.hotkeys->fail_register("ctrl+k", "taken");
    // Both snapshots are taken after start-up, so the comparisons below cover change_binding
    // alone.
    const auto before = f.settings();
    const int writes = f.writes();
    testing::LogCapture logs;
    auto answer = change_binding(f.app, c.id, c.binding);
    if (c.fails) {
      ASSERT_TRUE(answer.is_err());
      EXPECT_EQ(answer.error(), c.message);
    } else {
      ASSERT_TRUE(answer.is_ok()) << answer.error();
      // A refused registration names the binding whose keys are back in.
      std::optional<settings::ShortcutBinding> shown;
      // The unknown id has no binding to show, so its expected answer keeps nullopt.
      if (c.id == "transcribe") shown = before.bindings.at("transcribe");
      EXPECT_EQ(answer.value(), (BindingResponse{false, shown, c.message}));
      EXPECT_TRUE(logs.contains("change_binding error: " + c.message));
    }
    EXPECT_EQ(f.writes(), writes);
    EXPECT_EQ(f.settings().bindings, before.bindings);
    // The dictation shortcut works as before the refusal.
    auto held = f.hotkeys->registered();
    // Counting to exactly one catches a lost registration and a doubled one alike.
    EXPECT_EQ(std::count(held.begin(), held.end(), "alt+space"), 1);
    // Being listed is not enough: firing the key checks that a handler is still attached to it.
    EXPECT_TRUE(f.hotkeys->fire("alt+space", os::HotKeyState::Pressed));
  }
}

// After the suspend nothing is registered for transcribe, so the rollback has to work from the
// stored combination rather than from what was live when the call began. The refused change thus
// also ends the suspension.
TEST(ChangeBinding, ARefusedChangeAfterASuspendPutsTheOldKeysBack) {
  ShortcutFixture f;
  serve_with_plugin(f);
  ASSERT_TRUE(suspend_binding(f.app, "transcribe").is_ok());
  f.hotkeys->fail_register("ctrl+k", "taken");
  auto answer = change_binding(f.app, "transcribe", "ctrl+k");
  ASSERT_TRUE(answer.is_ok());
  EXPECT_FALSE(answer.value().success);
  ASSERT_TRUE(answer.value().binding);
  EXPECT_EQ(answer.value().binding->current_binding, "option+space");
  auto held = f.hotkeys->registered();
  EXPECT_EQ(std::count(held.begin(), held.end(), "alt+space"), 1);

  // Nothing to put back: the refusal then names no binding.
  f.change_settings([](settings::AppSettings& s) { s.bindings["show_history"].current_binding = ""; });
  f.hotkeys->fail_register("ctrl+h", "taken");
  auto unbound = change_binding(f.app, "show_history", "ctrl+h");
  ASSERT_TRUE(unbound.is_ok());
  EXPECT_EQ(unbound.value(), (BindingResponse{false, std::nullopt,
                                              "Failed to register shortcut: Couldn't register shortcut 'ctrl+h': taken"}));
}

// The surrounding spaces survive in the answer, the settings and the JSON, while the backend gets
// the trimmed "ctrl+k". The old alt+space must be gone, or both combinations would start a
// dictation.
TEST(ChangeBinding, MovesTheRegistrationAndStoresTheTextAsGiven) {
  ShortcutFixture f;
  serve_with_plugin(f);
  auto answer = change_binding(f.app, "transcribe", " ctrl+k ");
  ASSERT_TRUE(answer.is_ok()) << answer.error();
  ASSERT_TRUE(answer.value().success);
  ASSERT_TRUE(answer.value().binding);
  EXPECT_EQ(answer.value().binding->current_binding, " ctrl+k ");
  EXPECT_EQ(answer.value().binding->default_binding, "option+space");
  EXPECT_FALSE(answer.value().error);
  EXPECT_EQ(current_of(f, "transcribe"), " ctrl+k ");
  auto held = f.hotkeys->registered();
  EXPECT_EQ(std::count(held.begin(), held.end(), "ctrl+k"), 1);
  EXPECT_EQ(std::count(held.begin(), held.end(), "alt+space"), 0);
  // The JSON is compared as one string, so the field order and an error written as null, not left
  // out, are part of what is expected.
  EXPECT_EQ(json::to_compact(answer.value()),
            R"({"success":true,"binding":{"id":"transcribe","name":"Transcribe","description":)"
            R"("Converts your speech into text.","default_binding":"option+space","current_binding":" ctrl+k "},)"
            R"("error":null})");
}

TEST(ChangeBinding, BindingOnlyInTheDefaultsIsAddedOnSuccess) {
  ShortcutFixture f;
  serve_with_plugin(f);
  f.change_settings([](settings::AppSettings& s) { s.bindings.erase("show_history"); });
  testing::LogCapture logs;
  auto answer = change_binding(f.app, "show_history", "ctrl+h");
  // The && keeps value() from being read when the call returned an error.
  ASSERT_TRUE(answer.is_ok() && answer.value().success);
  EXPECT_TRUE(logs.contains("Binding 'show_history' not found in settings, creating from defaults"));
  EXPECT_EQ(current_of(f, "show_history"), "ctrl+h");
  EXPECT_TRUE(has_call(f, "register ctrl+h"));
}

TEST(ChangeBinding, FailedUnregistrationOfTheOldCombinationIsLoggedAndPassedOver) {
  ShortcutFixture f;
  serve_with_plugin(f);
  // Written straight into the settings after start-up, this text was never registered and cannot
  // be unregistered, which forces the failure that the change has to survive.
  f.change_settings([](settings::AppSettings& s) { s.bindings["show_history"].current_binding = "fn+nothing+"; });
  testing::LogCapture logs;
  auto answer = change_binding(f.app, "show_history", "ctrl+h");
  ASSERT_TRUE(answer.is_ok() && answer.value().success);
  // Only the prefix is matched; the backend's own reason follows it.
  EXPECT_TRUE(logs.contains("change_binding error: Failed to unregister shortcut: "));
  EXPECT_EQ(current_of(f, "show_history"), "ctrl+h");
}

TEST(ChangeBinding, PauseAndCancelAreStoredWithoutRegistering) {
  for (bool in_settings : {true, false}) {
    SCOPED_TRACE(in_settings ? "stored binding" : "only in the defaults");
    ShortcutFixture f;
    serve_with_plugin(f);
    if (!in_settings) f.change_settings([](settings::AppSettings& s) { s.bindings.erase("cancel"); });
    // Taken after set-up. An unchanged count at the end means that the fake saw neither a register
    // nor an unregister call.
    const auto calls = f.hotkeys->calls().size();
    // Not even validated: a dictation registers it later.
    auto answer = change_binding(f.app, "cancel", "f7");
    ASSERT_TRUE(answer.is_ok() && answer.value().success);
    EXPECT_EQ(answer.value().binding->current_binding, "f7");
    EXPECT_EQ(current_of(f, "cancel"), "f7");
    EXPECT_EQ(f.hotkeys->calls().size(), calls);
  }
}

TEST(ChangeBinding, NativeBackendFiresTheNewCombinationOnly) {
  ShortcutFixture f;
  auto source = std::make_shared<os::FakeKeySource>();
  // The factory hands out the same shared object that the test holds, so keys pressed on it below
  // reach the backend. It must be in place before initialize_shortcuts.
  f.facilities->key_source = [source] { return source; };
  f.add_coordinator();
  ASSERT_TRUE(shortcuts::initialize_shortcuts(f.app).is_ok());
  // Makes sure that the native backend is the one running, since the rest of the test would prove
  // nothing about it otherwise.
  ASSERT_TRUE(f.app.try_state<shortcuts::NativeKeyboardState>());

  // Two keys: the native grammar's own refusal.
  auto refused = change_binding(f.app, "transcribe", "a+b");
  ASSERT_TRUE(refused.is_err());
  // rfind with position 0 is a starts-with check; the rest of the message is left open.
  EXPECT_EQ(refused.error().rfind("Invalid shortcut for native keyboard backend: ", 0), 0u) << refused.error();

  auto answer = change_binding(f.app, "transcribe", "ctrl+k");
  ASSERT_TRUE(answer.is_ok() && answer.value().success);
  using namespace os::us_key;
  source->press(ALT_L);
  // press returns whether the key was swallowed. False means that Alt+Space now passes through to
  // other programs.
  EXPECT_FALSE(source->press(SPACE, os::ALT_MASK)) << "the old combination is no longer swallowed";
  source->release(SPACE, os::ALT_MASK);
  // Alt has to be up again before the next presses, or they would form a combination with both
  // modifiers.
  source->release(ALT_L, os::ALT_MASK);

  // The presses reach the coordinator in order, so the first start tells
  // which combination fired.
  source->press(CONTROL_L);
  source->press(K, os::CONTROL_MASK);
  // The start is awaited by polling, because it need not have happened by the time press returns.
  ASSERT_TRUE(ShortcutFixture::eventually([&] { return f.starts.load() >= 1; }));
  // Comparing the whole list also rules out an earlier start from the old alt+space.
  EXPECT_EQ(f.started_with(), (std::vector<std::string>{"ctrl+k"}));
}

TEST(SuspendAndResume, TakeTheStoredCombinationOutAndBack) {
  ShortcutFixture f;
  serve_with_plugin(f);
  ASSERT_TRUE(suspend_binding(f.app, "transcribe").is_ok());
  EXPECT_TRUE(has_call(f, "unregister alt+space"));
  ASSERT_TRUE(resume_binding(f.app, "transcribe").is_ok());
  auto held = f.hotkeys->registered();
  EXPECT_EQ(std::count(held.begin(), held.end(), "alt+space"), 1);

  // Unbound and unknown ids: nothing to do.
  const auto calls = f.hotkeys->calls().size();
  // show_history exists but has no keys, and "nope" does not exist; both must succeed without
  // touching the backend.
  for (const char* id : {"show_history", "nope"}) {
    EXPECT_TRUE(suspend_binding(f.app, id).is_ok());
    EXPECT_TRUE(resume_binding(f.app, id).is_ok());
  }
  EXPECT_EQ(f.hotkeys->calls().size(), calls);
  // Suspending leaves the stored combination alone, which is what lets resume_binding find the
  // keys again.
  EXPECT_EQ(f.writes(), 0);
}

TEST(SuspendAndResume, BackendFailuresAreTheCommandsErrors) {
  ShortcutFixture f;
  serve_with_plugin(f);
  // This edits the settings only. The resume below is the first attempt to register ctrl+h, so it
  // meets the refusal.
  f.change_settings([](settings::AppSettings& s) { s.bindings["show_history"].current_binding = "ctrl+h"; });
  f.hotkeys->fail_register("ctrl+h", "taken");
  testing::LogCapture logs;
  auto resumed = resume_binding(f.app, "show_history");
  ASSERT_TRUE(resumed.is_err());
  // The backend's message comes through bare, without the "Failed to register shortcut: " that
  // change_binding puts in front.
  EXPECT_EQ(resumed.error(), "Couldn't register shortcut 'ctrl+h': taken");
  EXPECT_TRUE(logs.contains("resume_binding error for id 'show_history': Couldn't register shortcut 'ctrl+h': taken"));

  f.change_settings([](settings::AppSettings& s) { s.bindings["show_history"].current_binding = "fn+nothing+"; });
  auto suspended = suspend_binding(f.app, "show_history");
  ASSERT_TRUE(suspended.is_err());
  EXPECT_TRUE(logs.contains("suspend_binding error for id 'show_history': " + suspended.error()));
}

TEST(ResetBinding, DefaultCombinationGoesThroughChangeBinding) {
  ShortcutFixture f;
  serve_with_plugin(f);
  // Moves off the default first, so that the reset has something to undo.
  ASSERT_TRUE(change_binding(f.app, "transcribe", "ctrl+k").is_ok());
  auto answer = reset_binding(f.app, "transcribe");
  ASSERT_TRUE(answer.is_ok() && answer.value().success);
  EXPECT_EQ(answer.value().binding->current_binding, "option+space");
  EXPECT_EQ(current_of(f, "transcribe"), "option+space");
  auto held = f.hotkeys->registered();
  EXPECT_EQ(std::count(held.begin(), held.end(), "alt+space"), 1);
  EXPECT_EQ(std::count(held.begin(), held.end(), "ctrl+k"), 0);

}

// A desktop that holds the default keys (most take Alt+Space for the window
// menu): Reset lands where the start-up would, never on no keys at all.
TEST(ResetBinding, TakenDefaultFallsBackAsTheStartUpDoes) {
  struct Case {
    const char* name;
    std::vector<std::string> failing;  // text forms the desktop holds
    std::string history_keys;          // another binding's keys
    std::optional<std::string> landed;  // null: every candidate refused
  };
  // The failing texts are in the backend's spelling and the landing ones in the stored spelling:
  // "shift+super+space" and "cmd+shift+space" are the same keys. In the second case only alt+space
  // is refused by the desktop, yet the reset passes over cmd+shift+space because show_history
  // holds it, and lands on ctrl+space.
  const Case cases[] = {
      {"window menu", {"alt+space"}, "", "cmd+shift+space"},
      {"next one held by history", {"alt+space"}, "cmd+shift+space", "ctrl+space"},
      {"all taken", {"alt+space", "shift+super+space", "ctrl+space", "ctrl+alt+space"}, "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShortcutFixture f;
    serve_with_plugin(f);
    f.change_settings([&](settings::AppSettings& s) { s.bindings["show_history"].current_binding = c.history_keys; });
    // The settings edit alone registers nothing, so this puts the history keys in place. With
    // empty keys it does nothing and still succeeds.
    ASSERT_TRUE(resume_binding(f.app, "show_history").is_ok());
    ASSERT_TRUE(change_binding(f.app, "transcribe", "ctrl+k").is_ok());
    // Programmed only now, so that start-up could still take alt+space and the fallback is
    // exercised by the reset alone.
    for (const auto& text : c.failing) f.hotkeys->fail_register(text, "taken");
    auto answer = reset_binding(f.app, "transcribe");
    ASSERT_TRUE(answer.is_ok());
    ASSERT_TRUE(answer.value().binding);
    auto held = f.hotkeys->registered();
    if (c.landed) {
      EXPECT_TRUE(answer.value().success);
      EXPECT_EQ(answer.value().binding->current_binding, *c.landed);
      EXPECT_EQ(current_of(f, "transcribe"), *c.landed);
      EXPECT_EQ(std::count(held.begin(), held.end(), "ctrl+k"), 0);
    } else {
      EXPECT_EQ(answer.value().success, false);
      // The error names the default in its stored spelling, not the last candidate tried.
      EXPECT_EQ(answer.value().error, "Failed to register shortcut: Couldn't register shortcut 'option+space': taken");
      EXPECT_EQ(answer.value().binding->current_binding, "ctrl+k") << "the old keys stay";
      EXPECT_EQ(current_of(f, "transcribe"), "ctrl+k");
      EXPECT_EQ(std::count(held.begin(), held.end(), "ctrl+k"), 1);
    }
  }

  // Other bindings have no fallback list: a taken default keeps the old keys.
  ShortcutFixture f;
  serve_with_plugin(f);
  // The reset reads the default from the stored binding, so changing it here decides which
  // combination is tried.
  f.change_settings([](settings::AppSettings& s) { s.bindings["show_history"].default_binding = "ctrl+h"; });
  ASSERT_TRUE(change_binding(f.app, "show_history", "ctrl+j").is_ok());
  f.hotkeys->fail_register("ctrl+h", "taken");
  auto kept = reset_binding(f.app, "show_history");
  ASSERT_TRUE(kept.is_ok());
  EXPECT_FALSE(kept.value().success);
  EXPECT_EQ(current_of(f, "show_history"), "ctrl+j");
  auto held = f.hotkeys->registered();
  EXPECT_EQ(std::count(held.begin(), held.end(), "ctrl+j"), 1);
}

// A blank default means no keys at all. change_binding refuses blank text, so the reset has to
// clear the combination by another path: unregister the keys, store "" and report success.
TEST(ResetBinding, EmptyDefaultClearsTheCombination) {
  struct Case {
    const char* name;
    std::string id;
    std::string default_binding;  // of the stored binding
    bool in_settings;
  };
  // The " \t" default counts as blank and is stored as "", not copied. An id known nowhere also
  // succeeds, but without a binding in the answer.
  const Case cases[] = {
      {"unbound default", "show_history", "", true},
      {"blank default", "show_history", " \t", true},
      {"known nowhere", "nope", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShortcutFixture f;
    serve_with_plugin(f);
    if (c.in_settings) {
      f.change_settings([&](settings::AppSettings& s) {
        s.bindings[c.id].default_binding = c.default_binding;
        s.bindings[c.id].current_binding = "ctrl+h";
      });
      // Registers ctrl+h for real, so that the reset has a live combination to take out.
      ASSERT_TRUE(resume_binding(f.app, c.id).is_ok());
    }
    const int writes = f.writes();
    auto answer = reset_binding(f.app, c.id);
    ASSERT_TRUE(answer.is_ok());
    EXPECT_TRUE(answer.value().success);
    EXPECT_FALSE(answer.value().error);
    EXPECT_EQ(f.writes(), writes + 1) << "written back also when nothing changed";
    if (c.in_settings) {
      ASSERT_TRUE(answer.value().binding);
      EXPECT_EQ(answer.value().binding->current_binding, "");
      EXPECT_EQ(current_of(f, c.id), "");
      EXPECT_TRUE(has_call(f, "unregister ctrl+h"));
      auto held = f.hotkeys->registered();
      EXPECT_EQ(std::count(held.begin(), held.end(), "ctrl+h"), 0);
    } else {
      EXPECT_FALSE(answer.value().binding);
      // The write for an unknown id must not leave a new entry behind.
      EXPECT_EQ(current_of(f, c.id), "<absent>");
    }
  }
}

}  // namespace
}  // namespace brindlow::commands::bindings
