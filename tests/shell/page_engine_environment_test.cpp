// The pages' engine option goes into the environment the web processes
// inherit, unless the person set it, and stays out of the programs opened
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

constexpr const char* OPTION = "JSC_useDFGJIT";

std::optional<std::string> in_programs_opened() {
  char** environment = environment_for_programs_opened();
  const char* value = g_environ_getenv(environment, OPTION);
  std::optional<std::string> found = value ? std::optional<std::string>(value) : std::nullopt;
  g_strfreev(environment);
  return found;
}

// One test: whether this process set the option is the process's own state.
TEST(PageEngineEnvironment, SetForThePagesUnlessThePersonDidAndKeptFromProgramsOpened) {
  ::setenv(OPTION, "true", 1);
  prepare_page_engine_environment();
  EXPECT_STREQ(std::getenv(OPTION), "true") << "the person's own value is theirs";
  EXPECT_EQ(in_programs_opened(), "true");

  ::unsetenv(OPTION);
  prepare_page_engine_environment();
  EXPECT_STREQ(std::getenv(OPTION), "false");
  EXPECT_EQ(in_programs_opened(), std::nullopt);
  ::unsetenv(OPTION);
}

}  // namespace
}  // namespace brindlow::shell::gtk
