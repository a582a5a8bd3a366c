#pragma once
// What the tests of the evaluation tool's command-line modes share: a
// context over a fake clock, an in-memory secret store, a scripted
// environment, a fresh working folder (with "../.env" inside the test's
// temp dir) and captured progress lines.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eval/postprocess_benchmark/eval_context.h"
#include "os/fake/memory_secret_store.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace brindlow::testing {

struct PostprocessFixture {
  TempDir root;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<os::MemorySecretStore> secrets = std::make_shared<os::MemorySecretStore>();
  std::map<std::string, std::string> env;
  std::shared_ptr<std::vector<std::string>> printed = std::make_shared<std::vector<std::string>>();

  PostprocessFixture() {
    std::filesystem::create_directories(work_dir());
    std::filesystem::create_directories(data_dir());
  }

  std::filesystem::path work_dir() const { return root.path() / "work"; }
  std::filesystem::path data_dir() const { return root.path() / "data"; }
  // The "../.env" the tool reads from the working folder.
  void write_env_file(const std::string& content) const { write_file(root.path() / ".env", content); }

  eval::postprocess_benchmark::EvalContext context() const {
    eval::postprocess_benchmark::EvalContext c;
    c.clock = clock;
    c.secrets = secrets;
    auto vars = env;
    c.env = [vars](std::string_view name) -> std::optional<std::string> {
      auto it = vars.find(std::string(name));
      if (it == vars.end()) return std::nullopt;
      return it->second;
    };
    c.working_dir = work_dir();
    c.data_dir = data_dir();
    auto lines = printed;
    c.print = [lines](std::string_view line) { lines->emplace_back(line); };
    return c;
  }

  std::chrono::seconds slept() const {
    return std::chrono::duration_cast<std::chrono::seconds>(clock->now() - (Clock::SteadyTime{} + std::chrono::hours(1)));
  }
};

}  // namespace brindlow::testing
