// The small actions of the binding map: the language switch, the whisper
// mode and the bindings that have no action.
#include "dictation/shortcut_actions.h"

#include <gtest/gtest.h>

#include "dictation/dictation_app.h"

namespace brindlow::dictation {
namespace {

TEST(ToggleLanguageAction, SwitchesBetweenEnglishAndFrenchAndSavesIt) {
  struct Case {
    const char* stored;
    const char* toggled;
  };
  // Anything that is not English after normalisation becomes English; the
  // normalisation itself reads every other code as English.
  const Case cases[] = {{"en", "fr"}, {"fr", "en"}, {"fr-CA", "en"}, {"auto", "en"}, {"", "en"}, {"de", "fr"}};
  for (const auto& c : cases) EXPECT_EQ(toggled_language(c.stored), c.toggled) << c.stored;

  DictationApp rig([](settings::AppSettings& s) { s.selected_language = "en"; });
  action_map().start(rig.app, "toggle_language", "ctrl+l");
  ASSERT_TRUE(rig.runtime->wait_idle(std::chrono::seconds(30)));  // the change takes the settings lane
  auto facilities = rig.app.try_state<DictationFacilities>();
  EXPECT_EQ(facilities->read_settings().selected_language, "fr");
  auto events = rig.fake->events_named("language-toggled");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload, "fr");
  action_map().stop(rig.app, "toggle_language", "ctrl+l");  // nothing happens on release
  EXPECT_EQ(facilities->read_settings().selected_language, "fr");
}

TEST(WhisperModeAction, FlipsTheRecorderAndTheSettingTogether) {
  DictationApp rig;
  action_map().start(rig.app, "whisper_mode", "");
  ASSERT_TRUE(rig.runtime->wait_idle(std::chrono::seconds(30)));
  EXPECT_TRUE(rig.app.try_state<DictationFacilities>()->read_settings().whisper_mode);
  action_map().start(rig.app, "whisper_mode", "");
  ASSERT_TRUE(rig.runtime->wait_idle(std::chrono::seconds(30)));
  EXPECT_FALSE(rig.app.try_state<DictationFacilities>()->read_settings().whisper_mode);
  auto events = rig.fake->events_named("whisper-mode-changed");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].payload, true);
  EXPECT_EQ(events[1].payload, false);
}

TEST(ActionMap, UnknownBindingsAreReportedAndDictationBindingsShareTheirAction) {
  DictationApp rig;
  action_map().start(rig.app, "agent_key", "");
  EXPECT_TRUE(rig.logs.contains("No action in ACTION_MAP for 'agent_key'"));
  EXPECT_EQ(action_map().find("note_key"), action_map().find("transcribe"));
  EXPECT_NE(action_map().find("transcribe_with_post_process"), action_map().find("transcribe"));
  action_map().start(rig.app, "test", "F9");
  EXPECT_TRUE(rig.logs.contains("Shortcut ID 'test': Started - F9 (App: brindlow)"));
}

}  // namespace
}  // namespace brindlow::dictation
