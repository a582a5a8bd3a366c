// The recording overlay on the fake shell: placement, creation, and the
// timelines of shows and hides driven by a fake clock.
#include "windows/overlay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "windows/agent_window.h"
#include "shell/fake/fake_shell.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"

namespace brindlow::windows::overlay {
namespace {

using namespace std::chrono_literals;
using settings::OverlayPosition;
using shell::CursorPosition;
using shell::MonitorInfo;
using shell::fake::EmittedEvent;
using shell::fake::FakeShell;

MonitorInfo monitor(shell::Rect geometry, shell::Rect work_area, double scale = 1.0, std::string name = "") {
  return MonitorInfo{std::move(name), geometry, work_area, scale};
}

// A 1440 x 900 point screen at scale 2.
const MonitorInfo RETINA = monitor({0, 0, 2880, 1800}, {0, 50, 2880, 1700}, 2.0, "retina");

// Polls for up to 400 x 5 ms = 2 s of real time, then checks one last time. Needed after a step
// that ends a delayed thread: the fake clock knows that the thread no longer sleeps, not that it
// has finished its work.
template <class Pred>
bool eventually(Pred pred) {
  for (int i = 0; i < 400; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return pred();
}

// The overlay is 176 x 34 points. On RETINA the work area runs from y 25 to 875 points, so x is
// (1440 - 176) / 2 = 632, the top position is 25 + 46 = 71 and the bottom one 875 - 34 - 15 = 826.
TEST(OverlayPlacement, WorkedExamples) {
  struct Case {
    const char* what;
    MonitorInfo monitor;
    OverlayPosition position;
    OverlayPoint expected;
  };
  // Ends at 1900 / 2 = 950 points on a 900-point screen, so the work area is rejected. The area
  // used instead runs from 25 to 900, which moves the bottom position to 900 - 34 - 15 = 851.
  const MonitorInfo tall = monitor({0, 0, 2880, 1800}, {0, 0, 2880, 1900}, 2.0);
  // Ends at 25 + 876 = 901 points, one beyond the screen, and is still accepted: 901 - 34 - 15 =
  // 852.
  const MonitorInfo one_point_taller = monitor({0, 0, 2880, 1800}, {0, 50, 2880, 1752}, 2.0);
  const Case cases[] = {
      {"top of the work area", RETINA, OverlayPosition::Top, {632, 71}},
      {"bottom of the work area", RETINA, OverlayPosition::Bottom, {632, 826}},
      {"none places like bottom", RETINA, OverlayPosition::None, {632, 826}},
      {"invalid work area, top", tall, OverlayPosition::Top, {632, 71}},
      {"invalid work area, bottom", tall, OverlayPosition::Bottom, {632, 851}},
      {"within the one-point tolerance", one_point_taller, OverlayPosition::Bottom, {632, 852}},
      {"scale 1 beside another screen", monitor({1920, 0, 1920, 1080}, {1920, 0, 1920, 1040}), OverlayPosition::Top,
       {2792, 46}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(overlay_position_on(c.monitor, c.position), c.expected) << c.what;
  }
}

TEST(OverlayPlacement, InvalidWorkAreaIsLogged) {
  testing::LogCapture logs;
  (void)overlay_position_on(monitor({0, 0, 2880, 1800}, {0, 0, 2880, 1900}, 2.0), OverlayPosition::Top);
  EXPECT_TRUE(logs.contains("work_area invalid for monitor (wa_bottom=950 > monitor_bottom=900)"));
  EXPECT_TRUE(logs.contains("Overlay position: (632, 71) on monitor (scale=2, area=(0,25,1440,875), wa_valid=false)"));
}

// A screen under the cursor wins over a larger work area, and so does the main window's screen,
// then the overlay's. Failing these, the largest work area decides; the primary entry of the query
// is used when the list is empty.
TEST(OverlayPlacement, MonitorChoice) {
  const MonitorInfo left = monitor({-1920, 0, 1920, 1080}, {-1920, 0, 1920, 1040}, 1.0, "left");
  const MonitorInfo primary = monitor({0, 0, 2560, 1440}, {0, 0, 2560, 1400}, 1.0, "primary");
  const MonitorInfo small = monitor({2560, 0, 1280, 1024}, {2560, 0, 1280, 1000}, 1.0, "small");
  const MonitorInfo same_area = monitor({3840, 0, 2560, 1440}, {3840, 0, 2560, 1400}, 1.0, "same area");
  const MonitorInfo scaled = monitor({5120, 0, 2880, 1800}, {5120, 0, 2880, 1800}, 2.0, "scaled");
  struct Case {
    const char* what;
    MonitorQuery query;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"cursor on the physical rectangle", {{primary, small}, CursorPosition{2600, 10}}, "small"},
      {"cursor left of the primary", {{primary, left}, CursorPosition{-100.4, 500}}, "left"},
      // A cursor in points: 3000 lies on no physical rectangle, but on the
      // scale-2 screen whose pixels start at 5120 (2560 points).
      {"cursor in points on a scaled screen", {{primary, scaled}, CursorPosition{3000, 10}}, "scaled"},
      {"no cursor: larger work area", {{small, primary}}, "primary"},
      {"equal work areas: the later one", {{primary, same_area}}, "same area"},
      {"cursor outside every screen", {{small, primary}, CursorPosition{-5000, -5000}}, "primary"},
      {"main window's screen first", {{small, primary}, std::nullopt, small, primary}, "small"},
      {"then the overlay's", {{small, primary}, std::nullopt, std::nullopt, small}, "small"},
      {"one screen", {{small}}, "small"},
      {"empty list: the primary", {{}, std::nullopt, std::nullopt, std::nullopt, left}, "left"},
      {"nothing at all", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto chosen = choose_overlay_monitor(c.query);
    EXPECT_EQ(chosen ? std::optional<std::string>(chosen->name) : std::nullopt, c.expected) << c.what;
  }
}

// Runs the overlay against a fake shell and a fake clock. Shows and hides start delayed threads
// that sleep on that clock, so a test waits until the expected number of them is parked before it
// moves the time; a thread that went to sleep after the move would wake later than the timeline
// assumes.
class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_ = std::make_shared<FakeShell>();
    app_ = shell::AppHandle(shell_);
    shell_->set_monitors({RETINA});
    // Window creation then happens inside the call that asks for it; tests about queued work
    // switch this off.
    shell_->set_run_main_tasks_immediately(true);
    auto facilities = std::make_shared<OverlayFacilities>();
    facilities->clock = clock_;
    // Reads position_ at the time of the call, so a test can change it between two shows.
    facilities->overlay_position = [this] { return position_.load(); };
    app_.manage(facilities);
  }
  void TearDown() override {
    // Lets every delayed action run out before the shell goes.
    for (int i = 0; i < 100 && clock_->blocked_sleepers() > 0; ++i) {
      // A woken thread may go back to sleep for its next attempt, hence the repeated steps. The
      // short real pause lets threads end or park again before the next count, and 100 rounds
      // bound the wait.
      clock_->advance(1s);
      std::this_thread::sleep_for(10ms);
    }
  }

  // Moves the fake time to `t` after the start (a step holds at most one
  // wake-up, at its end) and waits until `parked` delayed threads sleep again.
  void step_to(std::chrono::milliseconds t, std::size_t parked) {
    // The target counts from the start of the test, not from the last step: step_to(100ms) after
    // step_to(75ms) advances by 25 ms.
    clock_->advance(start_ + t - clock_->now());
    ASSERT_TRUE(clock_->wait_for_blocked_sleepers(parked)) << "at " << t.count() << " ms";
  }

  std::vector<std::string> overlay_events() {
    std::vector<std::string> names;
    for (const auto& e : shell_->emitted()) {
      if (e.name == "show-overlay" || e.name == "hide-overlay") names.push_back(e.name);
    }
    return names;
  }
  std::size_t count(const std::string& name) { return shell_->events_named(name).size(); }

  std::shared_ptr<testing::FakeClock> clock_ = std::make_shared<testing::FakeClock>();
  Clock::SteadyTime start_ = clock_->now();
  std::atomic<OverlayPosition> position_{OverlayPosition::Bottom};
  std::shared_ptr<FakeShell> shell_;
  shell::AppHandle app_;
};

TEST_F(OverlayTest, CreationBuildsAHiddenNonActivatingPanelOnce) {
  testing::LogCapture logs;
  create_recording_overlay(app_);
  auto window = shell_->fake_window(OVERLAY_LABEL);
  ASSERT_NE(window, nullptr);
  const auto& o = window->options();
  EXPECT_EQ(o.page, "src/overlay/index.html");
  EXPECT_EQ(o.title, "Recording");
  EXPECT_EQ(o.width, 176);
  EXPECT_EQ(o.height, 34);
  EXPECT_EQ(o.x, 632);
  EXPECT_EQ(o.y, 826);
  EXPECT_TRUE(o.transparent);
  EXPECT_FALSE(o.decorations);
  EXPECT_TRUE(o.non_activating);
  EXPECT_FALSE(o.focus);
  EXPECT_TRUE(o.always_on_top);
  EXPECT_TRUE(o.visible_on_all_workspaces);
  EXPECT_TRUE(o.skip_taskbar);
  EXPECT_FALSE(window->visible());
  EXPECT_TRUE(logs.contains("[overlay] recording overlay panel created hidden in 0ms"));

  const auto lines = logs.messages().size();
  create_recording_overlay(app_);
  EXPECT_EQ(shell_->created_labels().size(), 1u);
  EXPECT_EQ(logs.messages().size(), lines);
}

TEST_F(OverlayTest, ConcurrentCallersQueueOneCreation) {
  // Keeps the creation queued, so no window exists yet when the second caller arrives and it is
  // the creation already under way that must hold it off.
  shell_->set_run_main_tasks_immediately(false);
  std::thread a([&] { create_recording_overlay(app_); });
  std::thread b([&] { create_recording_overlay(app_); });
  a.join();
  b.join();
  EXPECT_EQ(shell_->pending_main_tasks(), 1u);
  EXPECT_EQ(shell_->run_pending_main_tasks(), 1u);
  EXPECT_NE(shell_->fake_window(OVERLAY_LABEL), nullptr);
  // The flag is down again: a later call finds the window and queues nothing.
  std::thread([&] { create_recording_overlay(app_); }).join();
  EXPECT_EQ(shell_->pending_main_tasks(), 0u);
}

TEST_F(OverlayTest, CreationFailuresLeaveNoWindowAndAllowARetry) {
  testing::LogCapture logs;
  shell_->set_monitors({});
  create_recording_overlay(app_);
  EXPECT_EQ(shell_->fake_window(OVERLAY_LABEL), nullptr);
  EXPECT_FALSE(logs.contains("overlay"));

  shell_->set_monitors({RETINA});
  shell_->fail_next_post("loop gone");
  create_recording_overlay(app_);
  EXPECT_TRUE(logs.contains("Failed to schedule recording overlay creation on the GTK main thread: loop gone"));

  shell_->fail_next_create_window("no page");
  create_recording_overlay(app_);
  EXPECT_TRUE(logs.contains("Failed to create recording overlay panel: no page"));
  EXPECT_EQ(shell_->fake_window(OVERLAY_LABEL), nullptr);

  // This succeeds only if none of the three failures left the flag for a pending creation raised.
  create_recording_overlay(app_);
  EXPECT_NE(shell_->fake_window(OVERLAY_LABEL), nullptr);
}

// The show emits at 0 and again at 75 ms, with the next repeat due 200 ms later, at 275. The hide
// at 100 ms emits its event at once, but the window itself goes 300 ms later, at 400.
TEST_F(OverlayTest, ShowThenHideAfter100ms) {
  testing::LogCapture logs;
  create_recording_overlay(app_);
  show_overlay_state(app_, "recording");
  auto window = shell_->fake_window(OVERLAY_LABEL);
  EXPECT_TRUE(window->visible());
  EXPECT_EQ(shell_->events_named("show-overlay").front().payload, "recording");
  EXPECT_TRUE(logs.contains("[overlay] show state=recording elapsed_ms=0 show_ok=true emit_ok=true"));
  ASSERT_TRUE(clock_->wait_for_blocked_sleepers(1));

  step_to(75ms, 1);
  // No polling is needed: the thread parks again after its repeat has been emitted, and step_to
  // waited for that.
  EXPECT_EQ(overlay_events(), (std::vector<std::string>{"show-overlay", "show-overlay"}));
  step_to(100ms, 1);
  hide_recording_overlay(app_);
  // Two sleepers: the repeat due at 275 ms and the hide due at 400.
  ASSERT_TRUE(clock_->wait_for_blocked_sleepers(2));
  EXPECT_EQ(overlay_events(), (std::vector<std::string>{"show-overlay", "show-overlay", "hide-overlay"}));

  step_to(275ms, 1);  // the re-emit thread wakes, finds its epoch stale and ends
  EXPECT_EQ(overlay_events().size(), 3u);
  step_to(399ms, 1);
  EXPECT_TRUE(window->visible());
  step_to(400ms, 0);
  EXPECT_TRUE(eventually([&] { return !window->visible(); }));
  EXPECT_EQ(overlay_events().size(), 3u);
}

// The hide makes the show stale before its first repeat is due. At 75 ms that thread wakes, emits
// nothing and ends, which leaves the hide due at 350 ms as the one sleeper.
TEST_F(OverlayTest, HideWithin75msCancelsEveryReEmit) {
  create_recording_overlay(app_);
  show_overlay_state(app_, "transcribing");
  ASSERT_TRUE(clock_->wait_for_blocked_sleepers(1));
  step_to(50ms, 1);
  hide_recording_overlay(app_);
  ASSERT_TRUE(clock_->wait_for_blocked_sleepers(2));
  step_to(75ms, 1);
  EXPECT_EQ(count("show-overlay"), 1u);
}

// The hide at 0 is due at 300 ms, but the show at 100 ms makes it stale. At 175 ms the show
// repeats and parks until 375, so two threads still sleep; at 300 the hide wakes, skips its work
// and ends, leaving one.
TEST_F(OverlayTest, ShowSoonAfterHideKeepsTheOverlayVisible) {
  testing::LogCapture logs;
  create_recording_overlay(app_);
  hide_recording_overlay(app_);
  ASSERT_TRUE(clock_->wait_for_blocked_sleepers(1));
  step_to(100ms, 1);
  show_overlay_state(app_, "recording");
  ASSERT_TRUE(clock_->wait_for_blocked_sleepers(2));
  step_to(175ms, 2);
  step_to(300ms, 1);
  EXPECT_TRUE(eventually([&] { return logs.contains("[overlay] skipped stale delayed hide"); }));
  EXPECT_TRUE(shell_->fake_window(OVERLAY_LABEL)->visible());
}

TEST_F(OverlayTest, FirstShowWithoutAWindowRetries) {
  testing::LogCapture logs;
  // Fails the lazy creation inside the show. The retry at 75 ms merely looks for a window, which
  // is why the test has to create one itself before 275 ms.
  shell_->fail_next_create_window("not yet");
  show_overlay_state(app_, "recording");
  EXPECT_TRUE(logs.contains("[overlay] lazy create before show state=recording"));
  EXPECT_TRUE(logs.contains("[overlay] show failed state=recording reason=window_missing elapsed_ms=0"));
  EXPECT_EQ(count("show-overlay"), 0u);
  ASSERT_TRUE(clock_->wait_for_blocked_sleepers(1));

  step_to(75ms, 1);  // still no window: the next attempt waits 200 ms more
  EXPECT_EQ(count("show-overlay"), 0u);
  create_recording_overlay(app_);
  step_to(275ms, 0);
  EXPECT_TRUE(eventually(
      [&] { return logs.contains("[overlay] retry show state=recording delay_ms=200 show_ok=true emit_ok=true"); }));
  EXPECT_TRUE(shell_->fake_window(OVERLAY_LABEL)->visible());
  // A retried show starts no re-emits.
  step_to(2000ms, 0);
  EXPECT_EQ(count("show-overlay"), 1u);
}

TEST_F(OverlayTest, DisabledOverlayShowsNothingAndCancelsAPendingHide) {
  testing::LogCapture logs;
  create_recording_overlay(app_);
  show_overlay_state(app_, "recording");
  hide_recording_overlay(app_);
  ASSERT_TRUE(clock_->wait_for_blocked_sleepers(2));
  shell_->clear_emitted();
  position_ = OverlayPosition::None;
  // The skipped show still outdates the hide started before it, so that hide wakes at 300 ms, does
  // nothing, and the window stays visible.
  show_overlay_state(app_, "processing");
  EXPECT_TRUE(logs.contains("[overlay] show skipped state=processing reason=overlay_position_none"));
  step_to(75ms, 1);
  step_to(300ms, 0);
  EXPECT_TRUE(eventually([&] { return logs.contains("[overlay] skipped stale delayed hide"); }));
  EXPECT_TRUE(shell_->emitted().empty());
  EXPECT_TRUE(shell_->fake_window(OVERLAY_LABEL)->visible());
}

TEST_F(OverlayTest, DisabledOverlayIsNeverCreated) {
  position_ = OverlayPosition::None;
  show_overlay_state(app_, "recording");
  EXPECT_TRUE(shell_->created_labels().empty());
  EXPECT_TRUE(shell_->emitted().empty());
}

TEST_F(OverlayTest, ShowMovesTheOverlayToTheCursorsScreen) {
  create_recording_overlay(app_);
  // The second screen appears after the overlay was created, so the show has to place it anew: x
  // is 2880 + (1920 - 176) / 2 = 3752 and y is 0 + 46.
  shell_->set_monitors({RETINA, monitor({2880, 0, 1920, 1080}, {2880, 0, 1920, 1040}, 1.0)});
  shell_->set_cursor_position(CursorPosition{3000, 500});
  position_ = OverlayPosition::Top;
  show_overlay_state(app_, "recording");
  auto calls = shell_->fake_window(OVERLAY_LABEL)->calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "set_position 3752,46"), calls.end());
}

// The stop shows the overlay from its own thread while the main thread may
// be busy (a tray menu rebuild): the show never waits for the monitors, and
// the placement still reaches the window before the show does.
TEST_F(OverlayTest, AShowFromAnotherThreadNeverWaitsForTheMainThreadAndStillPlacesTheOverlay) {
  create_recording_overlay(app_);
  shell_->set_run_main_tasks_immediately(false);
  // A default-constructed id belongs to no thread, so the test's own thread does not count as the
  // main one.
  shell_->set_main_thread(std::thread::id{});  // a main thread busy elsewhere
  shell_->set_monitors({RETINA, monitor({2880, 0, 1920, 1080}, {2880, 0, 1920, 1040}, 1.0)});
  shell_->set_cursor_position(CursorPosition{3000, 500});
  position_ = OverlayPosition::Top;
  show_overlay_state(app_, "transcribing");
  auto window = shell_->fake_window(OVERLAY_LABEL);
  EXPECT_TRUE(window->calls().empty() || window->calls().back() != "show") << "shown before the main thread ran";

  shell_->set_main_thread(std::this_thread::get_id());
  shell_->run_pending_main_tasks();
  auto calls = window->calls();
  auto placed = std::find(calls.begin(), calls.end(), "set_position 3752,46");
  ASSERT_NE(placed, calls.end()) << ::testing::PrintToString(calls);
  // Searching from the placement onwards proves that a show follows it.
  EXPECT_NE(std::find(placed, calls.end(), "show"), calls.end()) << ::testing::PrintToString(calls);
}

TEST_F(OverlayTest, EmittersBeforeAndAfterTheOverlayExists) {
  emit_recording_paused(app_, true);
  emit_action_deselected(app_);
  emit_levels(app_, {0.5f, std::nanf(""), INFINITY});
  EXPECT_TRUE(shell_->emitted().empty()) << "no window draws the levels yet";

  create_recording_overlay(app_);
  shell_->clear_emitted();
  // JSON has no NaN or infinity, so these become null. 0.25 is exact in binary, so the float
  // compares equal to the parsed number.
  emit_levels(app_, {0.25f, std::nanf(""), INFINITY});
  emit_recording_paused(app_, false);
  emit_action_deselected(app_);
  // Levels go once, to the overlay alone.
  const std::vector<EmittedEvent> expected{
      {std::string(OVERLAY_LABEL), "mic-level", shell::Json::parse("[0.25,null,null]")},
      {std::nullopt, "recording-paused", false},
      {std::nullopt, "action-deselected", nullptr},
  };
  EXPECT_EQ(shell_->emitted(), expected);
}

TEST_F(OverlayTest, InsertionFeedbackHidesTheOverlay) {
  create_recording_overlay(app_);
  show_overlay_state(app_, "recording");
  OverlayInsertionFeedback(app_).hide_recording_overlay();
  // The hide event is emitted before the call returns, so no step of the clock is needed.
  EXPECT_EQ(overlay_events().back(), "hide-overlay");
}

}  // namespace
}  // namespace brindlow::windows::overlay
