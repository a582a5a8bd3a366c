/*
 * Runs real shell scripts from a temporary directory to pin down how dictated text reaches an
 * external script and how failures are worded. Most tests go through clipboard::paste, with
 * settings and facilities taken from a shared fixture. The last two call the bounded runner
 * directly, so they can choose the output cap and the time limit themselves. Expected messages are
 * compared in full, so any change of wording there must be matched here.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "insertion_fixture.h"
#include "insertion/clipboard.h"
#include "security/external_script.h"
#include "support/temp_dir.h"

namespace brindlow::insertion {
namespace {

using settings::PasteMethod;

class ExternalScriptPaste : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::InsertionFixture fx;

  // Returns the canonical path because tests compare it literally with the path quoted in errors;
  // a symlink in the temporary directory's path could otherwise make the two differ.
  std::string script(const std::string& name, const std::string& body, mode_t mode = 0755) {
    auto path = dir / name;
    testing::write_file(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), mode);
    return std::filesystem::canonical(path).string();
  }
  // Overwrites the configured path on each call, so a test that needs it unset has to call
  // clipboard::paste itself.
  Result<void> paste_with(const std::string& path, std::string text = "dictated text") {
    fx.settings.paste_method = PasteMethod::ExternalScript;
    fx.settings.external_script_path = path;
    return clipboard::paste(std::move(text), fx.app);
  }
};

TEST_F(ExternalScriptPaste, RunsTheScriptWithTheTextAsItsOnlyArgument) {
  auto out = dir / "got.txt";
  // The script records its argument count and first argument, so text split into words would show
  // a count other than 1.
  auto path = script("ok.sh", "printf '%s|%s' \"$#\" \"$1\" > '" + out.string() + "'\n");
  fx.settings.append_trailing_space = true;
  // The quotes, $HOME and semicolon would change or vanish if a shell parsed the text. The
  // expected output ends in "/ " because the trailing space is added before the script runs.
  auto r = paste_with(path, "a 'quoted' $HOME; rm -rf /");
  ASSERT_TRUE(r.is_ok()) << r.error();
  EXPECT_EQ(testing::read_file(out), "1|a 'quoted' $HOME; rm -rf / ");
  EXPECT_TRUE(fx.keyboard->lines().empty());
  EXPECT_TRUE(fx.clipboard->writes().empty());
}

TEST_F(ExternalScriptPaste, FailuresNameTheScriptAndItsTrimmedOutput) {
  struct Case {
    const char* name;
    std::string body;
    std::string ending;
  };
  // A script killed by a signal has no exit code, hence None. Octal \377 is byte 0xFF, which is
  // never valid UTF-8, so it comes back as U+FFFD.
  const Case cases[] = {
      {"exit 3", "echo bad >&2\nexit 3\n", "failed with exit code Some(3). stderr: bad, stdout: "},
      {"both streams", "printf '  out\\n' ; printf '\\terr  \\n' >&2; exit 1\n",
       "failed with exit code Some(1). stderr: err, stdout: out"},
      {"signal", "kill -9 $$\n", "failed with exit code None. stderr: , stdout: "},
      {"invalid utf-8", "printf 'a\\377b' >&2; exit 2\n", "failed with exit code Some(2). stderr: a\uFFFDb, stdout: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto path = script(std::string(c.name) + ".sh", c.body);
    auto r = paste_with(path);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error(), "External script '" + path + "' " + c.ending);
  }
}

TEST_F(ExternalScriptPaste, RefusesWhatCannotRun) {
  EXPECT_EQ(paste_with("").error(), "External script path is not configured");
  fx.settings.external_script_path.reset();
  EXPECT_EQ(clipboard::paste("x", fx.app).error(), "External script path is not configured");
  // The authorisation's own message is passed on unchanged.
  EXPECT_EQ(paste_with((dir / "missing.sh").string()).error(), "External script must be selected again before it can run");
  auto plain = script("plain.sh", "exit 0\n", 0644);
  EXPECT_EQ(paste_with(plain).error(), "External script must be executable");
  std::filesystem::create_directory(dir / "folder");
  EXPECT_EQ(paste_with((dir / "folder").string()).error(), "External script path must point to a file");
  fx.facilities->open_external_script = [](std::string_view) -> Result<security::ExternalScript> {
    return security::ExternalScript(-1, "relative/run.sh");
  };
  EXPECT_EQ(paste_with("relative/run.sh").error(), "External script path must be absolute");
}

TEST_F(ExternalScriptPaste, AHangingScriptIsStoppedAtTheTimeLimit) {
  fx.facilities->external_script_time_limit = std::chrono::milliseconds(200);
  auto path = script("hang.sh", "echo started\nsleep 30\n");
  const auto started = std::chrono::steady_clock::now();
  auto r = paste_with(path);
  // Stopped, not waited for: well short of the script's 30 s.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  ASSERT_TRUE(r.is_err());
  // Output written before the stop is still reported, with its newline trimmed.
  EXPECT_EQ(r.error(), "External script '" + path + "' did not finish within 200ms and was stopped. stderr: , stdout: started");
}

TEST_F(ExternalScriptPaste, AScriptThatLeavesAChildRunningStillEnds) {
  fx.facilities->external_script_time_limit = std::chrono::seconds(20);
  // The background sleep inherits the script's output streams and holds them open for 30 s, so
  // waiting for end of file would outlast the script.
  auto path = script("bg.sh", "sleep 30 &\nexit 0\n");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(paste_with(path).is_ok());
  // Ended with the script, not with its child or at the 20 s limit.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
}

TEST(ExternalScriptRunner, CapsEachStreamAndKeepsReadingIt) {
  testing::TempDir dir;
  auto path = dir / "loud.sh";
  // 1 MiB on each stream: far beyond a pipe's buffer, so a reader of only
  // one stream would leave the script blocked.
  testing::write_file(path, "#!/bin/sh\nhead -c 1048576 /dev/zero | tr '\\0' e >&2\nhead -c 1048576 /dev/zero | tr '\\0' o\nexit 4\n");
  ::chmod(path.c_str(), 0755);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  security::ExternalScript opened(fd, path.string());
  // The cap is 100 bytes per stream. Exit code 4 shows the script got past both 1 MiB writes, so
  // reading went on after the cap was reached.
  auto run = security::run_external_script_bounded(opened, {}, std::chrono::seconds(20), 100);
  ASSERT_TRUE(run.is_ok()) << run.error();
  EXPECT_EQ(run.value().exit_code, 4);
  EXPECT_EQ(run.value().err, std::string(100, 'e') + security::OUTPUT_TRUNCATED_MARK);
  EXPECT_EQ(run.value().out, std::string(100, 'o') + security::OUTPUT_TRUNCATED_MARK);
}

TEST(ExternalScriptRunner, ReportsAnExecFailure) {
  testing::TempDir dir;
  auto path = dir / "bad.sh";
  testing::write_file(path, "#!/nonexistent/interpreter\n");
  ::chmod(path.c_str(), 0755);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  security::ExternalScript opened(fd, path.string());
  auto run = security::run_external_script_bounded(opened, {"x"}, std::chrono::seconds(5), 100);
  ASSERT_TRUE(run.is_err());
  // The script itself exists; the system's "No such file" error is about the interpreter named in
  // its first line.
  EXPECT_EQ(run.error(), "Failed to execute external script '" + path.string() + "': No such file or directory");
}

}  // namespace
}  // namespace brindlow::insertion
