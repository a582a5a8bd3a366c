// Browser sign-in's finish over the fake shell and a fake clock: the
// callback's decoding, its check against the pending flow and the token's
// hand-over to the main page.
#include "app/browser_auth.h"

#include <gtest/gtest.h>

#include "commands/account/sign_in.h"
#include "app/launch.h"
#include "startup/launch_state.h"
#include "shell/fake/fake_shell.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"

namespace brindlow::app {
namespace {

using commands::account::browser_auth_state;
using commands::account::consume_pending_auth_flow;
using commands::account::start_browser_auth;

// Builds one shell, one app handle and one clock per instance, so that a pending flow or kept
// token in one block cannot reach the next. The handle is built from the shell, so fake must stay
// declared above app.
struct AuthRig {
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  AuthRig() {
    // Swaps the clock in the sign-in state before start() can run, so the flow is armed under the
    // clock the rig holds.
    browser_auth_state(app).clock = clock;
    // The window shows are not what these tests look at: no main window is
    // recreated unless one is asked for.
  }
  // Arms a flow and returns its state text, which a callback must carry back to be accepted.
  std::string start() { return start_browser_auth(app).value(); }
  std::vector<shell::fake::EmittedEvent> tokens() const { return fake->events_named("deep-link-auth"); }
  std::string callback(const std::string& query) { return "brindlow://auth-callback?" + query; }
};

TEST(BrowserAuthUrls, ParsingAndFormDecoding) {
  // The scheme is lowered to "brindlow", and the port, path and fragment appear in neither host
  // nor query.
  auto url = parse_url("BrIndLow://auth-callback:99/path?a=1&b=2#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "brindlow");
  EXPECT_EQ(url->host, "auth-callback");
  EXPECT_EQ(url->query, "a=1&b=2");
  // Unlike the scheme, the host keeps its case, so a callback addressed to AUTH-CALLBACK does not
  // match the expected host.
  EXPECT_EQ(parse_url("brindlow://AUTH-CALLBACK?x")->host, "AUTH-CALLBACK");
  EXPECT_EQ(parse_url("brindlow://")->host, "");
  EXPECT_FALSE(parse_url("no scheme here"));
  EXPECT_FALSE(parse_url("1x://a"));

  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // The text is split at & first, then at the first = of each piece, and decoded last. So %2B
  // becomes a literal plus while + becomes a blank, k=x=y keeps "x=y" as its value, and the empty
  // piece between && yields no pair.
  EXPECT_EQ(decode_form_pairs("token=a+b%2Bc&&state=%7E&flag&=v&k=x=y"),
            (Pairs{{"token", "a b+c"}, {"state", "~"}, {"flag", ""}, {"", "v"}, {"k", "x=y"}}));
  // Malformed escapes stay as written instead of dropping the pair.
  EXPECT_EQ(decode_form_pairs("t=%zz%4"), (Pairs{{"t", "%zz%4"}}));
  // C3 A9 is valid UTF-8 and survives; the lone FF is not, and becomes U+FFFD, the bytes EF BF BD.
  EXPECT_EQ(decode_form_pairs("t=%C3%A9%FF"), (Pairs{{"t", "\xC3\xA9\xEF\xBF\xBD"}}));
  EXPECT_TRUE(decode_form_pairs("").empty());
}

TEST(BrowserAuthCallbacks, OnlyACompleteCallbackUsesTheFlowAndTheTokenGoesToTheMainPage) {
  {
    SCOPED_TRACE("no token: ignored, the flow stays armed, nothing shown");
    AuthRig rig;
    const std::string state = rig.start();
    // Three near misses with the right state: no token, another scheme and host, and a host in the
    // wrong case.
    handle_deep_link_urls(rig.app, {rig.callback("state=" + state), "https://example.invalid/?token=x&state=" + state,
                                    "brindlow://AUTH-CALLBACK?token=x&state=" + state});
    EXPECT_TRUE(rig.tokens().empty());
    EXPECT_EQ(rig.fake->fake_window("main"), nullptr);
    // Consuming succeeds only if none of the three URLs spent the flow.
    EXPECT_TRUE(consume_pending_auth_flow(rig.app, state));
  }
  {
    SCOPED_TRACE("accepted before the page is ready: sent to main and kept for its readiness report");
    testing::LogCapture logs;
    AuthRig rig;
    const std::string state = rig.start();
    // The first token in the query wins over "second", and the second URL finds the flow already
    // spent, so one event results.
    handle_deep_link_urls(rig.app, {rig.callback("token=a+b%2Bc&state=" + state + "&token=second"),
                                    rig.callback("token=later&state=" + state)});
    ASSERT_EQ(rig.tokens().size(), 1u);
    EXPECT_EQ(rig.tokens()[0].target, std::optional<std::string>("main"));
    EXPECT_EQ(rig.tokens()[0].payload, shell::Json("a b+c"));
    EXPECT_TRUE(logs.contains("Deep link auth received; forwarding token before showing app"));
    EXPECT_EQ(rig.fake->fake_window("main"), nullptr) << "the window waits for desktop-auth-ready";
    EXPECT_EQ(startup::launch_state(rig.app).PENDING_DEEP_LINK_TOKEN, std::optional<std::string>("a b+c"));
    // The decoded token must not appear in a log message.
    for (const auto& record : logs.records()) EXPECT_EQ(record.message.find("a b+c"), std::string::npos);
    on_desktop_auth_ready(rig.app);
    EXPECT_TRUE(logs.contains("Frontend completed desktop auth; showing main window"));
    ASSERT_NE(rig.fake->fake_window("main"), nullptr);
    EXPECT_TRUE(rig.fake->fake_window("main")->visible());
  }
  {
    SCOPED_TRACE("an empty token with the right state is accepted; once ready nothing is kept");
    AuthRig rig;
    startup::launch_state(rig.app).FRONTEND_UI_READY = true;
    const std::string state = rig.start();
    // What counts is that the key is present, not that its value has text.
    handle_deep_link_urls(rig.app, {rig.callback("token=&state=" + state)});
    ASSERT_EQ(rig.tokens().size(), 1u);
    EXPECT_EQ(rig.tokens()[0].payload, shell::Json(""));
    EXPECT_FALSE(startup::launch_state(rig.app).PENDING_DEEP_LINK_TOKEN);
  }
  {
    SCOPED_TRACE("a failed emit keeps the token; a replay is refused and shows the window");
    testing::LogCapture logs;
    AuthRig rig;
    startup::launch_state(rig.app).FRONTEND_UI_READY = true;
    const std::string state = rig.start();
    // The page reports ready here, so the token is kept because of the failed emit alone.
    rig.fake->fail_next_emit("page gone");
    handle_deep_link_urls(rig.app, {rig.callback("token=t1&state=" + state)});
    EXPECT_EQ(startup::launch_state(rig.app).PENDING_DEEP_LINK_TOKEN, std::optional<std::string>("t1"));
    // The first callback spent the state although its emit failed, so the same URL is now refused.
    handle_deep_link_urls(rig.app, {rig.callback("token=t1&state=" + state)});
    EXPECT_TRUE(logs.contains("Deep link auth rejected: no active login flow or state mismatch (possible CSRF attempt)"));
    ASSERT_NE(rig.fake->fake_window("main"), nullptr);
    EXPECT_TRUE(rig.fake->fake_window("main")->visible());
  }
}

}  // namespace
}  // namespace brindlow::app
