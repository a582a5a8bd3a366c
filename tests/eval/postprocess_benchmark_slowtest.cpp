// One case through the built program on the cloud provider, at the real
// pace (12 requests, 4 s after each): the stored keyring session is
// refreshed against the account stand-in first, and the report is read by
// another JSON reader.

#include <gtest/gtest.h>

#include "support/account_stand_in.h"
#include "support/build_paths.h"
#include "support/llm_stand_in.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow::testing {
namespace {

constexpr const char* SLOW_KEYRING_SERVICE = "com.brindlow.desktop.secure.v3";

// Only the output is returned, not the exit code, so a missing entry comes back as an empty string
// and fails the comparison in the test.
std::string keyring_lookup(const std::string& account) {
  return run_process({"/usr/bin/secret-tool", "lookup", "service", SLOW_KEYRING_SERVICE, "account", account}).out;
}

TEST(BenchmarkProgram, OneCaseOnTheCloudProviderWithARefreshedSession) {
  // secret-tool reaches the keyring over the session bus. GTEST_SKIP also leaves the test, so
  // nothing below runs without one.
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs the keyring of scripts/test-env";
  TempDir dir;
  AccountStandIn account("refresh-slow");
  account.set_new_session("sk-test", "refresh-next");
  LlmStandIn llm;
  // The secret is piped in because secret-tool reads it from standard input; printf %s adds no
  // line end that would become part of it.
  auto stored = run_process(
      {"/bin/sh", "-c",
       std::string("printf %s '{\"token\":\"tok-expired\",\"refresh_token\":\"refresh-slow\"}' | "
                   "/usr/bin/secret-tool store --label=brindlow service ") +
           SLOW_KEYRING_SERVICE + " account auth.session"});
  ASSERT_EQ(stored.exit_code, 0) << stored.err;

  ProcessOptions options;
  // Both XDG folders lie in the temporary folder, which keeps the program away from the user's own
  // settings and data.
  options.env = {{"BRINDLOW_BENCH_BASE_URL", llm.base_url()},
                 {"BRINDLOW_AUTH_API_URL", account.base_url()},
                 {"XDG_DATA_HOME", (dir / "xdg-data").string()},
                 {"XDG_CONFIG_HOME", (dir / "xdg-config").string()}};
  // The pauses alone take 12 x 4 = 48 s, so the limit has to stay well above that.
  options.timeout_seconds = 180;
  // The report path is relative, hence the cd. With exec the program replaces the shell, and its
  // exit code is the one checked.
  auto r = run_process({"/bin/sh", "-c",
                        "cd '" + dir.path().string() + "' && exec '" + std::string(BRINDLOW_EXECUTABLE) +
                            "' --postprocess-benchmark --postprocess-benchmark-cases ilona_base"},
                       options);
  // The entries are read and cleared before the result of the run is asserted: a failed ASSERT
  // returns at once and would leave them in the keyring.
  const std::string token_after = keyring_lookup("auth.token");
  const std::string session_after = keyring_lookup("auth.session");
  run_process({"/usr/bin/secret-tool", "clear", "service", SLOW_KEYRING_SERVICE, "account", "auth.token"});
  run_process({"/usr/bin/secret-tool", "clear", "service", SLOW_KEYRING_SERVICE, "account", "auth.session"});

  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(account.refusals().empty());
  EXPECT_EQ(token_after, "sk-test");
  EXPECT_EQ(session_after, R"({"token":"sk-test","refresh_token":"refresh-next"})");
  ASSERT_EQ(llm.chat_requests().size(), 12u);
  EXPECT_TRUE(llm.refusals().empty()) << "the refreshed token is the key";

  const std::string prefix = "Post-process benchmark report written to ";
  const std::size_t at = r.out.find(prefix);
  ASSERT_NE(at, std::string::npos) << r.out;
  std::string path = r.out.substr(at + prefix.size());
  // Drops the line end after the path. Everything behind the prefix is taken, so this message must
  // be the last output.
  path.pop_back();
  EXPECT_EQ(path.rfind("evals/postprocess/postprocess-benchmark-", 0), 0u);
  EXPECT_NE(r.out.find("[12/12] model=llama-3.3-70b-versatile profile=HiddenReordered case=ilona_base "
                       "mode=RecruiterSummary\n"),
            std::string::npos);
  auto check = run_process({"/usr/bin/python3", "-c",
                            "import json,sys; d=json.load(open(sys.argv[1])); "
                            "print(list(d)); print(d['output_count'], [s['profile'] for s in d['summaries']])",
                            (dir.path() / path).string()});
  ASSERT_EQ(check.exit_code, 0) << check.err;
  // Python keeps the keys in file order, so the order of the report's fields is checked as well as
  // their names.
  EXPECT_EQ(check.out,
            "['provider_id', 'model', 'output_count', 'attempted_count', 'target_output_count', 'summaries', 'runs', "
            "'failures']\n12 ['baseline', 'hardened', 'hidden_reordered']\n");
}

}  // namespace
}  // namespace brindlow::testing
