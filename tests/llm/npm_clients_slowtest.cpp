// The stand-in services' answers, read by the official client packages: if
// they parse there, the stand-ins answer in the real services' shapes.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "support/llm_stand_in.h"
#include "support/subprocess.h"

namespace brindlow::llm {
namespace {

namespace fs = std::filesystem;

constexpr const char* CLIENT_PACKAGES[] = {"openai@4.95.0", "@google/genai@1.8.0", "ollama@0.6.4"};

// The packages live in a test-only folder under the build tree, installed
// from the registry on first use.
fs::path npm_client_dir() { return fs::path(BRINDLOW_BINARY_DIR) / "npm-clients"; }

std::optional<std::string> ensure_client_packages() {
  const fs::path dir = npm_client_dir();
  if (fs::exists(dir / "node_modules" / "ollama") && fs::exists(dir / "node_modules" / "openai") &&
      fs::exists(dir / "node_modules" / "@google" / "genai"))
    return std::nullopt;
  fs::create_directories(dir);
  std::vector<std::string> argv = {"/usr/bin/npm", "install", "--prefix", dir.string(), "--no-audit",
                                   "--no-fund", "--ignore-scripts", "--no-save", "--silent"};
  for (const char* package : CLIENT_PACKAGES) argv.emplace_back(package);
  testing::ProcessOptions options;
  options.timeout_seconds = 300;
  const auto installed = testing::run_process(argv, options);
  if (installed.exit_code != 0) return "npm install failed: " + installed.err;
  return std::nullopt;
}

TEST(NpmClients, ParseTheStandInAnswers) {
  if (!fs::exists("/usr/bin/node") || !fs::exists("/usr/bin/npm")) GTEST_SKIP() << "node and npm are not installed";
  if (auto problem = ensure_client_packages()) GTEST_SKIP() << *problem;
  const fs::path script = npm_client_dir() / "npm_clients_check.mjs";
  fs::copy_file(fs::path(BRINDLOW_SOURCE_DIR) / "tests/llm/npm_clients_check.mjs", script,
                fs::copy_options::overwrite_existing);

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
