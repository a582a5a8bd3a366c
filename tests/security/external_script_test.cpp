/*
 * Checks how a user's external script is accepted, tied to its contents and run. A path is first
 * validated into its canonical form; an authorization built from that path and a digest of the
 * file then goes into the secret store, and each later check compares the file on disk with what
 * was stored. The tests share one temporary tree and an in-memory secret store that can be told to
 * fail. The order matters: a script must be written before it is selected, and a change to its
 * contents after that voids the authorization.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "os/fake/memory_secret_store.h"
#include "security/external_script.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace brindlow::security {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

// Members initialise in declaration order, so root must come before paths and backend before
// store. GoogleTest builds a new fixture for each test, so no file or authorization carries over
// from one to the next.
class ExternalScriptTest : public ::testing::Test {
 protected:
  TempDir root;
  AppPaths paths = AppPaths::under_root(root.path());
  std::shared_ptr<os::MemorySecretStore> backend = std::make_shared<os::MemorySecretStore>();
  SecureStore store{backend, std::make_shared<testing::FakeClock>()};

  fs::path scripts() const { return paths.data_dir / EXTERNAL_SCRIPTS_DIR_NAME; }
  // Creates the parent of the file rather than just the scripts folder, so a name like "sub/c.sh"
  // works. The mode is set after the write and replaces the old bits, which keeps the process
  // umask out of the result.
  fs::path make_script(const std::string& name, const std::string& body, fs::perms mode = fs::perms(0755)) {
    fs::create_directories((scripts() / name).parent_path());
    write_file(scripts() / name, body);
    fs::permissions(scripts() / name, mode);
    return scripts() / name;
  }
  // Takes the steps that make a script runnable: canonical path, authorization from that path and
  // the current contents, then storage. There is one account for all scripts, so a second call
  // replaces the first authorization. It must return void because the ASSERT macros leave by a
  // plain return, and that ends this helper, not the calling test.
  void select(const fs::path& path) {
    auto canonical = validate_external_script_path(paths, path.string());
    ASSERT_TRUE(canonical.is_ok()) << canonical.error();
    auto auth = external_script_authorization(*canonical);
    ASSERT_TRUE(auth.is_ok()) << auth.error();
    ASSERT_TRUE(store.set_secret_value(EXTERNAL_SCRIPT_AUTHORIZATION_ACCOUNT, *auth).is_ok());
  }
};

TEST_F(ExternalScriptTest, PathCheckMessages) {
  fs::create_directories(scripts());
  const std::string folder = scripts().string();
  make_script("plain.sh", "x", fs::perms(0644));
  // This script is executable, so only its place beside the scripts folder can be the reason for
  // its refusal.
  fs::create_directories(paths.data_dir / "external-scripts-evil");
  write_file(paths.data_dir / "external-scripts-evil" / "s.sh", "x");
  fs::permissions(paths.data_dir / "external-scripts-evil" / "s.sh", fs::perms(0755));
  write_file(root / "outside.sh", "x");
  fs::permissions(root / "outside.sh", fs::perms(0755));
  // The link itself lies inside the folder and its target outside; the expected message shows that
  // the target decides.
  fs::create_symlink(root / "outside.sh", scripts() / "link-out.sh");

  struct Case { std::string path; std::string message; };
  // Messages are compared whole. Whitespace alone counts as empty, and a missing file inside the
  // folder is named as missing. The path with ".." begins with the folder's own text but resolves
  // to its parent, so it is refused as outside before anything is said about the file not
  // existing.
  const Case cases[] = {
      {" \t ", "External script path is empty"},
      {"scripts/run.sh", "External scripts must use an absolute path inside '" + folder + "'"},
      {folder + "/missing.sh", "Failed to resolve external script path '" + folder + "/missing.sh': No such file or directory"},
      {folder, "External script '" + folder + "' must point to a file"},
      {folder + "/link-out.sh", "External scripts must live inside '" + folder + "'"},
      {(paths.data_dir / "external-scripts-evil" / "s.sh").string(), "External scripts must live inside '" + folder + "'"},
      {folder + "/plain.sh", "External script '" + folder + "/plain.sh' must be executable"},
      // Outside the folder, a script that exists and one that does not get
      // the same answer: the answer tells nothing of the disk.
      {(root / "outside.sh").string(), "External scripts must live inside '" + folder + "'"},
      {(root / "absent.sh").string(), "External scripts must live inside '" + folder + "'"},
      {(root / "absent" / "deeper.sh").string(), "External scripts must live inside '" + folder + "'"},
      {folder + "/../absent.sh", "External scripts must live inside '" + folder + "'"},
  };
  for (const auto& c : cases) {
    auto r = validate_external_script_path(paths, c.path);
    ASSERT_TRUE(r.is_err()) << c.path;
    EXPECT_EQ(r.error(), c.message);
  }
  // rfind with position 0 matches only at the start, so this is a prefix test that leaves the
  // system's part of the message open. Default paths have no data folder to resolve, and that
  // error comes ahead of the checks on the path.
  EXPECT_EQ(validate_external_script_path(AppPaths{}, "/x").error().rfind("Failed to resolve app data directory: ", 0), 0u);
}

TEST_F(ExternalScriptTest, AcceptedPathsAnswerTheCanonicalTarget) {
  // The three modes 0744, 0710 and 0701 all carry the owner's execute bit and differ in the bits
  // for group and others.
  const fs::path owner = make_script("a.sh", "x", fs::perms(0744));
  make_script("b.sh", "x", fs::perms(0710));
  make_script("sub/c.sh", "x", fs::perms(0701));
  fs::create_symlink(owner, scripts() / "alias.sh");
  // A path through this link does not begin with the scripts folder's text, yet it resolves into
  // it and must be accepted.
  fs::create_directory_symlink(paths.data_dir, root / "data-link");

  struct Case { std::string path; fs::path expected; };
  const Case cases[] = {
      {"  " + owner.string() + "\n", owner},
      {(scripts() / "b.sh").string(), scripts() / "b.sh"},
      {(scripts() / "sub" / "c.sh").string(), scripts() / "sub" / "c.sh"},
      {(scripts() / "alias.sh").string(), owner},
      {(root / "data-link" / EXTERNAL_SCRIPTS_DIR_NAME / "a.sh").string(), owner},
  };
  for (const auto& c : cases) {
    auto r = validate_external_script_path(paths, c.path);
    ASSERT_TRUE(r.is_ok()) << c.path << ": " << r.error();
    // The expected side is made canonical too, because the temporary folder may itself be reached
    // through a link.
    EXPECT_EQ(*r, fs::canonical(c.expected).string());
  }
}

TEST_F(ExternalScriptTest, RelativePathStillCreatesAPrivateScriptsFolder) {
  // Nothing in this test creates the scripts folder, so finding it afterwards proves that the
  // refused validation made it.
  ASSERT_TRUE(validate_external_script_path(paths, "relative.sh").is_err());
  struct stat st {};
  ASSERT_EQ(::stat(scripts().c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds; 0700 leaves access to the owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(ExternalScriptTest, AuthorizationIsPathAndDigestAsACompactJsonArray) {
  // The quotes in the name force JSON escaping, and the body "abc" has a well-known SHA-256
  // digest, which is the hex text expected below.
  const fs::path script = make_script("say \"hi\".sh", "abc");
  const std::string canonical = fs::canonical(script).string();
  auto auth = external_script_authorization(canonical);
  ASSERT_TRUE(auth.is_ok()) << auth.error();
  std::string escaped = canonical;
  escaped.replace(escaped.find('"'), 1, "\\\"");
  // The search restarts two characters after the first backslash, past the quote already escaped;
  // otherwise it would find that quote again. The name goes from say "hi".sh to say \"hi".sh and
  // then to say \"hi\".sh.
  escaped.replace(escaped.find('"', escaped.find("\\\"") + 2), 1, "\\\"");
  EXPECT_EQ(*auth, "[\"" + escaped + "\",\"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\"]");

  EXPECT_EQ(external_script_authorization(scripts().string() + "/gone.sh").error().rfind(
                "Failed to read external script for authorization: ", 0),
            0u);
}

TEST_F(ExternalScriptTest, RunNeedsAnAuthorisationMatchingPathAndContents) {
  const fs::path script = make_script("paste.sh", "#!/bin/sh\nexit 0\n");
  EXPECT_EQ(validate_authorized_external_script(paths, store, script.string()).error(),
            "External script must be selected again before it can run");
  select(script);
  EXPECT_TRUE(validate_authorized_external_script(paths, store, script.string()).is_ok());

  // Path and length stay the same and one character differs, so only a comparison of contents can
  // notice the change.
  write_file(script, "#!/bin/sh\nexit 1\n");
  EXPECT_EQ(validate_authorized_external_script(paths, store, script.string()).error(),
            "External script path or contents changed after authorization");
  select(script);
  EXPECT_TRUE(validate_authorized_external_script(paths, store, script.string()).is_ok());

  // A store that cannot be read counts as no authorization: the script is refused, with the same
  // message as one never selected.
  backend->fail(os::MemorySecretStore::Op::Read, {os::SecretStatusKind::Failure, "locked"});
  EXPECT_EQ(validate_authorized_external_script(paths, store, script.string()).error(),
            "External script must be selected again before it can run");
}

TEST_F(ExternalScriptTest, SanitiserKeepsCanonicalPathsAndDropsFailingOnes) {
  const fs::path script = make_script("paste.sh", "#!/bin/sh\n");
  select(script);
  const std::string canonical = fs::canonical(script).string();

  // The return value tells whether the field was changed, so a canonical, authorized path gives
  // false, while trimming or clearing it gives true.
  std::optional<std::string> field = canonical;
  EXPECT_FALSE(sanitize_external_script_path(paths, store, field));
  EXPECT_EQ(field, canonical);

  field = " " + canonical + " ";
  EXPECT_TRUE(sanitize_external_script_path(paths, store, field));
  EXPECT_EQ(field, canonical);

  field = "  ";
  EXPECT_TRUE(sanitize_external_script_path(paths, store, field));
  EXPECT_EQ(field, std::nullopt);

  std::optional<std::string> none;
  EXPECT_FALSE(sanitize_external_script_path(paths, store, none));

  // The same path passed above; removing the stored authorization is enough to have it discarded.
  ASSERT_TRUE(store.delete_secret_value(EXTERNAL_SCRIPT_AUTHORIZATION_ACCOUNT).is_ok());
  field = canonical;
  testing::LogCapture logs;
  EXPECT_TRUE(sanitize_external_script_path(paths, store, field));
  EXPECT_EQ(field, std::nullopt);
  EXPECT_TRUE(logs.contains("Discarding invalid external script path '" + canonical +
                            "': External script must be selected again before it can run"));
}

TEST_F(ExternalScriptTest, RunsTheCheckedFileEvenIfThePathIsReplacedAfterwards) {
  // The script tests its own surroundings: it echoes its first argument, writes to standard error,
  // and exits 9 if a line can be read from standard input or 3 if not.
  const fs::path script = make_script(
      "paste.sh", "#!/bin/sh\nprintf 'got:%s' \"$1\"\nprintf 'warn' >&2\nread line && exit 9\nexit 3\n");
  select(script);
  auto opened = open_authorized_external_script(paths, store, script.string());
  ASSERT_TRUE(opened.is_ok()) << opened.error();

  // Swap in another file under the same name between the check and the run.
  const fs::path other = make_script("other.sh", "#!/bin/sh\nprintf swapped\nexit 0\n");
  // The rename puts the other file under the checked name. What was opened before must still run,
  // so "swapped" may not appear in the output.
  fs::rename(other, script);

  // The argument holds a space and must arrive whole as $1, not split into two words.
  auto ran = run_external_script(*opened, {"hello world"});
  ASSERT_TRUE(ran.is_ok()) << ran.error();
  EXPECT_EQ(ran->exit_code, 3) << "standard input is empty, so the read fails";
  EXPECT_EQ(ran->out, "got:hello world");
  EXPECT_EQ(ran->err, "warn");

  EXPECT_EQ(validate_authorized_external_script(paths, store, script.string()).error(),
            "External script path or contents changed after authorization");
}

TEST_F(ExternalScriptTest, ASignalEndingHasNoExitCode) {
  // $$ is the shell's own process id, so the script kills itself. The run still counts as a
  // success, but its exit code is absent rather than a shell-style 137 (128 + 9).
  const fs::path script = make_script("die.sh", "#!/bin/sh\nkill -9 $$\n");
  select(script);
  auto opened = open_authorized_external_script(paths, store, script.string());
  ASSERT_TRUE(opened.is_ok()) << opened.error();
  auto ran = run_external_script(*opened, {});
  ASSERT_TRUE(ran.is_ok()) << ran.error();
  EXPECT_EQ(ran->exit_code, std::nullopt);
}

}  // namespace
}  // namespace brindlow::security
