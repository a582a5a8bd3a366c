#pragma once
// What every store's start must show after it found its database damaged:
// exactly one copy set aside, named in the manager's notice with the reason,
// and holding the old file (or folder) whole.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace brindlow::speech::testing_checks {

// `before` is the damaged file's content (empty for a folder). Answers the
// copy's path, or an empty path after a failure was recorded.
template <class Manager>
std::filesystem::path expect_set_aside_whole(const Manager& manager, const std::filesystem::path& db, bool folder,
                                             const std::string& before, const std::string& reason) {
  const auto copies = testing::set_aside_copies(db);
  EXPECT_EQ(copies.size(), 1u);
  const auto& aside = manager.set_aside_database();
  EXPECT_TRUE(aside);
  if (copies.size() != 1 || !aside) return {};
  EXPECT_EQ(aside->aside, copies[0]);
  EXPECT_NE(aside->reason.find(reason), std::string::npos) << aside->reason;
  if (folder) {
    EXPECT_TRUE(std::filesystem::exists(copies[0] / "inside"));
  } else {
    EXPECT_EQ(testing::read_file(copies[0]), before) << "the old file is kept whole";
  }
  return copies[0];
}

}  // namespace brindlow::speech::testing_checks
