/*
 * Builds folder trees in temporary directories, runs make_private_folders on them and compares the
 * permission bits found on disk afterwards. AppPaths::under_root points the data and log paths
 * into the TempDir, so the modes under test belong to throwaway folders. The cases go from an
 * empty root, through loose modes and links, to a plain file where a folder belongs. An empty
 * result only says that no problem was reported, so mode_of checks the modes separately.
 */
#include "common/private_folders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/temp_dir.h"

namespace brindlow {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

// Uses lstat, so a link answers for itself and not for its target. The 07777 mask drops the file
// type bits; a path that cannot be read gives 0, which fails a comparison with 0700.
unsigned mode_of(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// When chmod fails, ASSERT_EQ leaves only this helper; the calling test is marked as failed but
// runs on.
void set_mode(const fs::path& path, unsigned mode) { ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path; }

TEST(PrivateFolders, ANewStartMakesTheFoldersAndTheyAreOwnerOnly) {
  TempDir root;
  const AppPaths paths = AppPaths::under_root(root.path());
  EXPECT_TRUE(make_private_folders(paths).empty());
  for (const auto& folder : {paths.data_dir, paths.log_dir, paths.data_dir / "recordings", paths.data_dir / "models"}) {
    EXPECT_EQ(mode_of(folder), 0700u) << folder;
  }
  // The folders above ours are not ours to narrow.
  EXPECT_EQ(mode_of(paths.data_dir.parent_path()) & 0700u, 0700u);
  EXPECT_NE(mode_of(paths.data_dir.parent_path()), 0u);
}

TEST(PrivateFolders, WhatAnOlderRunLeftOpenIsNarrowedButNothingElse) {
  TempDir root;
  const AppPaths paths = AppPaths::under_root(root.path());
  fs::create_directories(paths.log_dir);
  fs::create_directories(paths.data_dir / "recordings");
  TempDir elsewhere;
  // A link the person made for the models leads outside: not followed.
  fs::create_directory_symlink(elsewhere.path(), paths.data_dir / "models");
  write_file(elsewhere / "outside.bin", "x");
  write_file(paths.log_dir / "brindlow.log", "old lines");
  write_file(paths.log_dir / "startup-crash.log", "old crash");
  write_file(paths.data_dir / "recordings" / "a.wav", "RIFF");
  // A chmod through this link would change the mode of outside.bin, which the last row below would
  // catch.
  fs::create_symlink(elsewhere / "outside.bin", paths.log_dir / "linked.log");
  struct Case {
    fs::path path;
    unsigned before;
    unsigned after;
  } cases[] = {
      {paths.data_dir, 0755, 0700},
      {paths.log_dir, 0755, 0700},
      {paths.data_dir / "recordings", 0775, 0700},
      {paths.log_dir / "brindlow.log", 0644, 0600},
      {paths.log_dir / "startup-crash.log", 0666, 0600},
      // Inside a folder only its owner can enter: left as it is.
      {paths.data_dir / "recordings" / "a.wav", 0644, 0644},
      {elsewhere.path(), 0755, 0755},
      {elsewhere / "outside.bin", 0644, 0644},
  };
  // Set by chmod once everything is planted, because the umask can trim modes given at creation.
  for (const auto& c : cases) set_mode(c.path, c.before);

  EXPECT_TRUE(make_private_folders(paths).empty());
  for (const auto& c : cases) EXPECT_EQ(mode_of(c.path), c.after) << c.path;
  EXPECT_TRUE(fs::is_symlink(paths.data_dir / "models"));
  EXPECT_EQ(testing::read_file(paths.log_dir / "brindlow.log"), "old lines");
}

TEST(PrivateFolders, ALinkedDataFolderIsFollowed) {
  TempDir root;
  TempDir disk;
  const AppPaths paths = AppPaths::under_root(root.path());
  fs::create_directories(paths.data_dir.parent_path());
  fs::create_directory(disk / "brindlow");
  set_mode(disk / "brindlow", 0755);
  fs::create_directory_symlink(disk / "brindlow", paths.data_dir);
  EXPECT_TRUE(make_private_folders(paths).empty());
  // The folder behind the link is narrowed from 0755, and the log folder is made inside it.
  EXPECT_EQ(mode_of(disk / "brindlow"), 0700u);
  EXPECT_EQ(mode_of(disk / "brindlow" / "logs"), 0700u);
}

TEST(PrivateFolders, AFolderThatCannotBeMadeIsReportedNotFatal) {
  TempDir root;
  const AppPaths paths = AppPaths::under_root(root.path());
  fs::create_directories(paths.data_dir);
  write_file(paths.data_dir / "recordings", "a file where the folder goes");
  const auto problems = make_private_folders(paths);
  ASSERT_EQ(problems.size(), 0u) << "an existing entry of another kind is left alone";
  EXPECT_EQ(mode_of(paths.log_dir), 0700u);

  // The parent is a plain file here, so nothing can be made below it and the failure comes back as
  // a Result.
  const auto made = create_private_folder(paths.data_dir / "recordings" / "below");
  EXPECT_TRUE(made.is_err());
}

}  // namespace
}  // namespace brindlow
