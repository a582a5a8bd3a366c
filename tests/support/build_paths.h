#pragma once

// Where this build's source tree, outputs and built programs are. The paths
// are compiled into one generated object only: an object that carried them
// as definitions would differ between two checkouts of the same commit, and
// a second checkout would then compile every such object again instead of
// finding it in the compiler cache.
namespace brindlow::test::build_paths {
extern const char* const SOURCE_DIR;
extern const char* const BINARY_DIR;
extern const char* const RESOURCE_DIR;
extern const char* const TEST_MODELS_DIR;
extern const char* const ORT_LIBRARY;
extern const char* const EXECUTABLE;
}  // namespace brindlow::test::build_paths

#define BRINDLOW_SOURCE_DIR (::brindlow::test::build_paths::SOURCE_DIR)
#define BRINDLOW_BINARY_DIR (::brindlow::test::build_paths::BINARY_DIR)
#define BRINDLOW_RESOURCE_DIR (::brindlow::test::build_paths::RESOURCE_DIR)
#define BRINDLOW_TEST_MODELS_DIR (::brindlow::test::build_paths::TEST_MODELS_DIR)
#define BRINDLOW_ORT_LIBRARY (::brindlow::test::build_paths::ORT_LIBRARY)
#define BRINDLOW_EXECUTABLE (::brindlow::test::build_paths::EXECUTABLE)
