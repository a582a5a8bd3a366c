/*
 * Checks the plug-in side of global shortcuts at two depths. The validation tests pass text alone
 * to the validators and compare the result with the exact error wording. The registration tests
 * send bindings through register_shortcut and unregister_shortcut on a ShortcutFixture, then read
 * what happened from the fake facility's call list and from the events the fake shell collected.
 * The last test enters through the backend-choosing functions of the enclosing namespace instead,
 * to show that they end up at the same facility.
 */
#include "shortcuts/plugin_impl.h"

#include <gtest/gtest.h>

#include "shortcuts/registration.h"
#include "shortcut_fixture.h"

namespace brindlow::shortcuts::plugin_impl {
namespace {

using testing_support::ShortcutFixture;

const std::string FN_ERROR = "The 'fn' key is not supported by the global shortcuts of the shell plug-in";
const std::string MAIN_KEY_ERROR =
    "Shell plug-in shortcuts must include a main key (letter, number, F-key, etc.) in addition to modifiers";

// A trailing plus is accepted here ("ctrl+"), while modifiers alone ("ctrl+shift") are refused for
// lacking a main key. Case and spaces around the parts make no difference: " Ctrl + Option " gets
// the same answer as its tidy form would.
TEST(PluginValidation, Rules) {
  const struct {
    const char* text;
    // An empty optional means the text must be accepted.
    std::optional<std::string> error;
  } cases[] = {
      {"option+space", std::nullopt}, {"cmd+1", std::nullopt},   {"ctrl+", std::nullopt},
      {"ctrl+shift", MAIN_KEY_ERROR}, {"fn+f5", FN_ERROR},       {"Function+A", FN_ERROR},
      {" Ctrl + Option ", MAIN_KEY_ERROR}, {"   ", std::string("Shortcut cannot be empty")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto result = validate_shortcut(c.text);
    if (c.error) {
      ASSERT_TRUE(result.is_err());
      EXPECT_EQ(result.error(), *c.error);
    } else {
      EXPECT_TRUE(result.is_ok()) << result.error();
    }
  }
}

TEST(NativeValidation, EmptyAndGrammarErrors) {
  using settings::KeyboardImplementation;
  auto blank = validate_shortcut_for_implementation("  ", KeyboardImplementation::NativeKeyboard);
  ASSERT_TRUE(blank.is_err());
  EXPECT_EQ(blank.error(), "Shortcut cannot be empty");
  auto two_keys = validate_shortcut_for_implementation("a+b", KeyboardImplementation::NativeKeyboard);
  ASSERT_TRUE(two_keys.is_err());
  // rfind with position 0 is a starts-with test, so only the prefix is fixed and the grammar's own
  // detail after it may vary.
  EXPECT_EQ(two_keys.error().rfind("Invalid shortcut for native keyboard backend: ", 0), 0u) << two_keys.error();
  EXPECT_TRUE(validate_shortcut_for_implementation("option+space", KeyboardImplementation::NativeKeyboard).is_ok());
  // The plug-in rules apply when the caller names the plug-in.
  EXPECT_TRUE(validate_shortcut_for_implementation("fn+f5", KeyboardImplementation::Shell).is_err());
}

// Reduces the fake shell's runtime-error events to code and message pairs, in the order they were
// raised. A payload object without one of the keys gives an empty string there, which then shows
// up as a mismatch.
std::vector<std::pair<std::string, std::string>> runtime_errors(const ShortcutFixture& f) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : f.shell->events_named("runtime-error"))
    out.emplace_back(e.payload.value("code", ""), e.payload.value("message", ""));
  return out;
}

// Each binding fails one stage later than the one before: validation, parsing, then the facility
// itself. Each failure must both come back to the caller and be raised as an event.
TEST(PluginRegistration, FailuresReturnAndRaiseTheirMessages) {
  ShortcutFixture f;
  auto invalid = register_shortcut(f.app, {"pause", "", "", "", "ctrl+shift"});
  ASSERT_TRUE(invalid.is_err());
  EXPECT_EQ(invalid.error(), MAIN_KEY_ERROR);

  auto unparsable = register_shortcut(f.app, {"pause", "", "", "", "ctrl+nosuchkey"});
  ASSERT_TRUE(unparsable.is_err());
  EXPECT_EQ(unparsable.error(), "Failed to parse shortcut 'ctrl+nosuchkey': unknown key 'nosuchkey'");

  // The refusal is keyed on the parsed form "f6", while the error below quotes the binding as it
  // was written, "F6".
  f.hotkeys->fail_register("f6", "held by another program");
  auto refused = register_shortcut(f.app, {"pause", "", "", "", "F6"});
  ASSERT_TRUE(refused.is_err());
  EXPECT_EQ(refused.error(), "Couldn't register shortcut 'F6': held by another program");

  auto errors = runtime_errors(f);
  ASSERT_EQ(errors.size(), 3u);
  // Only the validation event adds a lead-in to the returned error; the other two events repeat
  // the returned text exactly.
  EXPECT_EQ(errors[0], std::make_pair(std::string("SHORTCUT_INVALID"),
                                      "Invalid shortcut 'ctrl+shift': " + MAIN_KEY_ERROR));
  EXPECT_EQ(errors[1], std::make_pair(std::string("SHORTCUT_PARSE_ERROR"), unparsable.error()));
  EXPECT_EQ(errors[2], std::make_pair(std::string("SHORTCUT_REGISTER_FAILED"), refused.error()));
}

TEST(PluginRegistration, HeldAndAbsentHotKeysSucceedQuietly) {
  ShortcutFixture f;
  ASSERT_TRUE(register_shortcut(f.app, {"transcribe", "", "", "", "option+space"}).is_ok());
  // "Alt+Space" parses to the same hot key as "option+space", so it counts as already held. It
  // succeeds without a second call to the facility, and so does removing f6, which was not
  // registered.
  ASSERT_TRUE(register_shortcut(f.app, {"pause", "", "", "", "Alt+Space"}).is_ok());
  ASSERT_TRUE(unregister_shortcut(f.app, {"pause", "", "", "", "f6"}).is_ok());
  EXPECT_EQ(f.hotkeys->calls(), (std::vector<std::string>{"register alt+space"}));
  EXPECT_TRUE(runtime_errors(f).empty());
}

TEST(PluginRegistration, HandlerForwardsPressAndReleaseOfItsBinding) {
  ShortcutFixture f;
  f.change_settings([](settings::AppSettings& s) { s.push_to_talk = true; });
  f.add_coordinator();
  ASSERT_TRUE(register_shortcut(f.app, {"transcribe", "", "", "", "option+space"}).is_ok());
  f.hotkeys->fire("alt+space", os::HotKeyState::Pressed);
  // Wait for the start before firing the release: the fixture counts it only after moving the
  // stage to Recording, so the stop then finds an operation to complete.
  ASSERT_TRUE(ShortcutFixture::eventually([&] { return f.starts.load() == 1; }));
  f.hotkeys->fire("alt+space", os::HotKeyState::Released);
  EXPECT_TRUE(ShortcutFixture::eventually([&] { return f.stops.load() == 1; }));
}

TEST(BackendChoice, NativeSettingWithoutNativeStateUsesThePlugin) {
  ShortcutFixture f;
  // The settings ask for the native backend, but the fixture manages no native state, and that
  // absence decides the choice.
  ASSERT_EQ(f.settings().keyboard_implementation, settings::KeyboardImplementation::NativeKeyboard);
  ASSERT_TRUE(shortcuts::register_shortcut(f.app, {"pause", "", "", "", "f6"}).is_ok());
  EXPECT_EQ(f.hotkeys->registered(), (std::vector<std::string>{"f6"}));
  ASSERT_TRUE(shortcuts::unregister_shortcut(f.app, {"pause", "", "", "", "f6"}).is_ok());
  EXPECT_TRUE(f.hotkeys->registered().empty());
}

}  // namespace
}  // namespace brindlow::shortcuts::plugin_impl
