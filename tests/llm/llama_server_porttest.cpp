// The local language-model server against a stand-in program on the real
// port 8788 and a loopback download server: install, launch, health,
// warm-up, stop, and every progress event and label on the way.
#include "llm/llama_server.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <future>
#include <mutex>
#include <sstream>
#include <regex>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "common/http/client.h"
#include "common/runtime.h"
#include "app/command_registry.h"
#include "command_kit/invoke_handler.h"
#include "app/launch.h"
#include "commands/local_servers/commands.h"
#include "commands/local_servers/server.h"
#include "command_kit/command_declaration.h"
#include "llm/child_runs.h"
#include "dictation/dictation_seams.h"
#include "dictation/post_processing.h"
#include "security/sha256.h"
#include "shell/fake/fake_shell.h"
#include "support/archive_builder.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace brindlow::llm::llama_server {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackHttpServer;
using testing::ScriptedAsset;

// The accents are spelled as UTF-8 bytes. The literal is split before "chargement" because "c" is
// a hexadecimal digit: joined, `\xA9c` would be read as one escape that is too large for a
// character.
const std::string TELECHARGEMENT_MOTEUR = "T\xC3\xA9l\xC3\xA9" "chargement du moteur LLM\xE2\x80\xA6";
const std::string TELECHARGEMENT_MODELE = "T\xC3\xA9l\xC3\xA9" "chargement du mod\xC3\xA8le (~394 MB)\xE2\x80\xA6";
const std::string DEMARRAGE = "D\xC3\xA9marrage du moteur\xE2\x80\xA6";
// Set-up ends with this label when it finds the server already healthy, and with the ticked one
// below when it had to launch it.
const std::string PRET = "Moteur LLM pr\xC3\xAAt";
const std::string PRET_COCHE = "Moteur LLM pr\xC3\xAAt \xE2\x9C\x93";

bool port_answers() {
  http::Request request;
  request.url = "http://127.0.0.1:8788/health";
  request.timeout = std::chrono::milliseconds(300);
  return http::send(request).is_ok();
}

// A xorshift generator that keeps the low byte of each state. The same size and seed give the same
// bytes, so a test can call it once for the body and again for the digest. The state must not
// start at zero, which would yield nothing but zero bytes; the small seeds used here cannot bring
// it there.
std::string bytes_of_size(std::size_t n, unsigned seed) {
  std::string out(n, '\0');
  std::uint32_t x = 2463534242u + seed;
  for (auto& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return out;
}

// The body sits behind a shared pointer, so copies of the asset share the bytes. With `chunked`
// the reply declares no length, which sends the progress count to its fallback size.
ScriptedAsset asset_of(std::string body, bool chunked = false) {
  ScriptedAsset asset;
  asset.body = std::make_shared<std::string>(std::move(body));
  asset.chunked = chunked;
  return asset;
}

std::string stand_in_program() { return testing::read_file(BRINDLOW_LLAMA_STAND_IN); }

// A data folder, a download server with the archive and the model, and a
// server whose events are kept. Every test starts with nothing on 8788.
class LlamaServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(port_answers()) << "something already listens on 127.0.0.1:8788";
    ::setenv("STAND_IN_LLAMA_LOG", (root_ / "stand_in.log").c_str(), 1);
    ::setenv("STAND_IN_LLAMA_MODE", "serve", 1);
    ::setenv("STAND_IN_LLAMA_UNHEALTHY", "1", 1);
    // The program lies two folders deep beside another file, so the extraction has to pick it out
    // by name.
    set_archive({testing::directory_entry_of("build/"), testing::directory_entry_of("build/bin/"),
                 testing::file_entry_of("build/bin/libggml.so", "not the program"),
                 testing::file_entry_of("build/bin/llama-server", stand_in_program())});
    // 3 << 20 is 3,145,728 bytes, the "3 MB" that the progress labels count towards.
    set_model(bytes_of_size(3 << 20, 7));
  }

  void TearDown() override {
    // `server_` is empty when a test never called `make()`, as in the command tests, or when
    // `SetUp` stopped at its port check. GoogleTest runs `TearDown` in that case too.
    if (server_) server_->state()->shutdown();
    EXPECT_TRUE(testing::wait_for([] { return !port_answers(); })) << "the stand-in outlived the test";
  }

  // A route keeps its first script, so each new file gets a path of its own.
  void set_archive(const std::vector<testing::ArchiveEntry>& entries, bool chunked = false) {
    // The bytes and the path are kept as members because `config()` derives the digest and the URL
    // from them. A test that wants another archive must therefore call this before it builds its
    // configuration.
    archive_ = testing::build_tar_gz(entries, 1);
    // The counter is shared with `set_model`: `SetUp` makes "/llama-1.tar.gz" and "/model-2.gguf",
    // and a test that replaces the archive then gets "/llama-3.tar.gz".
    archive_path_ = "/llama-" + std::to_string(++n_assets_) + ".tar.gz";
    downloads_.serve(archive_path_, asset_of(archive_, chunked));
  }
  void set_model(std::string bytes, bool chunked = false) {
    model_ = std::move(bytes);
    model_path_ = "/model-" + std::to_string(++n_assets_) + ".gguf";
    downloads_.serve(model_path_, asset_of(model_, chunked));
  }

  // The digests and URLs are those of the files set at the time of the call. Tests change single
  // fields of the result to provoke a failure or to shorten a wait.
  LlamaServerConfig config() {
    LlamaServerConfig c;
    c.data_dir = root_ / "brindlow-llm";
    c.archive_url = downloads_.url(archive_path_);
    c.archive_sha256 = security::sha256_hex(archive_);
    c.model_url = downloads_.url(model_path_);
    c.model_sha256 = security::sha256_hex(model_);
    return c;
  }

  // Each call replaces the fixture's server, so a reference from an earlier call must not be used
  // afterwards. The progress callback may run on the thread of a set-up started with `std::async`,
  // hence the lock around the list.
  LlamaServer& make(LlamaServerConfig c) {
    server_ = std::make_shared<LlamaServer>(std::move(c), nullptr, [this](const SetupProgress& p) {
      std::lock_guard lock(mutex_);
      events_.push_back(p);
    });
    return *server_;
  }
  LlamaServer& make() { return make(config()); }

  // Returns a copy made under the lock, so a test can walk it while a set-up is still adding
  // events.
  std::vector<SetupProgress> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<SetupProgress> events_of(const std::string& step) {
    std::vector<SetupProgress> out;
    // Goes through `events()` and takes no lock of its own: the mutex is not recursive, and
    // locking it here as well would block for good.
    for (auto& e : events()) {
      if (e.step == step) out.push_back(e);
    }
    return out;
  }
  void clear_events() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  std::vector<std::string> stand_in_lines(const std::string& kind) {
    std::vector<std::string> out;
    if (!fs::exists(root_ / "stand_in.log")) return out;
    std::istringstream in(testing::read_file(root_ / "stand_in.log"));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(kind + " ", 0) == 0) out.push_back(line.substr(kind.size() + 1));
    }
    return out;
  }
  fs::path data_dir() const { return root_ / "brindlow-llm"; }
  // Puts both files in place so that set-up goes straight to the launch. The four-byte model does
  // not match the configured digest, and set-up still succeeds: files already present are not
  // hashed again. `copy_file` throws if the target exists, so a test can call this only once.
  void install_both() {
    fs::create_directories(data_dir() / "models");
    fs::copy_file(BRINDLOW_LLAMA_STAND_IN, data_dir() / "llama-server");
    testing::write_file(data_dir() / "models" / MODEL_FILE_NAME, "gguf");
  }

  testing::TempDir root_;
  LoopbackHttpServer downloads_;
  std::string archive_;
  std::string model_;
  std::string archive_path_;
  std::string model_path_;
  int n_assets_ = 0;
  std::shared_ptr<LlamaServer> server_;
  std::mutex mutex_;
  std::vector<SetupProgress> events_;
};

// Signal 0 delivers nothing and only looks the process up. A dead child that has not been waited
// for is still found, so `ESRCH` shows that it was reaped as well as killed.
bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// The stages build on one another: the server launched by the first call stays up for the second
// call and the status check, and is stopped only at the end. An `ASSERT` guards each value that
// later lines depend on.
TEST_F(LlamaServerTest, FirstSetupInstallsBothFilesLaunchesAndReportsEachStep) {
  testing::LogCapture logs;
  auto& server = make();
  auto port = server.ensure_llama_server();
  ASSERT_TRUE(port.is_ok()) << port.error();
  EXPECT_EQ(*port, 8788);

  // The program came out of its sub-folder, executable; nothing else did.
  const fs::path program = data_dir() / "llama-server";
  struct stat st {};
  ASSERT_EQ(::stat(program.c_str(), &st), 0);
  // The mask 07777 takes in the set-user, set-group and sticky bits, so the mode must be 0755 with
  // none of them.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_EQ(testing::read_file(program), stand_in_program());
  EXPECT_EQ(testing::read_file(data_dir() / "models" / MODEL_FILE_NAME), model_);
  std::vector<std::string> names;
  // The full listing shows that neither the library from the archive nor a temporary download file
  // stayed behind. Directory iteration has no fixed order, so the names are sorted before the
  // comparison.
  for (const auto& e : fs::recursive_directory_iterator(data_dir())) names.push_back(fs::relative(e.path(), data_dir()));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"llama-server", "models", "models/qwen3-0.6b-q4_k_m.gguf"}));

  // The exact command line.
  const auto argv = stand_in_lines("argv");
  ASSERT_EQ(argv.size(), 1u);
  const nlohmann::json expected_args = {"--host", "127.0.0.1", "--port", "8788", "--model",
                                        (data_dir() / "models" / MODEL_FILE_NAME).string(),
                                        "--ctx-size", "768", "--threads", "4", "--n-predict", "256", "-ngl", "0",
                                        "--parallel", "1", "--chat-template-kwargs", R"({"enable_thinking":false})"};
  // Both sides are compared as parsed JSON: spacing in the log does not matter, but the order of
  // the arguments does.
  EXPECT_EQ(nlohmann::json::parse(argv[0]), expected_args);

  // Events: each download starts at 0 and rises with whole-MiB labels
  // against the declared length; then the launch and the ready state.
  const auto binary = events_of("binary");
  ASSERT_GE(binary.size(), 2u);
  EXPECT_EQ(binary.front(), (SetupProgress{"binary", 0, TELECHARGEMENT_MOTEUR}));
  const auto model = events_of("model");
  ASSERT_EQ(model.front(), (SetupProgress{"model", 0, TELECHARGEMENT_MODELE}));
  ASSERT_GE(model.size(), 3u);
  // The loop starts at index 1 because the first event carries the start label and 0 %. After it
  // each event must be strictly higher than the one before: a percentage that has not moved is not
  // sent again. With 1 MiB of the 3 in, the figure is 33.
  std::uint8_t last = 0;
  for (std::size_t i = 1; i < model.size(); ++i) {
    EXPECT_GT(model[i].pct, last);
    EXPECT_LE(model[i].pct, 99);
    last = model[i].pct;
    EXPECT_TRUE(std::regex_match(model[i].label, std::regex("Mod\xC3\xA8le [0-3] MB / 3 MB"))) << model[i].label;
  }
  EXPECT_EQ(model.back().pct, 99) << "3 MiB of 3 MiB stays at 99 until verified";
  const auto all = events();
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[all.size() - 2], (SetupProgress{"starting", 99, DEMARRAGE}));
  EXPECT_EQ(all.back(), (SetupProgress{"done", 100, PRET_COCHE}));

  // The stand-in answers 503 once: healthy on a later poll, in 500 ms steps.
  std::smatch m;
  // The first poll comes after 500 ms and meets the 503, so 1000 ms is the earliest success. A
  // busy machine can only add further whole steps, which is why the remainder is tested and not an
  // exact time. The match refers into `line`, so its groups are read inside the loop.
  bool found = false;
  for (const auto& line : logs.messages()) {
    static const std::regex healthy(R"(\[llama-server\] healthy after (\d+)ms)");
    if (std::regex_match(line, m, healthy)) {
      found = true;
      EXPECT_EQ(std::stoi(m[1]) % 500, 0);
      EXPECT_GE(std::stoi(m[1]), 1000);
    }
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(logs.contains("[llama-server] binary extracted to \"" + program.string() + "\""));
  EXPECT_TRUE(logs.contains("[llama-server] model ready at \"" + (data_dir() / "models" / MODEL_FILE_NAME).string() + "\""));

  // A second call finds it healthy: one event, no second launch.
  const auto pid = server.state()->child_pid();
  ASSERT_TRUE(pid);
  clear_events();
  ASSERT_TRUE(server.ensure_llama_server().is_ok());
  EXPECT_EQ(events(), (std::vector<SetupProgress>{{"done", 100, PRET}}));
  EXPECT_EQ(stand_in_lines("argv").size(), 1u);
  EXPECT_EQ(downloads_.request_count(model_path_), 1u);

  auto status = server.status();
  EXPECT_TRUE(status.binary_ready && status.model_ready && status.server_running);

  // Stop: killed and reaped, the slot empty, nothing on the port.
  server.state()->shutdown();
  EXPECT_FALSE(server.state()->holds_child());
  EXPECT_TRUE(process_gone(*pid));
  EXPECT_TRUE(logs.contains("[llama-server] server stopped"));
  EXPECT_FALSE(server.is_server_healthy());
}

// The health wait's half second passes on a clock of the test's, once the
// stand-in listens: a program that is slow to start on a busy machine would
// otherwise miss the first poll and be logged as healthy after a second.
TEST_F(LlamaServerTest, FirstHealthyPollAfterHalfASecondIsLoggedAs500ms) {
  ::setenv("STAND_IN_LLAMA_UNHEALTHY", "0", 1);
  // With both files present no download runs, so the first sleeper on the test's clock is the
  // health wait.
  install_both();
  testing::LogCapture logs;
  auto clock = std::make_shared<testing::FakeClock>();
  auto c = config();
  c.clock = clock;
  auto& server = make(c);
  // The set-up needs a thread of its own, since it blocks until this one moves the clock.
  auto setup = std::async(std::launch::async, [&] { return server.ensure_llama_server(); });
  // A failed wait below stops the health wait, which would otherwise sleep
  // on the test's clock for good.
  struct StopOnExit {
    // Declared after `setup` and therefore destroyed before it. The order matters on a failed
    // `ASSERT`: the destructor of a `std::async` future waits for its task, and the task ends only
    // once the shutdown has broken off the health wait.
    LlamaServer& server;
    ~StopOnExit() { server.state()->shutdown(); }
  } stop_on_exit{server};
  ASSERT_TRUE(clock->wait_for_blocked_sleepers(1, std::chrono::minutes(2)));
  ASSERT_TRUE(testing::wait_for(port_answers, std::chrono::minutes(2))) << "the stand-in never listened";
  clock->advance(std::chrono::milliseconds(500));
  auto outcome = setup.get();
  ASSERT_TRUE(outcome.is_ok()) << outcome.error();
  EXPECT_EQ(events_of("binary").size() + events_of("model").size(), 0u);
  EXPECT_EQ(events().front(), (SetupProgress{"starting", 99, DEMARRAGE}));
  EXPECT_TRUE(logs.contains("[llama-server] healthy after 500ms"));
}

// Neither reply declares a length, so the archive is counted against 30 MB and the model against
// 450 MB, whatever their real sizes.
TEST_F(LlamaServerTest, ReplyWithoutLengthCountsAgainstTheFallbackSizes) {
  set_archive({testing::file_entry_of("llama-server", stand_in_program())}, /*chunked=*/true);
  set_model(bytes_of_size(5 << 20, 3), /*chunked=*/true);
  auto& server = make();
  ASSERT_TRUE(server.ensure_llama_server().is_ok());
  for (const auto& e : events_of("binary")) {
    // The start event at 0 % has a different label and is passed over.
    if (e.pct > 0) {
      EXPECT_TRUE(std::regex_match(e.label, std::regex(R"(Moteur \d+ MB / 30 MB)"))) << e.label;
    }
  }
  // 5 × 100 / 450 is 1.1, cut to 1. The start event and a single step are therefore the only two.
  const auto model = events_of("model");
  ASSERT_EQ(model.size(), 2u) << "5 MiB of 450 MiB is 1 %";
  // 1 % is reached at 4.5 MiB, shown in whole MiB.
  EXPECT_EQ(model[1].pct, 1);
  EXPECT_EQ(model[1].label, "Mod\xC3\xA8le 4 MB / 450 MB");
}

// The last argument of the download is the fallback size, here 1 MiB for a body of 3 MiB. The raw
// figure would pass 100 %, so it is held at 99. As only a rise is reported, 99 is sent once and
// the label stays as it was at that moment, although two more MiB follow.
TEST_F(LlamaServerTest, ProgressStaysAt99WhenTheBodyOutgrowsTheFallback) {
  downloads_.serve("/big.bin", asset_of(bytes_of_size(3 << 20, 9), /*chunked=*/true));
  auto& server = make();
  const auto body = bytes_of_size(3 << 20, 9);
  auto outcome = server.download_with_progress(downloads_.url("/big.bin"), root_ / "big.bin", security::sha256_hex(body),
                                               "binary", 1 << 20);
  ASSERT_TRUE(outcome.is_ok()) << outcome.error();
  const auto binary = events_of("binary");
  ASSERT_FALSE(binary.empty());
  EXPECT_EQ(binary.back().pct, 99);
  EXPECT_EQ(std::count_if(binary.begin(), binary.end(), [](auto& e) { return e.pct == 99; }), 1);
  EXPECT_TRUE(std::regex_match(binary.back().label, std::regex(R"(Moteur \d MB / 1 MB)"))) << binary.back().label;
  // A binary download is made executable in place.
  struct stat st {};
  ASSERT_EQ(::stat((root_ / "big.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(LlamaServerTest, DownloadFailuresNameTheirCauseAndInstallNothing) {
  downloads_.respond_status("/gone", 404);
  downloads_.serve("/file", asset_of("payload"));
  const std::string good = security::sha256_hex("payload");
  std::string upper = good;
  // `toupper` is undefined for negative values, which a plain `char` may hold, hence the cast.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string closed_url = "http://127.0.0.1:9/file";
  // An absent digest and a blank one both count as missing. "abc" has the wrong length, and 64
  // times "g" has the right length but is not hexadecimal. The last case succeeds with spaces and
  // capitals, so a digest is trimmed and compared without regard to case. An empty `path` selects
  // the closed port.
  struct Case {
    std::string path;
    std::optional<std::string> digest;
    std::string kind;
    std::string error_prefix;  // empty: succeeds
  } cases[] = {
      {"/file", std::nullopt, "binary", "binary download is missing expected SHA-256"},
      {"/file", "  \t", "model", "model download is missing expected SHA-256"},
      {"/file", "abc", "model", "model download has an invalid expected SHA-256"},
      {"/file", std::string(64, 'g'), "model", "model download has an invalid expected SHA-256"},
      {"/gone", good, "model", "HTTP 404 Not Found downloading " + downloads_.url("/gone")},
      {"", good, "model", "Download failed: "},
      {"/file", std::string(64, '0'), "model",
       "model download SHA-256 mismatch: expected " + std::string(64, '0') + ", got " + good},
      {"/file", " " + upper + "\n", "model", ""},
  };
  auto& server = make();
  for (const auto& c : cases) {
    const fs::path dest = root_ / "out" / "m.gguf";
    std::error_code ignored;
    // Removes what an earlier case may have left, so that the existence check below speaks for
    // this case alone. The file is usually absent, and the error code overload keeps that from
    // throwing.
    fs::remove(dest, ignored);
    auto outcome = server.download_with_progress(c.path.empty() ? closed_url : downloads_.url(c.path), dest, c.digest,
                                                 c.kind, 100);
    if (c.error_prefix.empty()) {
      EXPECT_TRUE(outcome.is_ok()) << outcome.error();
      EXPECT_EQ(testing::read_file(dest), "payload");
    } else {
      ASSERT_TRUE(outcome.is_err()) << c.error_prefix;
      // Only the beginning is compared, because the text after "Download failed: " comes from the
      // failed connection and can vary.
      EXPECT_EQ(outcome.error().rfind(c.error_prefix, 0), 0u) << outcome.error();
      EXPECT_FALSE(fs::exists(dest)) << c.error_prefix;
    }
    // The temporary name replaces the extension, "m.gguf" giving "m.tmp". It must be gone after a
    // success as well as after a failure.
    EXPECT_FALSE(fs::exists(root_ / "out" / "m.tmp")) << c.error_prefix;
  }
}

TEST_F(LlamaServerTest, DigestMismatchRemovesTheFileAndTheNextCallDownloadsAgain) {
  install_both();
  // Leaves the program installed and only the model to fetch, which is why the archive is never
  // requested in this test.
  fs::remove(data_dir() / "models" / MODEL_FILE_NAME);
  auto wrong = config();
  wrong.model_sha256 = std::string(64, 'a');
  auto& server = make(wrong);
  auto first = server.ensure_llama_server();
  ASSERT_TRUE(first.is_err());
  EXPECT_EQ(first.error(), "model download SHA-256 mismatch: expected " + std::string(64, 'a') + ", got " +
                               security::sha256_hex(model_));
  EXPECT_FALSE(fs::exists(data_dir() / "models" / "qwen3-0.6b-q4_k_m.tmp"));
  EXPECT_FALSE(server.is_model_ready());
  EXPECT_TRUE(stand_in_lines("argv").empty()) << "nothing is launched after a failed install";

  // The new server has the right digest but the same data folder and model path. The second
  // request on that path shows that nothing of the rejected file was reused.
  auto& fixed = make();
  ASSERT_TRUE(fixed.ensure_llama_server().is_ok());
  EXPECT_EQ(downloads_.request_count(model_path_), 2u);
  EXPECT_EQ(downloads_.request_count(archive_path_), 0u) << "the program was already there";
}

// The limit applies to the gap between pieces of data and not to the whole transfer. The stalled
// reply sends 64 of its 256 KiB and then nothing for a second, and fails. The slow one takes more
// than twice the limit in total but delivers every 300 ms, and finishes.
TEST_F(LlamaServerTest, StalledTransferFailsAfterTheStallLimitButASlowOneFinishes) {
  auto stalled = asset_of(bytes_of_size(256 << 10, 1));
  stalled.stall_after_bytes = 64 << 10;
  downloads_.serve("/stalled", stalled);
  auto slow = asset_of(bytes_of_size(64 << 10, 2));
  slow.chunk_bytes = 8 << 10;
  slow.chunk_delay = std::chrono::milliseconds(300);  // 2.4 s in all, never 1 s without data
  downloads_.serve("/slow", slow);
  auto c = config();
  c.download_stall_limit = std::chrono::milliseconds(1000);
  auto& server = make(c);
  // The digest is well formed but belongs to no body served here. It is not reached, because the
  // stall ends the transfer first.
  auto outcome = server.download_with_progress(downloads_.url("/stalled"), root_ / "s.gguf", std::string(64, 'a'),
                                               "model", 100);
  // Done before the `ASSERT`, which would leave the test with the reply still held.
  downloads_.release_stall();
  ASSERT_TRUE(outcome.is_err());
  EXPECT_EQ(outcome.error(), "Stream error: no data received for 1 s");
  auto finished = server.download_with_progress(downloads_.url("/slow"), root_ / "slow.gguf",
                                                security::sha256_hex(bytes_of_size(64 << 10, 2)), "model", 100);
  EXPECT_TRUE(finished.is_ok()) << finished.error();
}

// An entry counts as the program only if it is a file whose last path part is exactly
// "llama-server". The folder of that name, the file inside it and the longer name all fail this.
// Finding no match is not an error of the install step; it shows only when the launch looks for
// the file.
TEST_F(LlamaServerTest, ArchiveWithoutTheProgramInstallsNothingAndTheLaunchFails) {
  // A folder of that name is not the program either.
  set_archive({testing::directory_entry_of("x/llama-server/"), testing::file_entry_of("x/llama-server/readme", "r"),
               testing::file_entry_of("x/llama-server-old", "o")});
  auto& server = make();
  auto outcome = server.ensure_llama_server();
  ASSERT_TRUE(outcome.is_err());
  EXPECT_EQ(outcome.error(), "Failed to start llama-server: No such file or directory (os error 2)");
  EXPECT_FALSE(server.is_binary_ready());
  EXPECT_TRUE(server.is_model_ready()) << "the model step still ran";
  EXPECT_FALSE(fs::exists(data_dir() / "llama-server-download.tmp"));
  EXPECT_FALSE(server.state()->holds_child());
}

TEST_F(LlamaServerTest, ServerThatExitsDuringStartIsReportedAndForgotten) {
  ::setenv("STAND_IN_LLAMA_MODE", "crash", 1);
  install_both();
  testing::LogCapture logs;
  auto& server = make();
  const auto started = std::chrono::steady_clock::now();
  auto outcome = server.ensure_llama_server();
  ASSERT_TRUE(outcome.is_err());
  EXPECT_EQ(outcome.error(), "llama-server crashed at startup (exit status: 3)");
  // The exit is noticed at the first health poll, so even a program that ends at once is reported
  // no sooner than one poll interval after the call.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
  EXPECT_FALSE(server.state()->holds_child());
  EXPECT_TRUE(logs.contains("[llama-server] process exited with exit status: 3"));
}

// Another program on the port, answering /health or not, is never taken
// for the application's server: set-up says whose the port is and launches
// nothing, and the status does not report it running.
TEST_F(LlamaServerTest, AnotherProgramOnThePortIsReportedAndNothingIsLaunched) {
  install_both();
  for (const char* mode : {"serve", "silent"}) {
    SCOPED_TRACE(mode);
    ::setenv("STAND_IN_LLAMA_MODE", mode, 1);
    ::setenv("STAND_IN_LLAMA_UNHEALTHY", "0", 1);
    // The foreign program gets a log of its own, and the variable is set back right after the
    // spawn. The running process keeps the environment it started with, so "stand_in.log" can only
    // gain a line if the server under test launches something.
    const fs::path foreign_log = root_ / (std::string("foreign-") + mode + ".log");
    ::setenv("STAND_IN_LLAMA_LOG", foreign_log.c_str(), 1);
    auto foreign = spawn_child(BRINDLOW_LLAMA_STAND_IN, {"--host", "127.0.0.1", "--port", "8788", "--model", "m"},
                               SpawnOptions{});
    ::setenv("STAND_IN_LLAMA_LOG", (root_ / "stand_in.log").c_str(), 1);
    ASSERT_TRUE(foreign.is_ok()) << foreign.error();
    ASSERT_TRUE(testing::wait_for([] { return port_answers(); }));
    // The answer depends on the process asked about: for the foreign pid the port is held by that
    // process, while the server, which owns no child, sees the same listener as `Other`.
    EXPECT_EQ(port_listener(8788, foreign->child.pid), PortListener::Process);

    testing::LogCapture logs;
    auto& server = make();
    // In "serve" mode the foreign program passes the health check, so health alone cannot tell
    // whose server it is. Set-up and status need the port's holder as well.
    EXPECT_EQ(server.is_server_healthy(), std::string(mode) == "serve");
    EXPECT_EQ(server.port_holder(), PortListener::Other);
    auto outcome = server.ensure_llama_server();
    ASSERT_TRUE(outcome.is_err());
    EXPECT_EQ(outcome.error(), port_taken_message());
    // The comparison above would accept any wording the function returns; the literal fixes the
    // text.
    EXPECT_EQ(outcome.error(), "Port 8788 on 127.0.0.1 is taken by another program, so the local language model "
                               "cannot run there: close that program and try again");
    EXPECT_TRUE(logs.contains("[llama-server] " + port_taken_message()));
    EXPECT_FALSE(server.state()->holds_child());
    EXPECT_TRUE(stand_in_lines("argv").empty()) << "a server was launched beside the other program";
    EXPECT_FALSE(server.status().server_running);

    // The port must be free again before the next mode starts its own foreign program, so the loop
    // waits until nothing answers.
    kill_and_reap(foreign->child);
    ASSERT_TRUE(testing::wait_for([] { return !port_answers(); }));
    EXPECT_EQ(server.port_holder(), PortListener::None);
  }
}

TEST_F(LlamaServerTest, ServerThatNeverBecomesHealthyIsStoppedAtTheBound) {
  ::setenv("STAND_IN_LLAMA_MODE", "silent", 1);
  install_both();
  auto c = config();
  // Four polls of 200 ms give the 800 ms named in the error, in place of the default minute.
  c.health_poll_interval = std::chrono::milliseconds(200);
  c.max_health_polls = 4;
  auto& server = make(c);
  auto outcome = server.ensure_llama_server();
  ASSERT_TRUE(outcome.is_err());
  EXPECT_EQ(outcome.error(), "llama-server did not become healthy within 800ms");
  EXPECT_FALSE(server.state()->holds_child());
  // One launch line shows that the server was not started a second time after the bound had
  // passed.
  EXPECT_EQ(stand_in_lines("argv").size(), 1u);
  // TearDown checks that the killed stand-in no longer listens.
}

TEST_F(LlamaServerTest, AStopDuringTheHealthWaitEndsTheSetUp) {
  ::setenv("STAND_IN_LLAMA_MODE", "silent", 1);
  install_both();
  auto& server = make();  // the default bound: 120 polls of 500 ms
  auto setup = std::async(std::launch::async, [&] { return server.ensure_llama_server(); });
  // A stop is only meaningful once the child is in its slot; an earlier one would find nothing to
  // kill.
  ASSERT_TRUE(testing::wait_for([&] { return server.state()->holds_child(); }, std::chrono::seconds(10)));
  const pid_t pid = *server.state()->child_pid();
  server.state()->shutdown();
  // The default bound is 120 × 500 ms, a full minute. Returning within ten seconds therefore shows
  // that the stop ended the wait, and not the bound.
  ASSERT_EQ(setup.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto outcome = setup.get();
  ASSERT_TRUE(outcome.is_err());
  EXPECT_EQ(outcome.error(), "llama-server was stopped before it became healthy");
  EXPECT_TRUE(process_gone(pid));
}

// Whichever call comes second must wait for the first and then use its server. Two launches would
// show as two "argv" lines and two "starting" events.
TEST_F(LlamaServerTest, ConcurrentStartsLaunchOneServer) {
  install_both();
  auto& server = make();
  auto a = std::async(std::launch::async, [&] { return server.ensure_llama_server(); });
  auto b = std::async(std::launch::async, [&] { return server.ensure_llama_server(); });
  auto ra = a.get();
  auto rb = b.get();
  ASSERT_TRUE(ra.is_ok()) << ra.error();
  ASSERT_TRUE(rb.is_ok()) << rb.error();
  EXPECT_EQ(stand_in_lines("argv").size(), 1u);
  EXPECT_EQ(events_of("starting").size(), 1u);
}

TEST_F(LlamaServerTest, OwnedServerThatDiedIsReapedBeforeTheNextLaunch) {
  ::setenv("STAND_IN_LLAMA_UNHEALTHY", "0", 1);
  install_both();
  auto& server = make();
  ASSERT_TRUE(server.ensure_llama_server().is_ok());
  // The pid is kept because the slot will hold the replacement's. The signal on the next line
  // freezes the process without ending it: its listening socket stays open, so a new server can
  // take the port only after this child has been killed.
  const auto first = *server.state()->child_pid();
  ::kill(first, SIGSTOP);  // alive but no longer answering
  ASSERT_TRUE(testing::wait_for([&] { return !server.is_server_healthy(); }));
  ASSERT_TRUE(server.ensure_llama_server().is_ok());
  EXPECT_NE(*server.state()->child_pid(), first);
  EXPECT_TRUE(process_gone(first)) << "the replaced child was killed and reaped";
}

TEST_F(LlamaServerTest, StartForTranscriptionLaunchesAndWarmsUpOnlyWhenInstalled) {
  auto& server = make();
  // The callback stands for whatever runs background work. Here it only counts, so a task handed
  // over for an incomplete installation would be noticed without being run.
  int spawned = 0;
  server.start_for_transcription([&](std::function<void()>) { ++spawned; });
  EXPECT_EQ(spawned, 0) << "nothing is installed: no task, no download";
  fs::create_directories(data_dir());
  fs::copy_file(BRINDLOW_LLAMA_STAND_IN, data_dir() / "llama-server");
  server.start_for_transcription([&](std::function<void()>) { ++spawned; });
  EXPECT_EQ(spawned, 0) << "the model is missing";
  EXPECT_EQ(downloads_.requests().size(), 0u);

  testing::write_file(data_dir() / "models" / MODEL_FILE_NAME, "gguf");
  std::function<void()> task;
  // The task is kept and then run on this thread, so launch and warm-up are over when it returns
  // and the log can be read without waiting.
  server.start_for_transcription([&](std::function<void()> t) { task = std::move(t); });
  ASSERT_TRUE(task);
  task();
  const auto chats = stand_in_lines("chat");
  ASSERT_EQ(chats.size(), 1u);
  // The warm-up asks for a single token, enough to make the model answer once.
  EXPECT_EQ(chats[0], R"({"model":"qwen3:0.6b","messages":[{"role":"user","content":"hi"}],"max_tokens":1})");
}

TEST_F(LlamaServerTest, StartForTranscriptionLogsAFailedStart) {
  ::setenv("STAND_IN_LLAMA_MODE", "crash", 1);
  install_both();
  testing::LogCapture logs;
  auto& server = make();
  // The task runs inside the call, so its log line is there for the next check. The caller gets no
  // result, which makes the log the only place where the failure shows.
  server.start_for_transcription([](std::function<void()> t) { t(); });
  EXPECT_TRUE(logs.contains("[llama-server] start_for_transcription failed: llama-server crashed at startup (exit status: 3)"));
  EXPECT_TRUE(stand_in_lines("chat").empty());
}

// The commands and the views start-up registers, through the dispatcher.
class LlamaCommandsTest : public LlamaServerTest {
 protected:
  // Builds the configuration when called, so a test that swaps the archive has to do so first. The
  // data folder can be chosen, while the files still come from the fixture's download server.
  void wire(const fs::path& data) {
    auto c = config();
    c.data_dir = data;
    state_ = commands::local_servers::install_local_model_server(app_, c);
    app_.manage(state_);
    // The runtime belongs to the fixture's `unique_ptr`. The shared pointer given to the
    // application has a deleter that does nothing, since a real one would delete the runtime
    // twice.
    app_.manage(std::shared_ptr<AsyncRuntime>(runtime_.get(), [](AsyncRuntime*) {}));
    dispatcher_ = std::make_unique<command_kit::CommandDispatcher>(
        app_, runtime_.get(),
        command_kit::entries_of(commands::local_servers::declarations(), AppPaths::under_root(root_.path())));
    shell_->set_command_handler([this](shell::CommandCall&& call) { return dispatcher_->invoke_handler(std::move(call)); });
  }
  void TearDown() override {
    // The server is stopped first, which ends a health wait still in progress on the runtime. Then
    // no new command can come in, and only then is the runtime shut down. The base class checks
    // last that the port is free. `state_` is empty if `wire` was never called.
    if (state_) state_->shutdown();
    shell_->set_command_handler(nullptr);
    runtime_->shutdown();
    LlamaServerTest::TearDown();
  }
  // Pairs the success flag with the JSON text or the error message. A command without a result
  // gives the text "null", and no answer within 30 seconds counts as a failure.
  std::pair<bool, std::string> call(const std::string& name) {
    auto answer = shell_->call_command(name, nlohmann::json::object(), "main", std::chrono::seconds(30));
    if (!answer) return {false, "<no answer>"};
    return {answer->ok, answer->ok ? answer->json_text : answer->error};
  }

  // The order of these members matters: the application is built from the shell, and the
  // dispatcher, which points to the runtime, comes last and so is destroyed first.
  std::shared_ptr<shell::fake::FakeShell> shell_ = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app_{shell_};
  std::unique_ptr<AsyncRuntime> runtime_ = std::make_unique<AsyncRuntime>(AsyncRuntime::Options{1, 2});
  std::shared_ptr<LlamaServerState> state_;
  std::unique_ptr<command_kit::CommandDispatcher> dispatcher_;
};

TEST_F(LlamaCommandsTest, StatusAndStopWithNothingInstalled) {
  wire(data_dir());
  testing::LogCapture logs;
  EXPECT_EQ(call("check_llama_server_status"),
            std::make_pair(true, std::string(R"({"binary_ready":false,"model_ready":false,"server_running":false,"port":8788})")));
  EXPECT_EQ(call("stop_llama_server"), std::make_pair(true, std::string("null")));
  // Stopping when no child is held must also be silent: the log may not claim that a server was
  // stopped.
  for (const auto& line : logs.messages()) EXPECT_EQ(line.find("llama-server"), std::string::npos) << line;
}

TEST_F(LlamaCommandsTest, SetupEmitsProgressEventsAndTheViewsStartAndStopTheServer) {
  wire(data_dir());
  EXPECT_EQ(call("setup_llama_server"), std::make_pair(true, std::string("null")));
  const auto emitted = shell_->emitted();
  ASSERT_FALSE(emitted.empty());
  for (const auto& e : emitted) EXPECT_EQ(e.name, "llm-setup-progress");
  EXPECT_EQ(emitted.front().payload.dump(),
            shell::Json({{"step", "binary"}, {"pct", 0}, {"label", TELECHARGEMENT_MOTEUR}}).dump());
  EXPECT_EQ(emitted.back().payload.dump(), shell::Json({{"step", "done"}, {"pct", 100}, {"label", PRET_COCHE}}).dump());
  EXPECT_EQ(call("check_llama_server_status"),
            std::make_pair(true, std::string(R"({"binary_ready":true,"model_ready":true,"server_running":true,"port":8788})")));

  // The post-processing pipeline's view stops it.
  auto stop = app_.try_state<dictation::post_processing::LocalLlmServer>();
  ASSERT_TRUE(stop);
  stop->shutdown();
  EXPECT_FALSE(state_->holds_child());
  EXPECT_TRUE(testing::wait_for([] { return !port_answers(); }));

  // The dictation start's view starts it again in the background.
  auto prewarm = app_.try_state<dictation::LocalModelServerPrewarm>();
  ASSERT_TRUE(prewarm);
  prewarm->start_for_transcription();
  // The start runs on the runtime's threads, so the test has to wait. The chat line can appear
  // only after the new server is up, which makes it proof of both launch and warm-up.
  EXPECT_TRUE(testing::wait_for([&] { return stand_in_lines("chat").size() == 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(call("stop_llama_server"), std::make_pair(true, std::string("null")));
  EXPECT_FALSE(state_->holds_child());
}

TEST_F(LlamaCommandsTest, SetupFailureIsTheCommandsError) {
  // Replaced before `wire`, which reads the path to build the archive's URL. The digest stays well
  // formed, so the HTTP status is the failure that is met.
  archive_path_ = "/failing.tar.gz";
  downloads_.respond_status(archive_path_, 500);
  wire(data_dir());
  auto answer = call("setup_llama_server");
  EXPECT_FALSE(answer.first);
  EXPECT_EQ(answer.second, "HTTP 500 Internal Server Error downloading " + downloads_.url(archive_path_));
}

TEST(LocalServerExit, TheApplicationsExitStopsTheOwnedServer) {
  auto shell = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app(shell);
  auto state = std::make_shared<LlamaServerState>();
  app.manage(state);
  // The sleep outlasts the test, so the process can be gone only because the exit handler killed
  // it.
  auto child = spawn_child("/bin/sleep", {"30"}, SpawnOptions{});
  ASSERT_TRUE(child.is_ok()) << child.error();
  state->store(child->child);
  // A pull in progress: a child run whose program started a helper of its own.
  auto runs = std::make_shared<ChildRuns>();
  app.manage(runs);
  auto run = runs->begin();
  // The shell puts one sleep in the background and then turns itself into the other. The pid thus
  // belongs to the second sleep, and the helper is a separate process in the same group, which
  // killing the pid alone would miss.
  auto pull = spawn_child("/bin/sh", {"-c", "sleep 30 & exec sleep 30"}, SpawnOptions{});
  ASSERT_TRUE(pull.is_ok()) << pull.error();
  run->adopt(pull->child);
  app::handle_run_event(app, shell::RunEvent::Exit);
  EXPECT_FALSE(state->holds_child());
  EXPECT_TRUE(process_gone(child->child.pid));
  EXPECT_TRUE(run->cancelled());
  // The exit kills the run's program but does not reap it, so the test collects it here and can
  // read the signal. This has to come before the group check below, because a process not yet
  // waited for still counts as a member of its group.
  auto ended = wait_for(pull->child);
  ASSERT_TRUE(ended.is_ok());
  EXPECT_EQ(ended->signal, SIGKILL);
  // The helper went with its group: nothing is left in it.
  EXPECT_TRUE(testing::wait_for([&] { return ::kill(-pull->child.pid, 0) != 0 && errno == ESRCH; }));
  // A run that begins after the exit is cancelled at once.
  EXPECT_TRUE(runs->begin()->cancelled());
}

TEST(LocalServerCommandRegistry, TheProgramServesAllSevenCommandsAsynchronously) {
  // The default paths are enough, since the entries are only looked at and no command is invoked.
  auto commands = app::registered_commands(AppPaths{});
  for (auto name : {"setup_llama_server", "check_llama_server_status", "stop_llama_server", "check_ollama_status",
                    "start_ollama_serve", "pull_ollama_model", "warmup_ollama_model"}) {
    auto found = std::find_if(commands.begin(), commands.end(), [&](const command_kit::CommandEntry& e) { return e.name == name; });
    // Ends the test when a name is missing, before the next line dereferences the iterator.
    ASSERT_NE(found, commands.end()) << name;
    EXPECT_EQ(found->mode, command_kit::CommandMode::Async) << name;
  }
}

}  // namespace
}  // namespace brindlow::llm::llama_server
