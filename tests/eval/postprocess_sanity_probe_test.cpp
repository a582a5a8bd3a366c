#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "eval/benchmark_modes.h"
#include "eval/postprocess_benchmark/cloud_sanity.h"
#include "eval/postprocess_benchmark/credentials.h"
#include "eval/postprocess_benchmark/history_probe.h"
#include "postprocess_fixture.h"
#include "text/post_processing_prompts.h"
#include "settings/builtin_post_process.h"
#include "support/llm_stand_in.h"
#include "support/loopback_http_server.h"
#include "support/sqlite_cli.h"

namespace brindlow::eval::postprocess_benchmark {
namespace {

using testing::LlmStandIn;
using testing::PostprocessFixture;
namespace pp = text::post_processing;

void use_sanity_stand_in(PostprocessFixture& f, const std::string& base_url) {
  f.env["BRINDLOW_BENCH_BASE_URL"] = base_url;
  f.secrets->put("auth.token", "sk-test");
}

TEST(CloudSanity, ReportsListingAndTheImpossibleModelsAnswer) {
  PostprocessFixture f;
  LlmStandIn llm;
  // The extra slash at the end of the base URL must not show up doubled in the request path
  // checked below.
  use_sanity_stand_in(f, llm.base_url() + "/");
  // The second line of this body has to appear in the report too, so the answer is kept whole and
  // not cut at the line break.
  llm.queue_chat_raw(404, "{\"error\":\"model not found\"}\nsecond line");
  auto report = run_cloud_sanity_cli(f.context());
  ASSERT_TRUE(report.is_ok()) << report.error();
  EXPECT_EQ(report.value(),
            "provider=brindlow-cloud\nmodels=[\"stand-in-small\"]\ninvalid_model_status=404 Not Found\n"
            "invalid_model_body={\"error\":\"model not found\"}\nsecond line");
  const auto requests = llm.chat_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].raw.path, "/v1/chat/completions");
  EXPECT_EQ(requests[0].raw.header("authorization"), "Bearer sk-test");
  // The body is compared as text, which fixes the key order and the form of numbers such as 0.0 as
  // well as the values.
  EXPECT_EQ(requests[0].raw.body,
            R"({"max_tokens":10,"messages":[{"content":"Reply with exactly OK.","role":"system"},)"
            R"({"content":"Say OK","role":"user"}],"model":"totally-invalid-brindlow-probe-model",)"
            R"("stream":false,"temperature":0.0})");
}

// An empty listing prints as `[]`, and a 200 for the impossible model is written down like a 404
// would be. Neither turns the run into an error.
TEST(CloudSanity, EmptyListAndAcceptedModelAreReportedNotFailed) {
  PostprocessFixture f;
  LlmStandIn llm;
  use_sanity_stand_in(f, llm.base_url());
  llm.set_models_body(R"({"object":"list","data":[]})");
  llm.queue_chat_raw(200, R"({"ok":true})");
  auto report = run_cloud_sanity_cli(f.context());
  ASSERT_TRUE(report.is_ok()) << report.error();
  EXPECT_EQ(report.value(), "provider=brindlow-cloud\nmodels=[]\ninvalid_model_status=200 OK\ninvalid_model_body={\"ok\":true}");
}

TEST(CloudSanity, FailuresOfListingKeyAndDelivery) {
  {
    // Nothing listens: the listing error is kept, then the probe fails.
    PostprocessFixture f;
    use_sanity_stand_in(f, "http://127.0.0.1:9/v1");
    auto report = run_cloud_sanity_cli(f.context());
    ASSERT_TRUE(report.is_err());
    EXPECT_EQ(report.error().rfind("Cloud sanity POST failed: ", 0), 0u) << report.error();
  }
  {
    PostprocessFixture f;
    LlmStandIn llm;
    use_sanity_stand_in(f, llm.base_url());
    // This replaces the good token from the helper with one that holds a line feed, byte 0x0A. The
    // header is refused while it is being built, so no chat request goes out.
    f.secrets->put("auth.token", "sk-secret-\n-value");
    auto report = run_cloud_sanity_cli(f.context());
    ASSERT_TRUE(report.is_err());
    EXPECT_EQ(report.error(), "Invalid auth header: failed to parse header value: byte 0x0A is not allowed");
    EXPECT_TRUE(llm.chat_requests().empty());
  }
  {
    PostprocessFixture f;
    // No address or key is set here, so the error shows that the provider is looked up before
    // either is needed.
    f.env["BRINDLOW_BENCH_PROVIDER_ID"] = "nowhere";
    auto report = run_cloud_sanity_cli(f.context());
    ASSERT_TRUE(report.is_err());
    EXPECT_EQ(report.error(), "No active post-process provider configured");
  }
}

// A history database as the application leaves it, for the columns the
// probe reads.
void make_history_db(const std::filesystem::path& db) {
  // The five rows combine a stored, blank or absent prompt with a known, unknown or absent action
  // key. Row 1 has spaces around its prompt to show trimming, and it alone has an earlier
  // processed text.
  testing::sqlite_cli_out(db, R"(
    CREATE TABLE transcription_history (id INTEGER PRIMARY KEY, file_name TEXT NOT NULL DEFAULT '',
      timestamp INTEGER NOT NULL DEFAULT 0, saved INTEGER NOT NULL DEFAULT 0, title TEXT NOT NULL,
      transcription_text TEXT NOT NULL, post_processed_text TEXT, post_process_prompt TEXT,
      post_process_action_key INTEGER);
    INSERT INTO transcription_history (id, title, transcription_text, post_processed_text, post_process_prompt,
      post_process_action_key) VALUES
      (1, 'stored prompt, key', 'bonjour un', 'Bonjour un.', '  Fais court  ', 2),
      (2, 'blank prompt, unknown key', 'bonjour deux', NULL, '   ', 9),
      (3, 'no prompt, key 1', 'bonjour trois', NULL, NULL, 1),
      (4, 'nothing', 'bonjour quatre', NULL, NULL, NULL),
      (5, 'stored prompt, no key', 'bonjour cinq', NULL, 'Corrige tout', NULL);
  )");
}

TEST(HistoryProbe, InstructionAndPromptPairFollowTheRow) {
  const std::string corriger = pp::build_system_prompt(settings::earlier_action_prompts(1).back());
  const std::string correct = pp::build_system_prompt(settings::default_post_process_actions().front().prompt);
  // `instruction` is the text the report must show as its prompt, and `action_pair` tells which
  // two system prompts are built from it.
  struct Row {
    std::int64_t id;
    std::string instruction;
    bool action_pair;
  };
  // A stored prompt wins over the key's own prompt, but the key still picks the pair: row 1 uses
  // "Fais court" with the action pair. Row 3 has no prompt and takes that of action 1. In row 2
  // the blank prompt counts as absent and key 9 matches no action, so it falls back to the same
  // default as row 4.
  const Row rows[] = {
      {1, "Fais court", true},
      {2, corriger, false},
      {3, correct, true},
      {4, corriger, false},
      {5, "Corrige tout", false},
  };
  PostprocessFixture f;
  make_history_db(f.data_dir() / "history.db");
  const std::string before = testing::sqlite_cli_out(f.data_dir() / "history.db", "SELECT * FROM transcription_history;");
  for (const Row& row : rows) {
    LlmStandIn llm;
    use_sanity_stand_in(f, llm.base_url());
    // U+200B is not trimmed as white space, so these replies show the order of cleaning: trim
    // first, then drop the zero-width characters. The first becomes "" and the second keeps its
    // inner space as " ". Dropping before trimming would make both empty. An empty text is still
    // accepted as a result.
    llm.queue_chat_content("  \u200B  ");
    llm.queue_chat_content("\u200B \u200B");
    const std::string out = "probe-" + std::to_string(row.id) + ".json";
    auto path = run_probe_cli(f.context(), row.id, out);
    ASSERT_TRUE(path.is_ok()) << row.id << ": " << path.error();
    EXPECT_EQ(path.value(), out);

    const auto requests = llm.chat_requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string baseline = row.action_pair ? build_legacy_action_system_prompt(row.instruction)
                                                 : pp::build_system_prompt(row.instruction);
    const std::string hardened = row.action_pair ? pp::build_action_system_prompt(row.instruction)
                                                 : pp::build_standard_post_process_system_prompt(row.instruction);
    EXPECT_EQ(requests[0].body["messages"][0]["content"], baseline) << row.id;
    EXPECT_EQ(requests[1].body["messages"][0]["content"], hardened) << row.id;

    // An ordered parse keeps the keys as they stand in the file; the plain json type would sort
    // them and hide a change of order.
    const auto report = nlohmann::ordered_json::parse(testing::read_file(f.work_dir() / out));
    std::vector<std::string> keys;
    for (const auto& [k, v] : report.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"history_id", "title", "post_process_action_key", "prompt",
                                              "provider_id", "model", "transcription_text",
                                              "existing_post_processed_text", "baseline_output", "hardened_output"}));
    EXPECT_EQ(report["history_id"], row.id);
    EXPECT_EQ(report["prompt"], row.instruction);
    EXPECT_EQ(report["baseline_output"], "");
    EXPECT_EQ(report["hardened_output"], " ");
    EXPECT_EQ(report["model"], "llama-3.3-70b-versatile");
    if (row.id == 1) {
      EXPECT_EQ(report["existing_post_processed_text"], "Bonjour un.");
      EXPECT_EQ(report["post_process_action_key"], 2);
    } else {
      // A NULL column is written as JSON null, so the key stays present and differs from an empty
      // text.
      EXPECT_TRUE(report["existing_post_processed_text"].is_null());
    }
  }
  // The same dump as before the five runs shows that the probe only reads the history.
  EXPECT_EQ(testing::sqlite_cli_out(f.data_dir() / "history.db", "SELECT * FROM transcription_history;"), before);
}

TEST(HistoryProbe, FailsBeforeAnyRequestWithoutItsRow) {
  PostprocessFixture f;
  LlmStandIn llm;
  use_sanity_stand_in(f, llm.base_url());
  const auto db = f.data_dir() / "history.db";

  auto missing_file = run_probe_cli(f.context(), 1, std::nullopt);
  ASSERT_TRUE(missing_file.is_err());
  EXPECT_EQ(missing_file.error().rfind("Failed to open history db '" + db.string() + "': ", 0), 0u)
      << missing_file.error();
  EXPECT_FALSE(std::filesystem::exists(db)) << "the probe must not create the database";

  make_history_db(db);
  auto unknown = run_probe_cli(f.context(), 999, std::nullopt);
  ASSERT_TRUE(unknown.is_err());
  EXPECT_EQ(unknown.error(), "Failed to load history entry 999: Query returned no rows");

  // X'41' is a blob, which SQLite stores unchanged even in a TEXT column. The row is found, but
  // reading its title as text fails.
  testing::sqlite_cli_out(db, "INSERT INTO transcription_history (id, title, transcription_text) VALUES (7, X'41', 'x');");
  auto wrong_type = run_probe_cli(f.context(), 7, std::nullopt);
  ASSERT_TRUE(wrong_type.is_err());
  EXPECT_EQ(wrong_type.error().rfind("Failed to load history entry 7: Invalid column type", 0), 0u) << wrong_type.error();
  // One check at the end covers all three failures: missing file, unknown id and wrong column
  // type.
  EXPECT_TRUE(llm.chat_requests().empty());
}

TEST(HistoryProbe, DefaultPathAndEmptyReplies) {
  PostprocessFixture f;
  LlmStandIn llm;
  use_sanity_stand_in(f, llm.base_url());
  make_history_db(f.data_dir() / "history.db");
  testing::sqlite_cli_out(f.data_dir() / "history.db",
                          "INSERT INTO transcription_history (id, title, transcription_text) VALUES (42, 't', 'x');");
  auto path = run_probe_cli(f.context(), 42, std::nullopt);
  ASSERT_TRUE(path.is_ok()) << path.error();
  // The path is relative to the working folder, which is why the existence check below joins it to
  // `work_dir()`.
  EXPECT_EQ(path.value(), default_probe_report_path(f.context(), 42));
  EXPECT_EQ(path.value().rfind("evals/postprocess/postprocess-probe-history-42-", 0), 0u) << path.value();
  EXPECT_TRUE(std::filesystem::exists(f.work_dir() / path.value()));
  // Two requests with a pause after each add up to 8 seconds. The fake clock keeps adding, so this
  // must be checked before the next run.
  EXPECT_EQ(f.slept(), std::chrono::seconds(8)) << "each probe request is followed by the success pause";

  llm.queue_chat_content(std::nullopt);
  auto baseline_empty = run_probe_cli(f.context(), 42, "x.json");
  ASSERT_TRUE(baseline_empty.is_err());
  EXPECT_EQ(baseline_empty.error(), "Baseline probe returned an empty result");
  // The baseline gets a usable reply here, so the run reaches the hardened request and fails
  // there, with one result already in hand.
  llm.queue_chat_content("fine");
  llm.queue_chat_content(std::nullopt);
  auto hardened_empty = run_probe_cli(f.context(), 42, "x.json");
  ASSERT_TRUE(hardened_empty.is_err());
  EXPECT_EQ(hardened_empty.error(), "Hardened probe returned an empty result");
  EXPECT_FALSE(std::filesystem::exists(f.work_dir() / "x.json")) << "no partial report";
  EXPECT_FALSE(std::filesystem::exists(f.work_dir() / "x.json.partial"));

  // A failed probe leaves none of the folders it made for its report.
  llm.queue_chat_content(std::nullopt);
  auto failed = run_probe_cli(f.context(), 42, std::nullopt);
  ASSERT_TRUE(failed.is_err());
  llm.queue_chat_content(std::nullopt);
  // Neither folder level existed before, so the absence of `fresh` shows that both were removed
  // again.
  ASSERT_TRUE(run_probe_cli(f.context(), 42, "fresh/deeper/probe.json").is_err());
  EXPECT_FALSE(std::filesystem::exists(f.work_dir() / "fresh"));
  EXPECT_TRUE(std::filesystem::exists(f.work_dir() / "evals/postprocess")) << "the earlier report stays";
  // With the earlier report gone, the next run has to create `evals` itself and must therefore
  // take it away when it fails.
  std::filesystem::remove_all(f.work_dir() / "evals");
  llm.queue_chat_content(std::nullopt);
  ASSERT_TRUE(run_probe_cli(f.context(), 42, std::nullopt).is_err());
  EXPECT_FALSE(std::filesystem::exists(f.work_dir() / "evals"));
}

TEST(EvalRequests, ARedirectIsTheAnswerAndARefusedAddressIsNotContacted) {
  // The policy the sanity check and the refresh send through.
  testing::LoopbackHttpServer service;
  testing::LoopbackHttpServer elsewhere;
  elsewhere.respond_status("/landing", 200, "{}");
  // The target is a second server, so its empty request list proves that the 302 was handed back
  // and not followed.
  service.redirect("/moved", elsewhere.url("/landing"));
  http::Request moved;
  moved.url = service.url("/moved");
  auto answered = send_eval_request(moved);
  ASSERT_TRUE(answered.is_ok()) << answered.error();
  EXPECT_EQ(answered->status, 302);
  EXPECT_TRUE(elsewhere.requests().empty());

  http::Request request;
  // Plain http to a host that is not local is refused before sending. The error repeats the
  // address without its query, which keeps the key out of the message.
  request.url = "http://models.example/v1/x?key=secret";
  auto refused = send_eval_request(request);
  ASSERT_TRUE(refused.is_err());
  EXPECT_EQ(refused.error(),
            "http://models.example/v1/x is not an allowed address: it must use https:// or point to localhost/127.0.0.1");
}

}  // namespace
}  // namespace brindlow::eval::postprocess_benchmark
