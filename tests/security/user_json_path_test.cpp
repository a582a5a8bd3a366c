// The check every user-chosen export or import path passes: the messages of
// each refusal, what an accepted path resolves to, and the roots it must
// stay inside.
#include "security/user_json_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace brindlow::security {
namespace {

namespace fs = std::filesystem;

// The system's text for error 2, ENOENT, which ends the messages about a folder or file that
// cannot be resolved.
const std::string NO_SUCH_FILE = "No such file or directory (os error 2)";

// Each test gets its own fixture and so its own folder tree. dir must stay declared before paths,
// because members are initialised in that order and paths is built from dir.path().
class UserJsonPathTest : public ::testing::Test {
 protected:
  // Makes Downloads and Documents but not Desktop, which the test of the roots needs to find
  // missing at first. elsewhere lies outside the allowed roots, and victim.json in it is the file
  // that links and refused paths point at.
  UserJsonPathTest() {
    fs::create_directories(paths.downloads_dir);
    fs::create_directories(paths.documents_dir);
    fs::create_directories(dir / "elsewhere");
    brindlow::testing::write_file(dir / "elsewhere" / "victim.json", "{}");
  }
  std::string downloads() const { return paths.downloads_dir.string(); }
  std::string documents() const { return paths.documents_dir.string(); }

  brindlow::testing::TempDir dir;
  AppPaths paths = AppPaths::under_root(dir.path());
};

// The expected messages also pin which check speaks first. link.json leads to a file outside the
// roots, yet the answer is about the link, while out/d.json is no link itself and fails once its
// parent resolves to elsewhere. A missing folder is named when the path is written under a root:
// Downloads/no gets the resolve error, while no-such-folder beside the roots is refused for being
// outside.
TEST_F(UserJsonPathTest, RefusalsAndAcceptedPathsInBothModes) {
  fs::create_symlink(dir / "elsewhere", paths.downloads_dir / "out");
  fs::create_symlink(dir / "elsewhere" / "victim.json", paths.downloads_dir / "link.json");
  fs::create_symlink(dir / "elsewhere" / "victim.json", paths.downloads_dir / "link.zip");
  // The limit is inclusive: 262144 bytes pass and 262145 are refused. Both files hold nothing but
  // spaces, which is not JSON, so an accepted read path says nothing about what the file contains.
  brindlow::testing::write_file(paths.documents_dir / "exact.json", std::string(MAX_USER_JSON_BYTES, ' '));
  brindlow::testing::write_file(paths.documents_dir / "over.json", std::string(MAX_USER_JSON_BYTES + 1, ' '));
  fs::create_directories(paths.documents_dir / "folder.json");
  // Accepted paths come back with their folder resolved, so the expected ones start from the
  // canonical folder; the plain path would not match where the temporary directory is itself
  // reached through a link.
  const fs::path canonical_downloads = fs::canonical(paths.downloads_dir);

  struct Case {
    std::string path;
    JsonPathUse use;
    std::string purpose;
    std::string extension;
    std::string message;               // empty: accepted
    std::optional<fs::path> resolved;  // for accepted paths
  };
  const auto W = JsonPathUse::Write;
  const auto R = JsonPathUse::Read;
  const std::vector<Case> cases = {
      {"  " + downloads() + "/d.json \t", W, "diagnostics export", "json", "", canonical_downloads / "d.json"},
      {downloads() + "/./d.json", W, "diagnostics export", "json", "", canonical_downloads / "d.json"},
      {" \n", W, "diagnostics export", "json", "Missing path for diagnostics export", {}},
      {"~/Downloads/d.json", W, "diagnostics export", "json", "Path for diagnostics export must be absolute", {}},
      {downloads() + "/d.JSON", W, "diagnostics export", "json",
       "Path for diagnostics export must point to a .json file", {}},
      {downloads() + "/.json", W, "diagnostics export", "json",
       "Path for diagnostics export must point to a .json file", {}},
      {downloads() + "/d.json/..", W, "diagnostics export", "json",
       "Path for diagnostics export must point to a .json file", {}},
      {downloads() + "/p.zip", W, "support package export", "zip", "", canonical_downloads / "p.zip"},
      {downloads() + "/p.json", W, "support package export", "zip",
       "Path for support package export must point to a .zip file", {}},
      {downloads() + "/no/d.json", W, "diagnostics export", "json",
       "Failed to resolve parent directory for diagnostics export '" + downloads() + "/no': " + NO_SUCH_FILE, {}},
      {"/tmp/brindlow-outside.json", W, "diagnostics export", "json",
       "Path for diagnostics export must stay inside app data, config, Downloads, Documents, or Desktop", {}},
      {downloads() + "/out/d.json", W, "diagnostics export", "json",
       "Path for diagnostics export must stay inside app data, config, Downloads, Documents, or Desktop", {}},
      {downloads() + "/link.json", W, "diagnostics export", "json",
       "Path for diagnostics export must not be a symbolic link", {}},
      {downloads() + "/link.zip", W, "support package export", "zip",
       "Path for support package export must not be a symbolic link", {}},
      {downloads() + "/link.json", R, "settings import", "json", "Path for settings import must not be a symbolic link",
       {}},
      {documents() + "/exact.json", R, "settings import", "json", "", fs::canonical(paths.documents_dir) / "exact.json"},
      {documents() + "/over.json", R, "settings import", "json",
       "JSON file for settings import exceeds the 262144 byte limit", {}},
      {documents() + "/folder.json", R, "settings import", "json", "Path for settings import must point to a file", {}},
      {documents() + "/absent.json", R, "settings import", "json",
       "Failed to resolve path for settings import '" + documents() + "/absent.json': " + NO_SUCH_FILE, {}},
      // Outside the allowed folders, a path that exists and one that does
      // not get the same answer: the answer tells nothing of the disk.
      {(dir / "elsewhere" / "victim.json").string(), R, "settings import", "json",
       "Path for settings import must stay inside app data, config, Downloads, Documents, or Desktop", {}},
      {(dir / "elsewhere" / "absent.json").string(), R, "settings import", "json",
       "Path for settings import must stay inside app data, config, Downloads, Documents, or Desktop", {}},
      {downloads() + "/../elsewhere/absent.json", R, "settings import", "json",
       "Path for settings import must stay inside app data, config, Downloads, Documents, or Desktop", {}},
      {(dir / "elsewhere" / "victim.json").string(), W, "settings export", "json",
       "Path for settings export must stay inside app data, config, Downloads, Documents, or Desktop", {}},
      {(dir / "no-such-folder" / "d.json").string(), W, "settings export", "json",
       "Path for settings export must stay inside app data, config, Downloads, Documents, or Desktop", {}},
  };
  // The rows share one folder tree, which works because the check creates and changes nothing; the
  // two expectations after the loop hold it to that.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " / " + c.purpose);
    auto result = validate_user_json_path(paths, c.path, c.use, c.purpose, c.extension);
    // A row with an empty message must fill in resolved, which is dereferenced here without a
    // test.
    if (c.message.empty()) {
      ASSERT_TRUE(result.is_ok()) << result.error();
      EXPECT_EQ(*result, *c.resolved);
    } else {
      ASSERT_TRUE(result.is_err()) << result->string();
      EXPECT_EQ(result.error(), c.message);
    }
  }
  EXPECT_FALSE(fs::exists(paths.downloads_dir / "no")) << "a missing folder is not created";
  EXPECT_EQ(brindlow::testing::read_file(dir / "elsewhere" / "victim.json"), "{}");
}

TEST_F(UserJsonPathTest, RootsAreFormedOnceInOrderAndResolvedAtTheCheck) {
  AppPaths same = paths;
  same.config_dir = paths.data_dir.string() + "//";  // the same folder, written otherwise
  // Five folders give four roots, because config_dir differs from data_dir only in its trailing
  // slashes. The roots come back as written, including Desktop, which is not on disk yet.
  EXPECT_EQ(allowed_user_json_roots(same),
            (std::vector<fs::path>{paths.data_dir, paths.downloads_dir, paths.documents_dir, paths.desktop_dir}));
  EXPECT_EQ(validate_user_json_path(AppPaths{}, "/a/b.json", JsonPathUse::Write, "settings export").error(),
            "No writable roots are available for settings export");

  // Desktop does not exist yet: it matches nothing, and counts once made.
  const std::string on_desktop = paths.desktop_dir.string() + "/d.json";
  fs::create_directories(dir / "home");
  // The path is written under an allowed root, so the answer names the missing folder instead of
  // calling the path outside.
  EXPECT_EQ(validate_user_json_path(paths, on_desktop, JsonPathUse::Write, "diagnostics export").error(),
            "Failed to resolve parent directory for diagnostics export '" + paths.desktop_dir.string() +
                "': " + NO_SUCH_FILE);
  // A symbolic link can be made before its target exists; the next line makes the folder it names.
  // Here the root itself is the link, so root and parent resolve to the same elsewhere-desk folder
  // and the path is accepted, unlike one through the link named out inside Downloads.
  fs::create_symlink(paths.desktop_dir.parent_path() / "elsewhere-desk", paths.desktop_dir);
  fs::create_directories(paths.desktop_dir.parent_path() / "elsewhere-desk");
  auto made = validate_user_json_path(paths, on_desktop, JsonPathUse::Write, "diagnostics export");
  ASSERT_TRUE(made.is_ok()) << made.error();
  EXPECT_EQ(*made, fs::canonical(paths.desktop_dir) / "d.json");
}

// Another name of a store (a hard link in Downloads) is the store: an
// export onto it is refused, and a replacement through any name writes a
// new file, so the other names keep what they held.
TEST_F(UserJsonPathTest, AHardLinkToAStoreIsTheStoreAndAReplacementNeverWritesThroughIt) {
  fs::create_directories(paths.data_dir);
  const fs::path store = paths.data_dir / "settings_store.json";
  const fs::path history = paths.data_dir / "history.db";
  brindlow::testing::write_file(store, R"({"settings":{}})");
  brindlow::testing::write_file(history, "SQLite format 3");
  // A hard link is not a symbolic link and resolves to its own name, so neither the link check nor
  // the root check can catch these; only the identity of the file tells that they are stores.
  // copy.json shows that a name inside the data folder is no exception.
  fs::create_hard_link(store, paths.downloads_dir / "export.json");
  fs::create_hard_link(history, paths.downloads_dir / "history.json");
  fs::create_hard_link(store, paths.data_dir / "copy.json");
  for (const fs::path& link : {paths.downloads_dir / "export.json", paths.downloads_dir / "history.json",
                               paths.data_dir / "copy.json"}) {
    SCOPED_TRACE(link.string());
    auto checked = validate_user_json_path(paths, link.string(), JsonPathUse::Write, "settings export");
    ASSERT_TRUE(checked.is_err()) << checked->string();
    EXPECT_EQ(checked.error(), "Path for settings export must not replace one of the application's own files");
  }

  const fs::path mine = paths.documents_dir / "mine.json";
  brindlow::testing::write_file(mine, "old");
  fs::create_hard_link(mine, paths.documents_dir / "other-name.json");
  ASSERT_TRUE(write_user_json_file(mine, "new").is_ok());
  EXPECT_EQ(brindlow::testing::read_file(mine), "new");
  // Writing in place would have changed both names, since they shared one file; the old text here
  // shows that the name mine.json now refers to a new file.
  EXPECT_EQ(brindlow::testing::read_file(paths.documents_dir / "other-name.json"), "old");
  // Calls the writer directly on a path the check refused above, so what keeps the store unchanged
  // here is the replacement alone.
  ASSERT_TRUE(write_user_json_file(paths.downloads_dir / "export.json", "{}").is_ok());
  EXPECT_EQ(brindlow::testing::read_file(store), R"({"settings":{}})");
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(paths.documents_dir)) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"mine.json", "other-name.json"})) << "no temporary file is left";
}

// A write is checked against the roots and the parent as written, and the
// file it then writes never follows a link put over the target after the check.
TEST(UserJsonPath, WritingChecksTheParentAndTheRoots) {
  testing::TempDir dir;
  AppPaths paths = AppPaths::under_root(dir.path());
  EXPECT_EQ(validate_user_json_path(AppPaths{}, "/a/b.json", JsonPathUse::Write, "settings export").error(),
            "No writable roots are available for settings export");
  fs::create_directories(paths.downloads_dir);
  // Compares only the start, leaving the system's error text after the colon open.
  EXPECT_EQ(validate_user_json_path(paths, (paths.downloads_dir / "no" / "x.json").string(), JsonPathUse::Write,
                                    "settings export")
                .error()
                .rfind("Failed to resolve parent directory for settings export '" + (paths.downloads_dir / "no").string() + "': ", 0),
            0u);
  auto resolved =
      validate_user_json_path(paths, (paths.downloads_dir / "x.json").string(), JsonPathUse::Write, "settings export");
  ASSERT_TRUE(resolved.is_ok()) << resolved.error();
  EXPECT_EQ(*resolved, fs::canonical(paths.downloads_dir) / "x.json");
  // Stands for a link that appears between the check and the write. Its target does not exist, so
  // a write that followed the link would create victim.json, which the last line would notice.
  fs::create_symlink(dir.path() / "victim.json", *resolved);
  EXPECT_FALSE(write_user_json_file(*resolved, "{}").is_ok());
  EXPECT_FALSE(fs::exists(dir.path() / "victim.json"));
}

}  // namespace
}  // namespace brindlow::security
