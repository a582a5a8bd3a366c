// The stand-in services' answers, read by the official client packages: if
// they parse there, the stand-ins answer in the real services' shapes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "support/build_paths.h"
#include "support/llm_stand_in.h"
#include "support/subprocess.h"

namespace brindlow::llm {
namespace {

namespace fs = std::filesystem;

constexpr const char* CLIENT_PACKAGES[] = {"openai@4.95.0", "@google/genai@1.8.0", "ollama@0.6.4"};

// The packages live in a test-only folder under the build tree, installed
// from the registry on first use.
fs::path npm_client_dir() { return fs::path(BRINDLOW_BINARY_DIR) / "npm-clients"; }

bool has_client_packages(const fs::path& dir) {
  return fs::exists(dir / "node_modules" / "ollama") && fs::exists(dir / "node_modules" / "openai") &&
         fs::exists(dir / "node_modules" / "@google" / "genai");
}

// Installed into a folder of this process's own and moved into place in one
// step, so a second test run at once never reads a half-made folder; the
// run that comes second keeps the first one's folder.
std::optional<std::string> ensure_client_packages() {
  const fs::path dir = npm_client_dir();
  if (has_client_packages(dir)) return std::nullopt;
  const fs::path own = dir.parent_path() / (dir.filename().string() + ".installing-" + std::to_string(::getpid()));
  fs::remove_all(own);
  fs::create_directories(own);
  std::vector<std::string> argv = {"/usr/bin/npm", "install", "--prefix", own.string(), "--no-audit",
                                   "--no-fund", "--ignore-scripts", "--no-save", "--silent"};
  for (const char* package : CLIENT_PACKAGES) argv.emplace_back(package);
  testing::ProcessOptions options;
  options.timeout_seconds = 300;
  const auto installed = testing::run_process(argv, options);
  if (installed.exit_code != 0) {
    fs::remove_all(own);
    return "npm install failed: " + installed.err;
  }
  std::error_code ec;
  if (fs::exists(dir) && !has_client_packages(dir)) fs::remove_all(dir, ec);  // an older, partial install
  fs::rename(own, dir, ec);
  if (ec) fs::remove_all(own);
  if (!has_client_packages(dir)) return "the client packages are not in " + dir.string();
  return std::nullopt;
}

TEST(NpmClients, ParseTheStandInAnswers) {
  if (!fs::exists("/usr/bin/node") || !fs::exists("/usr/bin/npm")) GTEST_SKIP() << "node and npm are not installed";
  if (auto problem = ensure_client_packages()) GTEST_SKIP() << *problem;
  // Beside the packages (node finds them from the script's folder), under a
  // name of this process's own.
  const fs::path script = npm_client_dir() / ("npm_clients_check." + std::to_string(::getpid()) + ".mjs");
  fs::copy_file(fs::path(BRINDLOW_SOURCE_DIR) / "tests/llm/npm_clients_check.mjs", script,
                fs::copy_options::overwrite_existing);
  struct RemoveScript {
    fs::path path;
    ~RemoveScript() {
      std::error_code ec;
      fs::remove(path, ec);
    }
  } remove_script{script};

  testing::LlmStandIn stand_in(testing::StandInCredential::Bearer, "sk-test");
  const auto run = testing::run_process({"/usr/bin/node", script.string(), stand_in.base_url(), stand_in.root_url(),
                                         stand_in.root_url()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(stand_in.refusals().empty()) << stand_in.refusals().front();
  const auto seen = nlohmann::json::parse(run.out);
  EXPECT_EQ(seen["openai_chat"], "HELLO THERE");
  EXPECT_EQ(seen["openai_finish"], "stop");
  EXPECT_EQ(seen["openai_models"], nlohmann::json::array({"stand-in-small"}));
  EXPECT_EQ(seen["gemini_text"], "HELLO GEMINI");
  EXPECT_EQ(seen["gemini_models"], nlohmann::json::array({"models/gemini-2.0-flash"}));
  EXPECT_EQ(seen["ollama_models"], nlohmann::json::array({"qwen3:0.6b"}));

  // The official clients' requests passed the same checks ours pass.
  ASSERT_EQ(stand_in.chat_requests().size(), 1u);
  EXPECT_EQ(stand_in.chat_requests()[0].raw.header("authorization"), "Bearer sk-test");
  ASSERT_EQ(stand_in.gemini_requests().size(), 1u);
  EXPECT_EQ(stand_in.gemini_requests()[0].raw.header("x-goog-api-key"), "sk-test");
}

}  // namespace
}  // namespace brindlow::llm
