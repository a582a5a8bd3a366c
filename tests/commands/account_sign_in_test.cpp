// The browser sign-in's flow over the fake shell and a fake clock: the
// state's alphabet and sampling, expiry and single use.
#include "commands/account/sign_in.h"

#include <gtest/gtest.h>

#include <deque>

#include "shell/fake/fake_shell.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"

namespace brindlow::commands::account {
namespace {

using namespace std::chrono_literals;

struct SignInRig {
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  SignInRig() { browser_auth_state(app).clock = clock; }
  std::string start() { return start_browser_auth(app).value(); }
};

TEST(BrowserAuthState, FortyEightCharactersByRejectionSampling) {
  // Values at or above 62 * 2^26 are drawn again; the rest index by their
  // top six bits.
  std::deque<std::uint32_t> values{4160749568u, 0xFFFFFFFFu, 0u, (61u << 26) + 5, (26u << 26), (52u << 26)};
  auto scripted = [&]() -> Result<std::uint32_t> {
    if (values.empty()) return std::uint32_t{(1u << 26)};
    std::uint32_t v = values.front();
    values.pop_front();
    return v;
  };
  auto state = create_browser_auth_state(scripted);
  ASSERT_TRUE(state.is_ok());
  ASSERT_EQ(state->size(), 48u);
  EXPECT_EQ(state->substr(0, 5), "A9a0B");
  EXPECT_EQ(state->substr(5), std::string(43, 'B'));
  auto failing = [] { return Result<std::uint32_t>(err("no entropy")); };
  EXPECT_TRUE(create_browser_auth_state(failing).is_err());

  SignInRig rig;
  browser_auth_state(rig.app).random_u32 = failing;
  EXPECT_EQ(start_browser_auth(rig.app).error(), "Failed to record auth flow start");

  // The system's generator: the alphabet only, and no two alike.
  SignInRig real;
  std::string first = real.start();
  std::string second = real.start();
  EXPECT_NE(first, second);
  for (const auto& s : {first, second}) {
    ASSERT_EQ(s.size(), 48u);
    EXPECT_EQ(s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
  }
  // Only the newest flow is pending.
  EXPECT_FALSE(consume_pending_auth_flow(real.app, first));
  std::string third = real.start();
  EXPECT_TRUE(consume_pending_auth_flow(real.app, third));
}

TEST(BrowserAuthFlow, ExpiresAtThreeHundredSecondsAndIsUsedUpByEveryCallback) {
  struct Case {
    const char* name;
    std::chrono::milliseconds age;
    bool right_state;
    bool accepted;
    const char* warning;
  };
  const std::vector<Case> cases{
      {"299.9 s, right state", 299900ms, true, true, nullptr},
      {"300.0 s", 300000ms, true, false,
       "[auth] deep-link auth flow expired after 300.0s (limit=300s) — possible replay or delayed callback"},
      {"wrong state", 1000ms, false, false, "[auth] deep-link state mismatch — possible CSRF attempt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LogCapture logs;
    SignInRig rig;
    const std::string state = rig.start();
    rig.clock->advance(c.age);
    EXPECT_EQ(consume_pending_auth_flow(rig.app, c.right_state ? state : state.substr(1)), c.accepted);
    if (c.warning) {
      EXPECT_TRUE(logs.contains(c.warning));
    }
    // Whatever the answer, the flow is gone: the right state now fails too.
    EXPECT_FALSE(consume_pending_auth_flow(rig.app, state));
    EXPECT_TRUE(logs.contains("[auth] deep-link callback received but no pending auth flow found"));
    for (const auto& record : logs.records()) {
      EXPECT_EQ(record.message.find(state.substr(1)), std::string::npos) << "a state reached the log";
    }
  }
}

}  // namespace
}  // namespace brindlow::commands::account
