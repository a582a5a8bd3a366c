// The process list from procfs: pid order, entries that are no process left
// out, and real running programs found under their own names.
#include "os/linux/proc_process_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/named_sleeper.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace brindlow::os {
namespace {

TEST(ProcProcessList, ListsNumericEntriesInPidOrderAndSkipsTheRest) {
  testing::TempDir proc;
  const std::pair<const char*, const char*> entries[] = {
      {"100", "third\n"}, {"9", "first\n"}, {"10", "second"}, {"self", "not a pid\n"}, {"12a", "nor this\n"}};
  for (const auto& [pid, comm] : entries) {
    std::filesystem::create_directories(proc / pid);
    testing::write_file(proc / pid / "comm", comm);
  }
  std::filesystem::create_directories(proc / "11");  // ended while listed: no comm
  // Ended between the open and the read: the read fails (a folder stands in
  // for the ESRCH of a process gone), and the entry is left out, not thrown.
  std::filesystem::create_directories(proc / "13" / "comm");
  EXPECT_EQ(ProcProcessList(proc.path()).process_names(), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_TRUE(ProcProcessList(proc / "missing").process_names().empty());
}

TEST(ProcProcessList, RunningProgramsAppearUnderTheirNames) {
  testing::TempDir dir;
  testing::NamedSleeper zoom(dir.path(), "zoom.us");
  testing::NamedSleeper teams(dir.path(), "teams-for-linux");
  std::vector<std::string> names;
  auto has = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) != names.end(); };
  // The name changes at the child's exec, a moment after the spawn returns.
  EXPECT_TRUE(testing::wait_for([&] {
    names = make_process_list()->process_names();
    return has("zoom.us") && has("teams-for-linux");
  }));
}

}  // namespace
}  // namespace brindlow::os
