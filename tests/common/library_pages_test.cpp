#include "common/library_pages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace brindlow {
namespace {

int twice(int n) { return 2 * n; }

// What is not a loaded library's image releases nothing. A library's
// read-only pages, released and restored, read the same, and so does the
// code that runs while they are out.
TEST(LibraryPages, OnlyALoadedImagesReadOnlyPagesGoAndWhatRunsMeanwhileStillWorks) {
  int on_the_stack = 0;
  EXPECT_EQ(release_library_pages(nullptr), 0u);
  EXPECT_EQ(release_library_pages(&on_the_stack), 0u);
  EXPECT_FALSE(library_pages_released());

  const std::size_t own = release_library_pages(reinterpret_cast<const void*>(&twice));
  const std::size_t libc = release_library_pages(reinterpret_cast<const void*>(&std::strtod));
  EXPECT_GT(own, 0u);
  EXPECT_GT(libc, 0u);
  EXPECT_TRUE(library_pages_released());
  EXPECT_EQ(twice(21), 42);
  EXPECT_DOUBLE_EQ(std::stod("2.5"), 2.5);
  EXPECT_EQ(restore_library_pages(), own + libc);
  EXPECT_FALSE(library_pages_released());
  EXPECT_EQ(restore_library_pages(), 0u);
}

}  // namespace
}  // namespace brindlow
