// The Ollama commands' parts that need no program and no fixed port: the
// status query against a loopback server, the warm-up without a server,
// and the reading of the pull's output.
#include "llm/ollama.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "common/json/json.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace brindlow::llm::ollama {
namespace {

using testing::LoopbackHttpServer;
using testing::RecordedRequest;
using testing::ScriptedReply;

// The number must follow a blank and fit in 0 to 255: 255% is kept, 256% gives 0, and so does
// "45%" at the very start of the line. Text that is not a plain number, such as "1a", gives 0 too,
// and a second percentage is ignored.
TEST(OllamaPullOutput, PercentageIsTheNumberBeforeTheFirstPercentSign) {
  struct Case {
    const char* line;
    int pct;
  } cases[] = {
      {"pulling 8eeb52dfb3bb:  45% \xE2\x96\x95\xE2\x96\x88 180 MB", 45},
      {"pulling 8eeb52dfb3bb: 100%", 100},
      {"pulling 8eeb52dfb3bb: 300%", 0},
      {"pulling x: 255%", 255},
      {"pulling x: 256%", 0},
      {"45% at the start", 0},
      {"no percentage here", 0},
      {"tab\t+7% and 9%", 7},
      {"blank then word abc%", 0},
      {"space before sign  %", 0},
      {"first 12% second 50%", 12},
      {"weird 1a%", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(pull_percentage(c.line), c.pct) << c.line;
}

TEST(OllamaPullOutput, EscapesAreStrippedAndLinesSplitAtReturnsAndNewlines) {
  // Covers cursor and colour sequences, a window title ended by the bell character, and a
  // two-character escape. The last literal is split because "\x1b7" would be read as a single hex
  // escape.
  EXPECT_EQ(strip_terminal_escapes("\x1b[?25l\x1b[2Kpulling 45%\x1b[0m\x1b]0;title\x07 done\x1b" "7"), "pulling 45% done");
  // A link sequence may end with escape and backslash instead of the bell; only the link's visible
  // text stays.
  EXPECT_EQ(strip_terminal_escapes("a\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\b"), "alinkb");
  EXPECT_EQ(strip_terminal_escapes("tail\x1b"), "tail");

  // The splitter keeps an unfinished line between calls: "pull" waits for "ing 10%" and comes out
  // as "pulling 10%". Returns and newlines in a row give no empty lines, and finish() hands out
  // the rest once, then nothing.
  PullLineSplitter splitter;
  EXPECT_EQ(splitter.feed("pulling manifest\r\npull"), (std::vector<std::string>{"pulling manifest"}));
  EXPECT_EQ(splitter.feed("ing 10%\rpulling 20%\r\r\n"), (std::vector<std::string>{"pulling 10%", "pulling 20%"}));
  EXPECT_EQ(splitter.feed("success"), std::vector<std::string>{});
  EXPECT_EQ(splitter.finish(), std::optional<std::string>("success"));
  EXPECT_EQ(splitter.finish(), std::nullopt);
}

// A stand-in "ollama" written as a shell script in the test's folder.
class OllamaPullTest : public ::testing::Test {
 protected:
  // Writes the body as an executable script and returns a configuration with its full path, so
  // PATH plays no part. A second call in the same test replaces the script.
  OllamaConfig program(const std::string& body) {
    const auto path = dir_ / "ollama";
    testing::write_file(path, "#!/bin/sh\n" + body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    OllamaConfig c;
    c.program = path.string();
    return c;
  }
  std::string pid_file() const { return (dir_ / "helper.pid").string(); }
  // Signal 0 sends nothing and only asks whether the pid exists. A zombie still exists by that
  // measure, though it no longer runs, so it is counted as gone.
  static bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 || is_zombie(pid); }
  static bool is_zombie(pid_t pid) {
    const std::string stat = testing::read_file("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
  }

  // The callbacks run while the test thread may be reading, so both sides take the mutex until the
  // pull has ended.
  struct Recorded {
    std::mutex mutex;
    std::vector<std::string> labels;
    std::vector<std::string> errors;
  };
  // The callbacks refer to the caller's record, which must therefore outlive the pull.
  PullEvents events(Recorded& recorded) {
    PullEvents e;
    e.progress = [&recorded](std::uint8_t, const std::string& label) {
      std::lock_guard lock(recorded.mutex);
      recorded.labels.push_back(label);
    };
    e.error = [&recorded](const std::string& message) {
      std::lock_guard lock(recorded.mutex);
      recorded.errors.push_back(message);
    };
    return e;
  }

  testing::TempDir dir_;
};

TEST_F(OllamaPullTest, AHelperLeftHoldingTheOutputEndsWithTheProgram) {
  // The program starts a helper that keeps the output pipe open, then ends.
  const auto config = program("sleep 30 &\necho $! > " + pid_file() + "\necho 'pulling manifest'\necho success\n");
  Recorded recorded;
  // Run on another thread so that a hang can be noticed: the helper holds the pipe for 30 seconds,
  // so a pull waiting for the end of the output would miss the 20-second limit.
  auto pulled = std::async(std::launch::async, [&] { return pull_ollama_model("m", events(recorded), config); });
  ASSERT_EQ(pulled.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  auto outcome = pulled.get();
  EXPECT_TRUE(outcome.is_ok()) << outcome.error();
  // The script wrote its background child's pid here, not its own.
  const pid_t helper = std::stoi(testing::read_file(pid_file()));
  EXPECT_TRUE(testing::wait_for([&] { return process_gone(helper); }, std::chrono::seconds(10)));
  EXPECT_EQ(recorded.labels.back(), "success");
}

// The limits are measured on a clock of the test's, moved past them only
// once the program has printed: a program slow to start on a busy machine
// would otherwise be stopped before its first line.
TEST_F(OllamaPullTest, ACancelAStallOrTheTimeLimitEndsThePullAndItsProgram) {
  struct Case {
    const char* name;
    std::string script;
    std::chrono::milliseconds stall_limit;
    std::chrono::milliseconds time_limit;
    bool cancel;
    const char* message;
  };
  // The pid is the shell's, and exec hands it on to sleep, so the check at the end looks at the
  // process that was really running.
  const std::string record_pid = "echo $$ > " + pid_file() + "\n";
  const Case cases[] = {
      {"cancel", record_pid + "echo 'pulling manifest'\nexec sleep 30\n", std::chrono::minutes(10),
       std::chrono::hours(1), true, "ollama pull m cancelled"},
      {"stall", record_pid + "echo 'pulling manifest'\nexec sleep 30\n", std::chrono::milliseconds(300),
       std::chrono::hours(1), false, "ollama pull m printed nothing for 0 s"},
      {"time limit", record_pid + "while true; do echo 'pulling 1%'; sleep 0.05; done\n", std::chrono::minutes(10),
       std::chrono::milliseconds(600), false, "ollama pull m did not finish within 0 s"},
  };
  for (const Case& c : cases) {
    // Otherwise a script that failed to record its pid would be judged by the previous case's.
    std::filesystem::remove(pid_file());
    auto config = program(c.script);
    config.pull_stall_limit = c.stall_limit;
    config.pull_time_limit = c.time_limit;
    // Time for the limits passes only through advance(). They lie under a second, and the messages
    // give whole seconds, so 300 ms and 600 ms both read as "0 s".
    auto clock = std::make_shared<testing::FakeClock>();
    config.clock = clock;
    Recorded recorded;
    ChildRuns runs;
    auto run = runs.begin();
    auto pulled = std::async(std::launch::async, [&] { return pull_ollama_model("m", events(recorded), config, run.get()); });
    // A failed wait below still ends the pull before its end is awaited.
    struct CancelOnExit {
      // Declared after the future, so it is destroyed first. The destructor of a future from
      // std::async waits for its task, and without the cancel it would wait on a pull that may not
      // end.
      ChildRuns& runs;
      ~CancelOnExit() { runs.cancel_all(); }
    } cancel_on_exit{runs};
    // The first label is the pull's own start, sent before any output, so a second one shows that
    // the program has printed.
    ASSERT_TRUE(testing::wait_for([&] {
      std::lock_guard lock(recorded.mutex);
      return recorded.labels.size() >= 2;
    }, std::chrono::minutes(2))) << c.name;
    if (c.cancel) {
      runs.cancel_all();
    } else {
      // Moves just as far as the shorter limit: 300 ms for the stall, 600 ms for the time limit.
      // The other limit is minutes or hours away, so the message tells which one ended the pull.
      clock->advance(std::min(c.stall_limit, c.time_limit));
    }
    ASSERT_EQ(pulled.wait_for(std::chrono::minutes(2)), std::future_status::ready) << c.name;
    auto outcome = pulled.get();
    ASSERT_TRUE(outcome.is_err()) << c.name;
    EXPECT_EQ(outcome.error(), c.message) << c.name;
    // Exactly one error event, with the same text as the returned error.
    EXPECT_EQ(recorded.errors, std::vector<std::string>{c.message}) << c.name;
    const pid_t program_pid = std::stoi(testing::read_file(pid_file()));
    // Checked without waiting: the program has to be ended by the time the pull returns.
    EXPECT_TRUE(process_gone(program_pid)) << c.name;
  }
}

TEST_F(OllamaPullTest, AFloodedLineIsCutToTheLabelBound) {
  // Twenty million bytes arrive without a line end, so a reader that kept the whole line would
  // grow with the output.
  const auto config = program("head -c 20000000 /dev/zero | tr '\\0' a\necho\necho 'pulling 50%'\n");
  Recorded recorded;
  ASSERT_TRUE(pull_ollama_model("m", events(recorded), config).is_ok());
  ASSERT_GE(recorded.labels.size(), 3u);
  for (const auto& label : recorded.labels) EXPECT_LE(label.size(), PULL_LINE_MAX_BYTES);
  // Index 0 is the start label; the flooded line comes next, cut to the bound, and the line after
  // it is read as usual.
  EXPECT_EQ(recorded.labels[1], std::string(PULL_LINE_MAX_BYTES, 'a'));
  EXPECT_EQ(recorded.labels.back(), "pulling 50%");

  // With a bound of 4, "ab" and the first two-byte character fill the line exactly. The rest is
  // dropped up to the newline, and "xy" starts a fresh line.
  PullLineSplitter splitter(4);
  // Two literals: "\xA9cd" would be read as one escape.
  EXPECT_EQ(splitter.feed("ab\xC3\xA9\xC3\xA9" "cd\nxy"), (std::vector<std::string>{"ab\xC3\xA9"}));
  EXPECT_EQ(splitter.finish(), std::optional<std::string>("xy"));
}

class OllamaStatusTest : public ::testing::Test {
 protected:
  // The server's port is known only at run time, so the address is built on each call.
  OllamaConfig config() const {
    OllamaConfig c;
    c.server_address = "http://127.0.0.1:" + std::to_string(server_.port());
    return c;
  }
  // One route whose answer the test changes (a route keeps its first handler).
  void SetUp() override {
    server_.handle("GET", "/api/tags", [this](const RecordedRequest&) {
      std::lock_guard lock(mutex_);
      return reply_;
    });
  }
  // Sets the reply for the requests that follow; the lock is shared with the route's handler,
  // which copies the reply out.
  void tags_answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    reply_ = ScriptedReply{status, std::move(body)};
  }
  std::mutex mutex_;
  ScriptedReply reply_;
  // Declared last and so destroyed first: its handler uses the mutex and the reply above.
  LoopbackHttpServer server_;
};

// Status 200 alone decides availability, even when the body cannot be read. Sizes are divided by
// 1073741824, so 536870912 gives 0.5, and a missing or null size gives 0.0. A missing name, a
// negative size or a fractional one empties the list instead.
TEST_F(OllamaStatusTest, RepliesBecomeAvailabilityAndModelSizes) {
  struct Case {
    int status;
    std::string body;
    std::string answer;
  } cases[] = {
      {200, R"({"models":[]})", R"({"available":true,"models":[]})"},
      {200, R"({"models":[{"name":"a","size":1073741824,"digest":"x"},{"name":"b"},{"name":"c","size":null},{"name":"d","size":536870912}],"extra":1})",
       R"({"available":true,"models":[{"name":"a","size_gb":1.0},{"name":"b","size_gb":0.0},{"name":"c","size_gb":0.0},{"name":"d","size_gb":0.5}]})"},
      {200, R"({"models":[{"size":1}]})", R"({"available":true,"models":[]})"},
      {200, R"({"models":[{"name":"a","size":-1}]})", R"({"available":true,"models":[]})"},
      {200, R"({"models":[{"name":"a","size":1.5}]})", R"({"available":true,"models":[]})"},
      {200, R"({"other":[]})", R"({"available":true,"models":[]})"},
      {200, "not json", R"({"available":true,"models":[]})"},
      {500, R"({"models":[]})", R"({"available":false,"models":[]})"},
      {404, "", R"({"available":false,"models":[]})"},
  };
  for (const auto& c : cases) {
    tags_answer(c.status, c.body);
    auto status = check_ollama_status(config());
    ASSERT_TRUE(status.is_ok()) << status.error();
    EXPECT_EQ(json::to_compact(*status), c.answer) << c.body;
  }
}

TEST_F(OllamaStatusTest, LogsWhatItFound) {
  testing::LogCapture logs;
  tags_answer(200, R"({"models":[]})");
  ASSERT_TRUE(check_ollama_status(config()).is_ok());
  EXPECT_TRUE(logs.contains("Checking Ollama availability at " + config().server_address + "/api/tags"));
  EXPECT_TRUE(logs.contains("Ollama available, 0 models found"));
  tags_answer(503, "");
  ASSERT_TRUE(check_ollama_status(config()).is_ok());
  EXPECT_TRUE(logs.contains("Ollama responded with status 503 Service Unavailable"));
  // An object where the list belongs is valid JSON but the wrong shape, and is logged as a parse
  // failure. Only the start of the message is compared, since the parser's detail follows it.
  tags_answer(200, R"({"models":{}})");
  ASSERT_TRUE(check_ollama_status(config()).is_ok());
  EXPECT_TRUE(logs.contains("Ollama responded but JSON parse failed: "));
}

TEST_F(OllamaStatusTest, NoServerAndASilentOneAreUnavailableWithinTheTimeout) {
  OllamaConfig closed;
  // The test counts on nothing listening on this port, so that the connection is refused.
  closed.server_address = "http://127.0.0.1:9";
  testing::LogCapture logs;
  auto status = check_ollama_status(closed);
  ASSERT_TRUE(status.is_ok());
  EXPECT_EQ(json::to_compact(*status), R"({"available":false,"models":[]})");
  EXPECT_TRUE(logs.contains("Ollama not reachable: "));

  // The server stays silent until the test lets it answer, after the
  // status has come back: the answer can only be the timeout's.
  std::promise<void> answer;
  // Shared, because a handler that is kept as a copyable function cannot hold a plain future.
  std::shared_future<void> may_answer = answer.get_future().share();
  LoopbackHttpServer silent;
  silent.handle("GET", "/api/tags", [may_answer](const RecordedRequest&) {
    // The limit lets the handler end even if the test never releases it.
    may_answer.wait_for(std::chrono::minutes(2));
    return ScriptedReply{200, R"({"models":[]})"};
  });
  auto c = config();
  c.server_address = "http://127.0.0.1:" + std::to_string(silent.port());
  c.status_timeout = std::chrono::milliseconds(300);
  auto slow = check_ollama_status(c);
  // Comes before the assertions, so a failed one cannot leave the handler waiting while its server
  // is destroyed.
  answer.set_value();
  ASSERT_TRUE(slow.is_ok());
  EXPECT_FALSE(slow->available);
}

TEST_F(OllamaStatusTest, WarmupSendsOneTokenRequestAndIgnoresTheOutcome) {
  std::string body;
  // Replies with an error on purpose: the warm-up must still report success and log that it is
  // done.
  server_.handle("POST", "/v1/chat/completions", [&body](const RecordedRequest& r) {
    body = r.body;
    return ScriptedReply{500, "{}"};
  });
  testing::LogCapture logs;
  EXPECT_TRUE(warmup_ollama_model("qwen3:0.6b", config()).is_ok());
  EXPECT_EQ(body, R"({"model":"qwen3:0.6b","messages":[{"role":"user","content":"hi"}],"max_tokens":1,"keep_alive":300})");
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("content-type"), std::optional<std::string>("application/json"));
  EXPECT_TRUE(logs.contains("[ollama] warming up model: qwen3:0.6b"));
  EXPECT_TRUE(logs.contains("[ollama] warmup done for qwen3:0.6b"));

  OllamaConfig closed;
  closed.server_address = "http://127.0.0.1:9";
  // A refused connection is no error to the caller either.
  EXPECT_TRUE(warmup_ollama_model("m", closed).is_ok());
}

TEST_F(OllamaStatusTest, WarmupRefusesAModelNameThatIsNotUtf8WithoutSending) {
  // The route would accept the request, so an empty request list shows that the name was refused
  // before sending.
  server_.handle("POST", "/v1/chat/completions", [](const RecordedRequest&) { return ScriptedReply{200, "{}"}; });
  // The byte 0xFF never occurs in valid UTF-8.
  auto warmed = warmup_ollama_model("qwen3\xff:0.6b", config());
  ASSERT_TRUE(warmed.is_err());
  EXPECT_EQ(warmed.error(), "Cannot warm up the Ollama model: the request's `model` is not valid UTF-8");
  EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
}  // namespace brindlow::llm::ollama
