// The evaluation modes through the built program: its command line, the
// platform keyring under scripts/test-env, the data folder from XDG_DATA_HOME
// and the exit status and texts the entry prints.

#include <gtest/gtest.h>

#include "support/build_paths.h"
#include "support/llm_stand_in.h"
#include "support/sqlite_cli.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow::testing {
namespace {

// The tests store secrets under this service name and the program must read them under the same
// one, or the bearer token check below finds no key.
constexpr const char* KEYRING_SERVICE = "com.brindlow.desktop.secure.v3";

// The bus address is tested first, so without a session bus the tool is not started. An exit code
// other than -1 counts as available, even when the search itself finds nothing.
bool keyring_available() {
  return std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr &&
         run_process({"/usr/bin/secret-tool", "search", "service", KEYRING_SERVICE}).exit_code != -1;
}

// The value sits between single quotes in the shell line, so it must not contain one; JSON with
// double quotes passes unchanged. A failed store called from SetUp also keeps the test body from
// running.
void store_secret(const std::string& account, const std::string& value) {
  auto r = run_process({"/bin/sh", "-c",
                        "printf %s '" + value + "' | /usr/bin/secret-tool store --label=brindlow service " +
                            KEYRING_SERVICE + " account " + account});
  ASSERT_EQ(r.exit_code, 0) << r.err;
}

// The result is ignored, so clearing an account that holds nothing does not fail a test.
void clear_secret(const std::string& account) {
  run_process({"/usr/bin/secret-tool", "clear", "service", KEYRING_SERVICE, "account", account});
}

// Runs the program in `dir` with the evaluation arguments.
ProcessResult run_program_in(const TempDir& dir, const std::string& args, std::map<std::string, std::optional<std::string>> env) {
  ProcessOptions options;
  // The two XDG folders are set after the caller's variables and override them, which keeps each
  // run's data and settings inside `dir`.
  options.env = std::move(env);
  options.env["XDG_DATA_HOME"] = (dir / "xdg-data").string();
  options.env["XDG_CONFIG_HOME"] = (dir / "xdg-config").string();
  options.timeout_seconds = 120;
  // The `cd` makes relative report paths land in `dir`, and `exec` replaces the shell so the exit
  // code is the program's own. `args` is left unquoted for the shell to split into words.
  return run_process({"/bin/sh", "-c", "cd '" + dir.path().string() + "' && exec '" + std::string(BRINDLOW_EXECUTABLE) + "' " + args},
                     options);
}

class EvalProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!keyring_available()) GTEST_SKIP() << "needs the keyring of scripts/test-env";
    // A session left by an interrupted run would change which credentials the program finds, so it
    // is removed before the plain token is stored.
    clear_secret("auth.session");
    store_secret("auth.token", "sk-test");
  }
  void TearDown() override { clear_secret("auth.token"); }
};

TEST_F(EvalProgram, CloudSanityPrintsItsFourLinesAndExitsZero) {
  TempDir dir;
  LlmStandIn llm;
  llm.queue_chat_raw(404, R"({"error":{"message":"The model does not exist"}})");
  auto r = run_program_in(dir, "--postprocess-cloud-sanity", {{"BRINDLOW_BENCH_BASE_URL", llm.base_url()}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "provider=brindlow-cloud\nmodels=[\"stand-in-small\"]\ninvalid_model_status=404 Not Found\n"
            "invalid_model_body={\"error\":{\"message\":\"The model does not exist\"}}\n");
  EXPECT_EQ(llm.chat_requests().at(0).raw.header("authorization"), "Bearer sk-test");

  // The modes' warnings reach standard error; standard output keeps the report.
  store_secret("auth.session", R"({"token":"sk-test","refresh_token":"r-1"})");
  llm.queue_chat_raw(404, "{}");
  auto warned = run_program_in(dir, "--postprocess-cloud-sanity",
                               {{"BRINDLOW_BENCH_BASE_URL", llm.base_url()},
                                {"BRINDLOW_AUTH_API_URL", "http://accounts.example"}});
  // The session is cleared before the assertions, since a failing ASSERT would leave the test and
  // skip this line.
  clear_secret("auth.session");
  ASSERT_EQ(warned.exit_code, 0) << warned.err;
  EXPECT_NE(warned.err.find("account service URL ignored"), std::string::npos) << warned.err;
  EXPECT_EQ(warned.out.rfind("provider=brindlow-cloud\n", 0), 0u) << warned.out;
}

TEST_F(EvalProgram, HistoryProbeWritesItsReportOrNamesTheMissingRow) {
  TempDir dir;
  LlmStandIn llm;
  const auto data_dir = dir / "xdg-data" / "com.brindlow.desktop";
  std::filesystem::create_directories(data_dir);
  // Only the columns the probe needs are created, and row 12 has neither a stored prompt nor an
  // action key.
  sqlite_cli_out(data_dir / "history.db", R"(
    CREATE TABLE transcription_history (id INTEGER PRIMARY KEY, title TEXT NOT NULL, transcription_text TEXT NOT NULL,
      post_processed_text TEXT, post_process_prompt TEXT, post_process_action_key INTEGER);
    INSERT INTO transcription_history VALUES (12, 'Appel', 'euh bonjour Ilona', 'Bonjour Ilona.', NULL, NULL);)");
  const std::map<std::string, std::optional<std::string>> env = {{"BRINDLOW_BENCH_BASE_URL", llm.base_url()}};

  auto r = run_program_in(dir, "--postprocess-probe-history-id 12 --postprocess-probe-output out/probe.json", env);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Post-process probe report written to out/probe.json\n");
  auto check = run_process({"/usr/bin/python3", "-c",
                            "import json,sys; d=json.load(open(sys.argv[1])); "
                            "print(list(d)[0], d['history_id'], d['existing_post_processed_text'], d['baseline_output'])",
                            (dir / "out" / "probe.json").string()});
  ASSERT_EQ(check.exit_code, 0) << check.err;
  EXPECT_EQ(check.out, "history_id 12 Bonjour Ilona. EUH BONJOUR ILONA\n");

  auto missing = run_program_in(dir, "--postprocess-probe-history-id 999", env);
  EXPECT_EQ(missing.exit_code, 1);
  // Anything printed before the message is cut off, so the comparison covers the message and all
  // that follows it.
  EXPECT_EQ(missing.err.substr(missing.err.find("Post-process probe failed: ")),
            "Post-process probe failed: Failed to load history entry 999: Query returned no rows\n");
  // Both requests belong to the first run, one baseline and one hardened; the missing row adds
  // none.
  EXPECT_EQ(llm.chat_requests().size(), 2u);
}

}  // namespace
}  // namespace brindlow::testing
