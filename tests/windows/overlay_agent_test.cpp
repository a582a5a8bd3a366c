// The agent answer window and its event on the fake shell.
#include <gtest/gtest.h>

#include "windows/agent_window.h"
#include "shell/fake/fake_shell.h"
#include "support/log_capture.h"

namespace brindlow::windows::agent_overlay {
namespace {

using shell::CursorPosition;
using shell::MonitorInfo;
using shell::fake::FakeShell;

// Both work areas are 40 pixels shorter than their screens, so centring on the work area instead
// of the screen would give other heights in the cases below.
const MonitorInfo LEFT{"left", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0};
const MonitorInfo RIGHT{"right", {1920, 0, 2560, 1440}, {1920, 0, 2560, 1400}, 2.0};

// An empty answer stays an empty string, distinct from the null of a pending or failed question.
// Comparing the dumped text also fixes the order of the keys.
TEST(AgentResponseEvent, ThreeFormsWithKeysInOrder) {
  EXPECT_EQ(to_json(AgentResponseEvent::pending("what time")).dump(),
            R"({"question":"what time","response":null,"error":null})");
  EXPECT_EQ(to_json(AgentResponseEvent::answered("q", "")).dump(), R"({"question":"q","response":"","error":null})");
  EXPECT_EQ(to_json(AgentResponseEvent::failed("q", "AI error: timeout")).dump(),
            R"({"question":"q","response":null,"error":"AI error: timeout"})");
}

// The window is 480 x 300 points, sized in pixels for the chosen screen. At scale 2 that is 960 x
// 600, so x is 1920 + (2560 - 960) / 2 = 2720 and y is (1440 - 600) / 2 = 420. A missing pointer,
// or one on no screen, falls back to the first monitor in the list.
TEST(AgentWindowPosition, CentresOnTheMonitorUnderThePointer) {
  struct Case {
    const char* what;
    std::vector<MonitorInfo> monitors;
    std::optional<CursorPosition> pointer;
    std::optional<PhysicalPoint> expected;
  };
  const Case cases[] = {
      {"second monitor at scale 2", {LEFT, RIGHT}, CursorPosition{2000, 10}, PhysicalPoint{2720, 420}},
      {"pointer outside every monitor", {LEFT, RIGHT}, CursorPosition{-50, 10}, PhysicalPoint{720, 390}},
      {"no pointer", {RIGHT, LEFT}, std::nullopt, PhysicalPoint{2720, 420}},
      {"no monitor", {}, CursorPosition{0, 0}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(agent_window_position(c.monitors, c.pointer), c.expected) << c.what;
}

TEST(AgentWindow, CreatedOncePlacedShownAndFocused) {
  auto fake = std::make_shared<FakeShell>();
  shell::AppHandle app(fake);
  fake->set_monitors({LEFT, RIGHT});
  fake->set_cursor_position(CursorPosition{2000, 10});
  show_agent_overlay(app);
  show_agent_overlay(app);
  EXPECT_EQ(fake->created_labels(), std::vector<std::string>{"agent_overlay"});
  auto window = fake->fake_window("agent_overlay");
  const auto& o = window->options();
  EXPECT_EQ(o.page, "src/agent/index.html");
  EXPECT_EQ(o.title, "AI Assistant");
  EXPECT_EQ(o.width, 480);
  EXPECT_EQ(o.height, 300);
  EXPECT_FALSE(o.resizable);
  EXPECT_FALSE(o.decorations);
  EXPECT_TRUE(o.always_on_top);
  EXPECT_TRUE(o.transparent);
  // Created hidden and without focus, so that it can be placed before it is first seen.
  EXPECT_FALSE(o.visible);
  EXPECT_FALSE(o.focus);
  // The shell takes logical points: (2720, 420) pixels at scale 2.
  const std::vector<std::string> once{"set_position 1360,210", "show", "set_focus"};
  auto calls = window->calls();
  // Two shows of three calls each: the second makes no new window but places, shows and focuses
  // the existing one again.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3), once);
  EXPECT_TRUE(window->visible());
  EXPECT_TRUE(window->focused());
}

TEST(AgentWindow, FailuresNeitherStopTheShowNorReachTheCaller) {
  testing::LogCapture logs;
  auto fake = std::make_shared<FakeShell>();
  shell::AppHandle app(fake);
  fake->set_monitors({});
  // Fails a single creation, so the second show below gets its window.
  fake->fail_next_create_window("no page");
  show_agent_overlay(app);
  EXPECT_TRUE(logs.contains("Failed to create agent overlay: no page"));
  EXPECT_TRUE(fake->created_labels().empty());

  // No monitors: the window keeps its position and is still shown.
  show_agent_overlay(app);
  auto window = fake->fake_window("agent_overlay");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->calls(), (std::vector<std::string>{"show", "set_focus"}));
}

TEST(AgentWindow, EmitReachesEveryWindow) {
  auto fake = std::make_shared<FakeShell>();
  shell::AppHandle app(fake);
  emit_agent_response(app, AgentResponseEvent::answered("q", "(No response from AI)"));
  ASSERT_EQ(fake->emitted().size(), 1u);
  // No target means a broadcast, and the event is recorded although this test created no window.
  EXPECT_EQ(fake->emitted()[0].target, std::nullopt);
  EXPECT_EQ(fake->emitted()[0].name, "agent-response");
  EXPECT_EQ(fake->emitted()[0].payload["response"], "(No response from AI)");
}

}  // namespace
}  // namespace brindlow::windows::agent_overlay
