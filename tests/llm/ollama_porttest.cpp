// The Ollama commands against the stand-in "ollama" program found through
// PATH: "serve" on the real port 11434, and "pull" with its output on both
// streams; through the dispatcher, with the events the front end gets.
#include "llm/ollama.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "common/runtime.h"
#include "command_kit/invoke_handler.h"
#include "commands/local_servers/commands.h"
#include "command_kit/command_declaration.h"
#include "llm/child_runs.h"
#include "shell/fake/fake_shell.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace brindlow::llm::ollama {
namespace {

namespace fs = std::filesystem;


class OllamaProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An unset PATH is kept as empty text, since a std::string must not be built from a null
    // pointer.
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    use_path(std::string(BRINDLOW_OLLAMA_STAND_IN_DIR) + ":/usr/bin:/bin");
    ::setenv("STAND_IN_OLLAMA_LOG", (root_ / "ollama.log").c_str(), 1);
    ::unsetenv("STAND_IN_OLLAMA_EXIT");
    ::unsetenv("STAND_IN_OLLAMA_EXTRA_LINES");
    dispatcher_ = std::make_unique<command_kit::CommandDispatcher>(
        app_, runtime_.get(),
        command_kit::entries_of(commands::local_servers::declarations(), AppPaths::under_root(root_.path())));
    shell_->set_command_handler([this](shell::CommandCall&& call) { return dispatcher_->invoke_handler(std::move(call)); });
  }
  void TearDown() override {
    // A test that failed halfway may have left a program running, so every recorded pid is killed;
    // for one that has already ended, kill just fails and the result is not looked at.
    for (const auto& line : lines("pid")) {
      const pid_t pid = std::stoi(line);
      ::kill(pid, SIGKILL);
    }
    // The handler holds this fixture's pointer and leads to the dispatcher, so it is taken away
    // before the runtime stops.
    shell_->set_command_handler(nullptr);
    runtime_->shutdown();
    ::setenv("PATH", saved_path_.c_str(), 1);
    // The port is fixed, so a server still answering here would make the next test's first status
    // check see it as available.
    EXPECT_TRUE(testing::wait_for([] { return !check_ollama_status().value().available; }));
  }
  void use_path(const std::string& path) { ::setenv("PATH", path.c_str(), 1); }

  // Waits up to 30 seconds for the answer. The pair is true with the result's JSON text, or false
  // with the error; "<no answer>" marks a timeout.
  std::pair<bool, std::string> call(const std::string& name, nlohmann::json args = nlohmann::json::object()) {
    auto answer = shell_->call_command(name, std::move(args), "main", std::chrono::seconds(30));
    if (!answer) return {false, "<no answer>"};
    return {answer->ok, answer->ok ? answer->json_text : answer->error};
  }
  // Reads the log afresh on each call. For kind "pid" the line "pid 42" gives "42"; the space in
  // the match keeps a kind from matching a longer word. With no log file the result is empty,
  // which is how tests show that the program never ran.
  std::vector<std::string> lines(const std::string& kind) {
    std::vector<std::string> out;
    std::ifstream in(root_ / "ollama.log");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(kind + " ", 0) == 0) out.push_back(line.substr(kind.size() + 1));
    }
    return out;
  }
  // name, then the payload as compact JSON.
  std::vector<std::pair<std::string, std::string>> events() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : shell_->emitted()) out.emplace_back(e.name, e.payload.dump());
    return out;
  }

  testing::TempDir root_;
  std::string saved_path_;
  std::shared_ptr<shell::fake::FakeShell> shell_ = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app_{shell_};
  // The dispatcher gets a plain pointer to this runtime. Members are destroyed in reverse order,
  // so the dispatcher has to stay declared below it.
  std::unique_ptr<AsyncRuntime> runtime_ = std::make_unique<AsyncRuntime>(AsyncRuntime::Options{1, 2});
  std::unique_ptr<command_kit::CommandDispatcher> dispatcher_;
};

bool is_zombie_or_gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The program's name stands in parentheses and may itself contain some, so the last one is
  // searched for. In "42 (ollama) Z 1" it is at index 10 and the state letter at 12.
  const auto close = content.rfind(')');
  return close != std::string::npos && content.size() > close + 2 && content[close + 2] == 'Z';
}

TEST_F(OllamaProgramTest, ServeStartsTheServerThatStatusAndWarmupThenReach) {
  EXPECT_EQ(call("check_ollama_status"), std::make_pair(true, std::string(R"({"available":false,"models":[]})")));
  EXPECT_EQ(call("start_ollama_serve"), std::make_pair(true, std::string("null")));
  // The server needs a moment to open its port after the command has answered, so the status is
  // polled.
  ASSERT_TRUE(testing::wait_for([] { return check_ollama_status().value().available; }));
  EXPECT_EQ(lines("argv"), std::vector<std::string>{R"(["serve"])"});
  EXPECT_EQ(call("check_ollama_status"),
            std::make_pair(true, std::string(R"({"available":true,"models":[{"name":"qwen3:0.6b","size_gb":1.0},{"name":"tiny:latest","size_gb":0.0}]})")));

  EXPECT_EQ(call("warmup_ollama_model", {{"model", "qwen3:0.6b"}}), std::make_pair(true, std::string("null")));
  EXPECT_EQ(lines("chat"),
            std::vector<std::string>{R"({"model":"qwen3:0.6b","messages":[{"role":"user","content":"hi"}],"max_tokens":1,"keep_alive":300})"});

  // The server runs on its own; once it ends, the reaper collects it.
  const pid_t pid = std::stoi(lines("pid").at(0));
  ::kill(pid, SIGKILL);
  // A killed child keeps its /proc entry as a zombie until its parent waits for it, so only the
  // entry's disappearance shows that it was collected.
  EXPECT_TRUE(testing::wait_for([&] { return !fs::exists("/proc/" + std::to_string(pid)); }))
      << "the ended server stayed a zombie: " << is_zombie_or_gone(pid);
}

TEST_F(OllamaProgramTest, PullReportsEveryLineOfBothStreamsAndTheEnd) {
  testing::LogCapture logs;
  EXPECT_EQ(call("pull_ollama_model", {{"model", "qwen3:0.6b"}}), std::make_pair(true, std::string("null")));
  EXPECT_EQ(lines("argv"), std::vector<std::string>{R"(["pull","qwen3:0.6b"])"});
  auto got = events();
  ASSERT_GE(got.size(), 6u);
  EXPECT_EQ(got.front(), std::make_pair(std::string("ollama-pull-progress"),
                                        nlohmann::ordered_json{{"label", ""}, {"pct", 0}}.dump()))
      << "the start, worded by the window";
  EXPECT_EQ(got.back(), std::make_pair(std::string("ollama-pull-done"), std::string(R"("qwen3:0.6b")")));
  // The stream order between stdout and stderr is the program's; compare as sets of labels.
  std::map<std::string, int> progress;
  // Leaves out the first and last events, checked above. The map keeps one entry per label, so a
  // repeated label leaves its last percentage.
  for (std::size_t i = 1; i + 1 < got.size(); ++i) {
    ASSERT_EQ(got[i].first, "ollama-pull-progress");
    auto payload = nlohmann::json::parse(got[i].second);
    EXPECT_EQ(payload.begin().key(), "label") << "label first";
    progress[payload["label"].get<std::string>()] = payload["pct"].get<int>();
  }
  const std::map<std::string, int> expected{
      {"pulling manifest", 0},
      {"pulling 8eeb52dfb3bb:  45% \xE2\x96\x95\xE2\x96\x88\xE2\x96\x8f 180 MB/400 MB", 45},
      {"pulling 8eeb52dfb3bb: 100% \xE2\x96\x95\xE2\x96\x88\xE2\x96\x8f 400 MB", 100},
      {"verifying sha256 digest", 0},
      {"success qwen3:0.6b", 0},
  };
  EXPECT_EQ(progress, expected);
  EXPECT_TRUE(logs.contains("ollama pull qwen3:0.6b completed"));
  EXPECT_TRUE(logs.contains("ollama pull: pulling manifest"));
}

TEST_F(OllamaProgramTest, PullWithMuchOutputOnBothStreamsDoesNotStall) {
  ::setenv("STAND_IN_OLLAMA_EXTRA_LINES", "20000", 1);  // far more than a pipe holds
  // If one stream were left unread, its pipe would fill, the program would block in its write, and
  // call() would give up after 30 seconds.
  EXPECT_EQ(call("pull_ollama_model", {{"model", "big"}}), std::make_pair(true, std::string("null")));
  EXPECT_GT(events().size(), 20000u);
}

TEST_F(OllamaProgramTest, FailedPullsAreTheErrorEventAndTheCommandsError) {
  struct Case {
    const char* exit_with;
    std::string message;
  } cases[] = {
      {"1", "ollama pull m failed (exit Some(1))"},
      {"kill", "ollama pull m failed (exit None)"},
  };
  for (const auto& c : cases) {
    // Without this, the second case could find the first one's error event as the last.
    shell_->clear_emitted();
    ::setenv("STAND_IN_OLLAMA_EXIT", c.exit_with, 1);
    EXPECT_EQ(call("pull_ollama_model", {{"model", "m"}}), std::make_pair(false, c.message));
    auto got = events();
    ASSERT_FALSE(got.empty());
    // The payload is a JSON string, so dump() adds the quotes the event carries.
    EXPECT_EQ(got.back(), std::make_pair(std::string("ollama-pull-error"), nlohmann::json(c.message).dump()));
  }
}

TEST_F(OllamaProgramTest, HungPullsLeaveTheServerStatusAnswered) {
  // As the application runs them: a registered runtime whose blocking pool
  // is smaller than the number of pulls, and the child runs a quit cancels.
  app_.manage(std::shared_ptr<AsyncRuntime>(runtime_.get(), [](AsyncRuntime*) {}));
  // The pulls are registered here so that cancel_all() below can reach them.
  auto runs = std::make_shared<ChildRuns>();
  app_.manage(runs);
  const fs::path hung = root_ / "hung";
  fs::create_directories(hung);
  // exec keeps the shell's pid, so the pid written to the log is the sleeping process's own, and
  // TearDown can kill it.
  testing::write_file(hung / "ollama",
                      "#!/bin/sh\necho \"pid $$\" >> \"$STAND_IN_OLLAMA_LOG\"\necho 'pulling manifest'\nexec sleep 300\n");
  fs::permissions(hung / "ollama", fs::perms::owner_all);
  use_path(hung.string() + ":/usr/bin:/bin");

  struct Answers {
    std::mutex mutex;
    std::vector<std::string> errors;
  };
  // Shared with each reply, so an answer that comes after a failed assertion has ended the test
  // still has somewhere to go.
  auto answers = std::make_shared<Answers>();
  constexpr std::size_t PULLS = 8;
  for (std::size_t i = 0; i < PULLS; ++i) {
    shell::CommandCall call;
    call.name = "pull_ollama_model";
    call.payload = nlohmann::json{{"model", "m" + std::to_string(i)}};
    call.window_label = "main";
    call.reply = shell::CommandReply([answers](shell::CommandAnswer a) {
      std::lock_guard lock(answers->mutex);
      answers->errors.push_back(a.ok ? "<ok>" : a.error);
    });
    // Handed over directly, since call() would wait for each pull's answer before starting the
    // next.
    ASSERT_TRUE(dispatcher_->invoke_handler(std::move(call)));
  }
  // No program ends on its own within this wait, so eight pid lines mean that all eight pulls run
  // at the same time.
  ASSERT_TRUE(testing::wait_for([&] { return lines("pid").size() == PULLS; }, std::chrono::seconds(30)))
      << lines("pid").size() << " of the pulls started";

  EXPECT_EQ(call("check_llama_server_status").first, true) << "the status waited behind the hung pulls";

  runs->cancel_all();
  ASSERT_TRUE(testing::wait_for([&] {
    std::lock_guard lock(answers->mutex);
    return answers->errors.size() == PULLS;
  }, std::chrono::seconds(30)));
  std::lock_guard lock(answers->mutex);
  // The prefix fits "m0" to "m7" alike, while "<ok>" from a pull that was not cancelled would fail
  // it.
  for (const auto& error : answers->errors) EXPECT_EQ(error.rfind("ollama pull m", 0), 0u) << error;
}

TEST_F(OllamaProgramTest, MissingProgramAndOptionLikeNamesAreRefused) {
  // This folder is never created, so the search through PATH finds nothing.
  use_path((root_ / "empty").string());
  const std::string not_found = "Ollama not found (tried \"ollama\"): No such file or directory (os error 2)";
  EXPECT_EQ(call("start_ollama_serve"), std::make_pair(false, not_found));
  EXPECT_EQ(call("pull_ollama_model", {{"model", "m"}}), std::make_pair(false, not_found));
  EXPECT_TRUE(events().empty()) << "no progress shown for a program that never ran";

  // The program can be found again, so the refusals below can only come from the name itself.
  // Passed on, "--insecure" would reach the program as an option.
  use_path(std::string(BRINDLOW_OLLAMA_STAND_IN_DIR));
  shell_->clear_emitted();
  EXPECT_EQ(call("pull_ollama_model", {{"model", "--insecure"}}),
            std::make_pair(false, std::string("Invalid Ollama model name: \"--insecure\"")));
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(lines("argv").empty());
  for (const char* blank : {"", "  "}) {
    EXPECT_EQ(call("pull_ollama_model", {{"model", blank}}),
              std::make_pair(false, std::string("Enter the name of an Ollama model to download")));
  }
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(lines("argv").empty()) << "an empty name is never sent to the program";
  auto missing = call("pull_ollama_model");
  EXPECT_FALSE(missing.first);
  EXPECT_EQ(missing.second.rfind("invalid args `model` for command `pull_ollama_model`", 0), 0u) << missing.second;
}

}  // namespace
}  // namespace brindlow::llm::ollama
