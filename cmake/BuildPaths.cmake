# The paths the test programs and benchmarks need (source tree, build tree,
# resources, stand-in models, the runtime library, the executable), in one
# generated source. Given as compile definitions they would reach every test
# object, and each checkout's own absolute paths would defeat the compiler
# cache for all of them.
set(brindlow_build_paths_cpp "${CMAKE_BINARY_DIR}/generated/build_paths.cpp")
file(GENERATE OUTPUT "${brindlow_build_paths_cpp}" CONTENT
"#include \"support/build_paths.h\"

namespace brindlow::test::build_paths {
const char* const SOURCE_DIR = \"${CMAKE_SOURCE_DIR}\";
const char* const BINARY_DIR = \"${CMAKE_BINARY_DIR}\";
const char* const RESOURCE_DIR = \"${BRINDLOW_RESOURCE_DIR}\";
const char* const TEST_MODELS_DIR = \"${BRINDLOW_TEST_MODELS_DIR}\";
const char* const ORT_LIBRARY = \"${BRINDLOW_ORT_LIBRARY}\";
const char* const EXECUTABLE = \"$<TARGET_FILE:brindlow>\";
}  // namespace brindlow::test::build_paths
")
add_library(brindlow_build_paths STATIC "${brindlow_build_paths_cpp}")
target_include_directories(brindlow_build_paths PUBLIC "${CMAKE_SOURCE_DIR}/tests")
