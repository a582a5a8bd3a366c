// A second launch's arguments in the running process: which one acts, in
// which order, and what reaches the dictation control, the sign-in check
// and the main window.
#include "app/second_instance.h"

#include <gtest/gtest.h>

#include "commands/account/sign_in.h"
#include "app/browser_auth.h"
#include "startup/launch_state.h"
#include "shell/fake/fake_shell.h"
#include "support/log_capture.h"
#include "tray/tray.h"

namespace brindlow::app {
namespace {

using commands::account::consume_pending_auth_flow;
using commands::account::start_browser_auth;

// Flattens each call the handler makes into one string, so a test compares the whole list at once:
// an extra call, a missing one or a wrong order all fail the same comparison.
class ForwardedDictationControl : public tray::DictationControl {
 public:
  void cancel_current_operation(const shell::AppHandle&) override { actions.push_back("cancel"); }
  void send_input(const std::string& binding_id, const std::string& shortcut_text, bool is_pressed,
                  bool push_to_talk) override {
    // A push-to-talk call gets the ending "|ptt". An expected "transcribe|CLI|pressed" therefore
    // also states that push_to_talk was false, with no separate check.
    actions.push_back(binding_id + "|" + shortcut_text + "|" + (is_pressed ? "pressed" : "released") +
                      (push_to_talk ? "|ptt" : ""));
  }
  std::vector<std::string> actions;
};

// Runs a table of argument lists through the handler and compares two outcomes for each: the calls
// on the dictation control and whether the main window shows.
TEST(SecondInstance, TheFirstMatchingArgumentActsAndOnlyIt) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> actions;
    bool window_shown;
  };
  // The order on the command line does not decide. In the first case --cancel stands before
  // --toggle-transcription, yet the toggle alone is expected; in the callback case the URL comes
  // last and still suppresses the toggle. Arguments that match nothing lead to the window, as a
  // plain launch does.
  const std::vector<Case> cases{
      {"toggle and cancel: only the toggle", {"brindlow", "--cancel", "--toggle-transcription"},
       {"transcribe|CLI|pressed"}, false},
      {"post-process toggle", {"brindlow", "--toggle-post-process"}, {"transcribe_with_post_process|CLI|pressed"},
       false},
      {"cancel", {"brindlow", "--cancel"}, {"cancel"}, false},
      {"nothing but the program", {"brindlow"}, {}, true},
      {"no raw-text match: abbreviations and attached values", {"brindlow", "--toggle", "--cancel=1", "-c"}, {}, true},
      {"a callback URL wins over the options",
       {"brindlow", "--toggle-transcription", "brindlow://auth-callback?token=t&state=s"}, {}, true},
      {"the bare scheme is a deep link without the callback host", {"brindlow", "brindlow://", "--cancel"}, {}, true},
      {"an upper-case scheme is no deep link", {"brindlow", "BRINDLOW://auth-callback?token=t&state=s"}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Shell and control are new for each case, so neither a recorded action nor a window shown
    // earlier can satisfy a later one.
    auto fake = std::make_shared<shell::fake::FakeShell>();
    shell::AppHandle app(fake);
    auto control = std::make_shared<ForwardedDictationControl>();
    app.manage<tray::DictationControl>(control);
    handle_second_instance(app, c.args, "/somewhere");
    EXPECT_EQ(control->actions, c.actions);
    auto main = fake->fake_window("main");
    // A window that was never made counts as not shown; the null test has to come first because
    // visible() goes through the pointer.
    EXPECT_EQ(main != nullptr && main->visible(), c.window_shown);
  }
}

TEST(SecondInstance, WithoutTheCoordinatorTheOptionIsLostWithAWarning) {
  testing::LogCapture logs;
  auto fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app(fake);
  handle_second_instance(app, {"brindlow", "--toggle-transcription"}, "");
  bool found = false;
  for (const auto& r : logs.records()) {
    // Message and target must match in the same record, so the warning has to come from the
    // expected log target.
    found = found || (r.message == "TranscriptionCoordinator not initialized" &&
                      r.target == "brindlow_app_lib::platform::signal_handle");
  }
  EXPECT_TRUE(found);
  // A lost option does not fall back to showing the window.
  EXPECT_EQ(fake->fake_window("main"), nullptr);
}

TEST(SecondInstance, ACallbackUsesTheLaterNonEmptyValuesAndTheSameSingleUseFlow) {
  {
    SCOPED_TRACE("empty token: window shown, flow still armed");
    auto fake = std::make_shared<shell::fake::FakeShell>();
    shell::AppHandle app(fake);
    const std::string state = start_browser_auth(app).value();
    handle_second_instance(app, {"brindlow", "brindlow://auth-callback?token=&state=" + state}, "");
    EXPECT_TRUE(fake->events_named("deep-link-auth").empty());
    EXPECT_TRUE(fake->fake_window("main")->visible());
    // The flow can be consumed here only because the callback with the empty token left it armed.
    EXPECT_TRUE(consume_pending_auth_flow(app, state));
  }
  testing::LogCapture logs;
  auto fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app(fake);
  const std::string state = start_browser_auth(app).value();
  // The token appears three times: "first", "second" and empty. The later value replaces the
  // earlier, but the empty one replaces nothing, so "second" is what the event and the launch
  // state must hold.
  const std::string url = "brindlow://auth-callback?token=first&state=" + state + "&token=second&token=";
  handle_second_instance(app, {"brindlow", url}, "");
  EXPECT_TRUE(logs.contains("Deep link auth via single-instance, forwarding token before showing app"));
  auto sent = fake->events_named("deep-link-auth");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, std::optional<std::string>("main"));
  EXPECT_EQ(sent[0].payload, shell::Json("second"));
  EXPECT_EQ(startup::launch_state(app).PENDING_DEEP_LINK_TOKEN, std::optional<std::string>("second"));
  EXPECT_EQ(fake->fake_window("main"), nullptr);
  // The same URL again, or through the deep-link path, finds the flow used.
  handle_deep_link_urls(app, {url});
  EXPECT_TRUE(logs.contains("Deep link auth rejected: no active login flow or state mismatch (possible CSRF attempt)"));
  // The count stays at the one event sent above, so the repeated URL forwarded nothing.
  EXPECT_EQ(fake->events_named("deep-link-auth").size(), 1u);
}

}  // namespace
}  // namespace brindlow::app
