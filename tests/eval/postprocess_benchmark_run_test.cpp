#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "eval/postprocess_benchmark/benchmark_cli.h"
#include "eval/postprocess_benchmark/credentials.h"
#include "eval/postprocess_benchmark/model_run.h"
#include "postprocess_fixture.h"
#include "settings/defaults.h"
#include "support/llm_stand_in.h"

namespace brindlow::eval::postprocess_benchmark {
namespace {

using testing::LlmStandIn;
using testing::PostprocessFixture;
using testing::read_file;

// The cloud provider pointed at the chat stand-in, its account token in the
// fake store.
void point_at_stand_in(PostprocessFixture& f, const LlmStandIn& llm) {
  // Must run before run_cli, which takes the base URL from the environment and the key from the
  // store. Without the override the run would address the provider's own URL.
  f.env["BRINDLOW_BENCH_BASE_URL"] = llm.base_url();
  f.secrets->put("auth.token", "sk-test");
}

nlohmann::json read_report(const PostprocessFixture& f, const std::string& path) {
  // run_cli returns the path relative to the working folder, so the folder is put in front again.
  // Text that is not valid JSON makes parse throw and fails the test.
  return nlohmann::json::parse(read_file(f.work_dir() / path));
}

// Only the ends of an item are trimmed, so "x y" keeps its inner space. A missing list and a list
// of bare commas both give an empty result.
TEST(ParseCsvList, TrimsDropsEmptyKeepsOrderAndRepeats) {
  const std::pair<std::optional<std::string>, std::vector<std::string>> rows[] = {
      {std::nullopt, {}},
      {" , ,, ", {}},
      {"a", {"a"}},
      {" b , a,b ,", {"b", "a", "b"}},
      {"\tx y ,z", {"x y", "z"}},
  };
  for (const auto& [input, expected] : rows) EXPECT_EQ(parse_csv_list(input), expected) << input.value_or("<none>");
}

// The first row matches by its status alone, as its text has no "rate limit" in it. The words
// match in any case with a space or an underscore between them, but not with a hyphen.
TEST(RateLimitErrors, RecognisedByStatusOrWords) {
  const std::pair<const char*, bool> rows[] = {
      {"API request failed with status 429 Too Many Requests: {}", true},
      {"Provider said Rate Limit reached", true},
      {"error type RATE_LIMIT_exceeded", true},
      {"RATE-LIMIT hit", false},
      {"API request failed with status 500 Internal Server Error: oops", false},
  };
  for (const auto& [text, expected] : rows) EXPECT_EQ(is_rate_limit_error(text), expected) << text;
}

// The order shows in the second row: zero-width characters are not white space, so trimming finds
// nothing to cut, and the space between them remains once they are removed. Trimming last would
// return an empty string.
TEST(CleanReply, TrimsBeforeRemovingInvisibleCharacters) {
  EXPECT_EQ(clean_reply("  \u200B  "), "");
  EXPECT_EQ(clean_reply("\u200B \u200B"), " ");
  EXPECT_EQ(clean_reply("\n Bon\u200Djour \u00A0"), "Bonjour");
}

TEST(BenchmarkRun, SevenCasesAreNumberedByProfileAndPacedAfterEachSuccess) {
  PostprocessFixture f;
  LlmStandIn llm;
  point_at_stand_in(f, llm);
  auto path = run_cli(f.context(), {});
  ASSERT_TRUE(path.is_ok()) << path.error();

  const std::vector<std::string>& lines = *f.printed;
  // 7 cases x 3 profiles x 4 modes = 84. This has to be an ASSERT, which leaves the test, because
  // the lines below index up to 83.
  ASSERT_EQ(lines.size(), 84u);
  const std::string m = "model=llama-3.3-70b-versatile";
  EXPECT_EQ(lines[0], "[1/84] " + m + " profile=Baseline case=ilona_base mode=Correction\n");
  // The mode changes fastest, then the case, then the profile: the second case starts at index 4,
  // and the second profile at index 7 x 4 = 28.
  EXPECT_EQ(lines[4], "[5/84] " + m + " profile=Baseline case=ilona_fillers mode=Correction\n");
  EXPECT_EQ(lines[27], "[28/84] " + m + " profile=Baseline case=ilona_short mode=RecruiterSummary\n");
  EXPECT_EQ(lines[28], "[29/84] " + m + " profile=Hardened case=ilona_base mode=Correction\n");
  EXPECT_EQ(lines[55], "[56/84] " + m + " profile=Hardened case=ilona_short mode=RecruiterSummary\n");
  EXPECT_EQ(lines[56], "[57/84] " + m + " profile=HiddenReordered case=ilona_base mode=Correction\n");
  EXPECT_EQ(lines[83], "[84/84] " + m + " profile=HiddenReordered case=ilona_short mode=RecruiterSummary\n");
  // 84 successes at 4 s each; the pause also follows the last one.
  EXPECT_EQ(f.slept(), std::chrono::seconds(336));

  // The name is rebuilt from the fixture's clock, so the run and this line must read the same
  // time.
  EXPECT_EQ(path.value(), "evals/postprocess/postprocess-benchmark-" + report_timestamp(*f.clock) + ".json");
  const auto report = read_report(f, path.value());
  EXPECT_EQ(report["output_count"], 84);
  EXPECT_EQ(report["attempted_count"], 84);
  EXPECT_EQ(report["runs"].size(), 84u);
  EXPECT_EQ(report["summaries"][0]["runs"], 28);

  // Each mode's instruction comes from the French action added for it, the
  // user message is the case text unchanged.
  const auto requests = llm.chat_requests();
  ASSERT_EQ(requests.size(), 84u);
  // Request 1 is the second mode of the first case. Message 0 carries the instruction and message
  // 1 the user's text.
  const std::string system = requests[1].body["messages"][0]["content"];
  EXPECT_NE(system.find("Cree une note CRM claire apres un appel."), std::string::npos) << system;
  EXPECT_EQ(requests[0].body["messages"][1]["content"], std::string(BUILTIN_BENCHMARK_CASES[0].text));
}

TEST(BenchmarkRun, RateLimitedEverywhereGivesSixTriesAndFortySecondsPerCombination) {
  PostprocessFixture f;
  LlmStandIn llm;
  point_at_stand_in(f, llm);
  for (int i = 0; i < 84 * 6; ++i)
    llm.queue_chat_raw(429, R"({"error":{"message":"Rate limit reached","type":"rate_limit_exceeded"}})");
  auto path = run_cli(f.context(), {});
  // A run in which every combination fails still succeeds as a whole and writes its report.
  ASSERT_TRUE(path.is_ok()) << path.error();
  EXPECT_EQ(llm.chat_requests().size(), 84u * 6);
  // Six tries have five waits between them, 5 x 8 s = 40 s. There is no wait after the last try
  // and no pacing pause after a failure.
  EXPECT_EQ(f.slept(), std::chrono::seconds(84 * 40));

  const auto report = read_report(f, path.value());
  EXPECT_EQ(report["output_count"], 0);
  EXPECT_EQ(report["attempted_count"], 84);
  ASSERT_EQ(report["failures"].size(), 84u);
  // rfind with position 0 looks only at the start of the text, so a result of 0 means "begins
  // with". The same form is used for the other prefix checks.
  EXPECT_EQ(report["failures"][0]["error"].get<std::string>().rfind(
                "API request failed with status 429 Too Many Requests: ", 0),
            0u);
  for (const auto& summary : report["summaries"]) {
    EXPECT_EQ(summary["runs"], 0);
    EXPECT_EQ(summary["average_score"].get<double>(), 0.0);
    // 0.0 and -0.0 compare equal, so the sign is tested separately. With no runs the average score
    // is written as a positive zero, while global_wer carries a negative sign that has to survive
    // the trip through JSON.
    EXPECT_FALSE(std::signbit(summary["average_score"].get<double>()));
    EXPECT_TRUE(std::signbit(summary["aggregate"]["global_wer"].get<double>()));
  }
}

TEST(BenchmarkRun, EachRequestOutcomeBecomesARunOrAFailure) {
  // One case: the 12 combinations in order, each answered as scripted.
  struct Row {
    const char* what;
    int status;
    std::optional<std::string> content;  // for status 200
    std::string body;                    // otherwise
  };
  // The rows answer combinations 1 to 6: the four Baseline modes, then the first two Hardened
  // ones. Replies are taken in the order they are queued, so moving a row also moves the mode and
  // profile expected below.
  const Row script[] = {
      {"echo", 200, "Bonjour", ""},
      {"no text", 200, std::nullopt, ""},
      {"zero-width only", 200, "\u200B\u200B", ""},
      {"server error", 500, {}, R"({"error":"boom"})"},
      {"model missing", 404, {}, R"({"error":{"message":"model not found"}})"},
      {"hyphenated rate-limit is not retried", 400, {}, "RATE-LIMIT"},
  };
  PostprocessFixture f;
  LlmStandIn llm;
  point_at_stand_in(f, llm);
  for (const Row& row : script) {
    if (row.status == 200) llm.queue_chat_content(row.content);
    else llm.queue_chat_raw(row.status, row.body);
  }
  // Combination 7 is rate-limited twice, then answered.
  llm.queue_chat_raw(429, "{}");
  // The body is empty JSON, so the retry rests on the status in the error text and not on any
  // wording.
  llm.queue_chat_raw(429, "{}");
  llm.queue_chat_content("ok");

  const auto settings = [] {
    auto s = settings::get_default_settings();
    // Needed because the benchmark looks up each mode's action by name and ends with an error when
    // one is absent. This test bypasses run_cli, so it adds the actions itself.
    add_missing_benchmark_actions(s);
    return s;
  }();
  auto provider = settings.post_process_providers.front();
  provider.base_url = llm.base_url();
  const std::vector<BenchmarkCase> cases = {BUILTIN_BENCHMARK_CASES[0]};
  auto report = run_benchmark_for_model(f.context(), "sk-test", "m1", cases, settings, provider);
  ASSERT_TRUE(report.is_ok()) << report.error();
  const BenchmarkReport& r = report.value();
  EXPECT_EQ(r.attempted_count, 12u);
  // 12 combinations plus the two retries of the seventh.
  EXPECT_EQ(llm.chat_requests().size(), 14u);
  ASSERT_EQ(r.failures.size(), 4u);
  // A reply without any text is a failure, unlike the zero-width reply after it, which becomes a
  // run with empty output.
  EXPECT_EQ(r.failures[0].error,
            "Provider 'brindlow-cloud' returned an empty result for case 'ilona_base' in mode 'AtsNote'");
  EXPECT_EQ(r.failures[1].error.rfind("API request failed with status 500 Internal Server Error", 0), 0u);
  EXPECT_EQ(r.failures[2].error.rfind("API request failed with status 404 Not Found", 0), 0u);
  EXPECT_EQ(r.failures[3].error.rfind("API request failed with status 400 Bad Request", 0), 0u);
  EXPECT_EQ(r.failures[3].profile, PromptProfile::Hardened);
  // Combinations 1, 3 and 7 to 12 give a run: 3 + 5 = 8. Failures leave no gap, so runs[1] is
  // combination 3 and runs[2] is combination 7.
  ASSERT_EQ(r.runs.size(), 8u);
  EXPECT_EQ(r.runs[0].output, "Bonjour");
  EXPECT_EQ(r.runs[1].output, "") << "a reply of invisible characters is still scored";
  EXPECT_EQ(r.runs[1].mode, BenchmarkMode::ProfessionalEmail);
  EXPECT_EQ(r.runs[2].output, "ok");
  EXPECT_EQ(r.output_count, 8u);
  // 9 answered requests (the text-less one included) pay 4 s each, the two
  // retries 8 s each; failed requests pay nothing.
  EXPECT_EQ(f.slept(), std::chrono::seconds(9 * 4 + 2 * 8));
}

// A missing action is an error of the whole call, not an entry among the failures as a refused
// request would be.
TEST(BenchmarkRun, MissingActionEndsTheRun) {
  PostprocessFixture f;
  auto settings = settings::get_default_settings();
  add_missing_benchmark_actions(settings);
  // Erased after the missing actions were added, since adding them later could put this one back.
  std::erase_if(settings.post_process_actions, [](const auto& a) { return a.name == "Email candidat"; });
  const std::vector<BenchmarkCase> cases = {BUILTIN_BENCHMARK_CASES[0]};
  auto provider = settings.post_process_providers.front();
  provider.base_url = "http://127.0.0.1:9/v1";
  auto report = run_benchmark_for_model(f.context(), "k", "m", cases, settings, provider);
  ASSERT_TRUE(report.is_err());
  EXPECT_EQ(report.error(), "Post-process action 'Email candidat' not found");
}

TEST(BenchmarkCli, FailuresBeforeAnyRequest) {
  struct Row {
    const char* name;
    std::map<std::string, std::string> env;
    BenchmarkCliArgs args;
    std::string error;
    // Whether the account token was read before the error, which fixes the order of checks:
    // provider and base URL come before the key, case ids and output file after it.
    bool secret_read;
  };
  const std::string available =
      "ilona_base, ilona_fillers, ilona_actor, teodor_nodejs, teodor_followup, wilma_tools, ilona_short";
  // In env an empty value means "remove this variable". The unknown-provider row needs that: with
  // a base URL still set, loading the settings would already fail with a different message. The
  // args are output path, model list and case list, in that order.
  const Row rows[] = {
      {"unknown ids", {}, {std::nullopt, std::nullopt, "ilona_base,foo, bar"},
       "Unknown benchmark case id(s): foo, bar. Available cases: " + available, true},
      {"ids are case-sensitive", {}, {std::nullopt, std::nullopt, "ILONA_BASE"},
       "Unknown benchmark case id(s): ILONA_BASE. Available cases: " + available, true},
      {"unknown provider", {{"BRINDLOW_BENCH_PROVIDER_ID", "nowhere"}, {"BRINDLOW_BENCH_BASE_URL", ""}}, {},
       "No active post-process provider configured", false},
      {"refused base URL", {{"BRINDLOW_BENCH_BASE_URL", "http://models.example/v1"}}, {},
       "BRINDLOW_BENCH_BASE_URL must use https:// or point to localhost/127.0.0.1", false},
      {"output folder blocked", {}, {"blocker/report.json", std::nullopt, std::nullopt},
       "Failed to create benchmark output directory 'blocker': ", true},
      {"output is a folder", {}, {".", std::nullopt, std::nullopt},
       "Failed to write benchmark report '.': Is a directory", true},
      {"output is empty", {}, {"", std::nullopt, std::nullopt},
       "Failed to write benchmark report '': No such file or directory", true},
      {"comparison output is a folder", {}, {".", "m1,m2", std::nullopt},
       "Failed to write benchmark comparison report '.': Is a directory", true},
  };
  for (const Row& row : rows) {
    PostprocessFixture f;
    LlmStandIn llm;
    point_at_stand_in(f, llm);
    for (const auto& [k, v] : row.env) {
      if (v.empty()) f.env.erase(k);
      else f.env[k] = v;
    }
    // A plain file where the output row needs a folder, so creating "blocker" must fail.
    testing::write_file(f.work_dir() / "blocker", "a file, not a folder");
    auto outcome = run_cli(f.context(), row.args);
    ASSERT_TRUE(outcome.is_err()) << row.name;
    // The system's wording of a blocked folder varies; the prefix is ours.
    EXPECT_EQ(outcome.error().substr(0, row.error.size()), row.error) << row.name << ": " << outcome.error();
    // Even a bad output path is reported before the first request, so no paced run is spent on a
    // report that cannot be written.
    EXPECT_TRUE(llm.chat_requests().empty()) << row.name;
    EXPECT_EQ(f.secrets->call_count(os::MemorySecretStore::Op::Read, "auth.token") > 0, row.secret_read) << row.name;
  }
}

TEST(ReportFile, AReportThatCannotTakeItsPlaceIsKeptBesideIt) {
  PostprocessFixture f;
  // The two texts open the messages for a failed folder and a failed write. Each ends with an
  // opening quote, after which the path and the closing quote are added.
  auto file = ReportFile::open(f.context(), "out/report.json", {"folder '", "write '"});
  ASSERT_TRUE(file.is_ok()) << file.error();
  // Something took the report's place while the run went on.
  std::filesystem::create_directories(f.work_dir() / "out/report.json/inside");
  auto committed = file->commit("{\"gathered\":true}");
  ASSERT_TRUE(committed.is_err());
  // The content stays in the ".partial" file next to the target. The message gives the report's
  // path as it was passed in, but the kept file's path in full, so it can be found from any
  // folder.
  const std::string partial = (f.work_dir() / "out/report.json.partial").string();
  EXPECT_EQ(committed.error().rfind("write 'out/report.json': ", 0), 0u) << committed.error();
  EXPECT_NE(committed.error().find("; the report is kept in '" + partial + "'"), std::string::npos)
      << committed.error();
  EXPECT_EQ(testing::read_file(partial), "{\"gathered\":true}");
}

TEST(BenchmarkCli, ModelListsChooseTheReportForm) {
  {
    // Two models, a repeated case, an output folder that does not exist yet.
    PostprocessFixture f;
    LlmStandIn llm;
    point_at_stand_in(f, llm);
    auto path = run_cli(f.context(), {"out/deep/cmp.json", "m1, m2", "ilona_base,ilona_base"});
    ASSERT_TRUE(path.is_ok()) << path.error();
    EXPECT_EQ(path.value(), "out/deep/cmp.json");
    const auto report = read_report(f, path.value());
    std::vector<std::string> keys;
    for (const auto& [k, v] : report.items()) keys.push_back(k);
    EXPECT_EQ(report["provider_id"], "brindlow-cloud");
    // A repeated case is not merged: it is listed twice and run twice, which makes 2 x 12 = 24
    // combinations per model.
    EXPECT_EQ(report["case_ids"], nlohmann::json::array({"ilona_base", "ilona_base"}));
    ASSERT_EQ(report["models"].size(), 2u);
    EXPECT_EQ(report["models"][1]["model"], "m2");
    EXPECT_EQ(report["models"][0]["attempted_count"], 24);
    // One heading and 24 progress lines for each model, 2 x 25 = 50, so the second heading stands
    // at index 25.
    ASSERT_EQ(f.printed->size(), 50u);
    EXPECT_EQ(f.printed->at(0), "=== Benchmark model: m1 ===\n");
    EXPECT_EQ(f.printed->at(1), "[1/24] model=m1 profile=Baseline case=ilona_base mode=Correction\n");
    EXPECT_EQ(f.printed->at(25), "=== Benchmark model: m2 ===\n");
    // Headings send nothing, so requests 0 to 23 belong to m1 and request 30 is well inside m2.
    EXPECT_EQ(llm.chat_requests()[30].body["model"], "m2");
  }
  {
    // One model in the list: a single report under the default name.
    PostprocessFixture f;
    LlmStandIn llm;
    point_at_stand_in(f, llm);
    auto path = run_cli(f.context(), {std::nullopt, "solo", "wilma_tools"});
    ASSERT_TRUE(path.is_ok()) << path.error();
    EXPECT_EQ(path.value().rfind("evals/postprocess/postprocess-benchmark-", 0), 0u) << path.value();
    // A list with a single name gives the plain report with "model" at the top, not the comparison
    // form with its "models" array.
    EXPECT_EQ(read_report(f, path.value())["model"], "solo");
    for (const auto& line : *f.printed) EXPECT_EQ(line.find("=== Benchmark model"), std::string::npos);
  }
  {
    // No folder part: written in the working folder, nothing created.
    PostprocessFixture f;
    LlmStandIn llm;
    point_at_stand_in(f, llm);
    auto path = run_cli(f.context(), {"plain.json", std::nullopt, "ilona_short"});
    ASSERT_TRUE(path.is_ok()) << path.error();
    const std::string text = read_file(f.work_dir() / "plain.json");
    // The report is indented by two spaces and ends at its closing brace, without a line end.
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(text.substr(0, 4), "{\n  ");
    // The default folder is created only when the default name is used.
    EXPECT_FALSE(std::filesystem::exists(f.work_dir() / "evals"));
  }
}

}  // namespace
}  // namespace brindlow::eval::postprocess_benchmark
