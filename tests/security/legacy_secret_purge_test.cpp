/*
 * Checks the removal of old plaintext secret files from a folder inside the data directory. Each
 * test lays out that folder in a temporary tree, runs the purge, and compares the returned count
 * and the files left behind. The folder itself goes only when nothing remains in it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "security/legacy_secret_purge.h"
#include "support/temp_dir.h"

namespace brindlow::security {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

class LegacyPurge : public ::testing::Test {
 protected:
  TempDir root;
  AppPaths paths = AppPaths::under_root(root.path());
  fs::path folder() const { return paths.data_dir / LEGACY_SECRET_DIR_NAME; }
  // Creates only the data folder, so each test decides whether the legacy folder is absent, real,
  // a link or a plain file.
  void SetUp() override { fs::create_directories(paths.data_dir); }
};

TEST_F(LegacyPurge, NoFolderRemovesNothing) {
  auto r = purge_legacy_plaintext_secret_dir(paths);
  ASSERT_TRUE(r.is_ok()) << r.error();
  EXPECT_EQ(*r, 0u);
}

TEST_F(LegacyPurge, RemovesOnlySecretFilesAndLinksAndKeepsAFolderThatIsNotEmpty) {
  fs::create_directories(folder() / "nested.secret");
  write_file(folder() / "openai.secret", "sk-1");
  write_file(folder() / "notes.txt", "keep");
  // A name that is just a leading dot and a word has an empty extension in std::filesystem, so
  // this file does not match.
  write_file(folder() / ".secret", "no extension");
  write_file(folder() / "UPPER.SECRET", "case counts");
  write_file(root / "outside.txt", "target");
  fs::create_symlink(root / "outside.txt", folder() / "link.secret");

  auto r = purge_legacy_plaintext_secret_dir(paths);
  ASSERT_TRUE(r.is_ok()) << r.error();
  // The two are openai.secret and link.secret; nested.secret has the right extension but is a
  // directory.
  EXPECT_EQ(*r, 2u);
  EXPECT_FALSE(fs::exists(folder() / "openai.secret"));
  // is_symlink looks at the link itself, whereas exists would follow it to the target.
  EXPECT_FALSE(fs::is_symlink(folder() / "link.secret"));
  EXPECT_TRUE(fs::exists(root / "outside.txt")) << "a link's target is never removed";
  for (const char* kept : {"nested.secret", "notes.txt", ".secret", "UPPER.SECRET"})
    EXPECT_TRUE(fs::exists(folder() / kept)) << kept;
}

TEST_F(LegacyPurge, RemovesTheFolderOnceEmpty) {
  fs::create_directories(folder());
  write_file(folder() / "a.secret", "x");
  auto r = purge_legacy_plaintext_secret_dir(paths);
  ASSERT_TRUE(r.is_ok()) << r.error();
  EXPECT_EQ(*r, 1u);
  EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(LegacyPurge, RefusesAFolderThatIsALinkOrNotAFolder) {
  fs::create_directories(root / "elsewhere");
  write_file(root / "elsewhere" / "precious.secret", "x");
  // Following this link would delete files outside the data folder, so the purge must fail before
  // it touches any entry.
  fs::create_directory_symlink(root / "elsewhere", folder());
  auto r = purge_legacy_plaintext_secret_dir(paths);
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error(), "Refusing to purge an unsafe legacy secret path");
  EXPECT_TRUE(fs::exists(root / "elsewhere" / "precious.secret"));

  // Removes the link and not its target, which frees the name for the plain file.
  fs::remove(folder());
  write_file(folder(), "a file");
  r = purge_legacy_plaintext_secret_dir(paths);
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error(), "Refusing to purge an unsafe legacy secret path");
}

TEST(LegacyPurgeWithoutHome, UnresolvedDataFolderFails) {
  auto r = purge_legacy_plaintext_secret_dir(AppPaths{});
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().rfind("Failed to resolve app data directory: ", 0), 0u);
}

}  // namespace
}  // namespace brindlow::security
