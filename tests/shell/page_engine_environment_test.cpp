// The pages' process options go into the environment the web processes
// inherit, unless the person set them, and stay out of the programs opened
// for the person.
#include <gtest/gtest.h>
#include <glib.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/gtk_shell_impl.h"

namespace brindlow::shell::gtk {
namespace {

struct PageOption {
  const char* name;
  const char* ours;
};

// The options the page processes get: the engine kept off its compilers,
// and their C heap handing a freed top back at the allocator's default
// bound.
constexpr PageOption OPTIONS[] = {
    {"JSC_useDFGJIT", "false"},
    {"JSC_useJIT", "false"},
    {"GLIBC_TUNABLES", "glibc.malloc.trim_threshold=131072"},
};

std::optional<std::string> in_programs_opened(const char* name) {
  char** environment = environment_for_programs_opened();
  const char* value = g_environ_getenv(environment, name);
  std::optional<std::string> found = value ? std::optional<std::string>(value) : std::nullopt;
  g_strfreev(environment);
  return found;
}

// One test: whether this process set an option is the process's own state.
TEST(PageEngineEnvironment, SetForThePagesUnlessThePersonDidAndKeptFromProgramsOpened) {
  for (const PageOption& option : OPTIONS) ::setenv(option.name, "the person's", 1);
  prepare_page_engine_environment();
  for (const PageOption& option : OPTIONS) {
    SCOPED_TRACE(option.name);
    EXPECT_STREQ(std::getenv(option.name), "the person's") << "the person's own value is theirs";
    EXPECT_EQ(in_programs_opened(option.name), "the person's");
  }

  for (const PageOption& option : OPTIONS) ::unsetenv(option.name);
  prepare_page_engine_environment();
  for (const PageOption& option : OPTIONS) {
    SCOPED_TRACE(option.name);
    EXPECT_STREQ(std::getenv(option.name), option.ours);
    EXPECT_EQ(in_programs_opened(option.name), std::nullopt);
    ::unsetenv(option.name);
  }
}

}  // namespace
}  // namespace brindlow::shell::gtk
