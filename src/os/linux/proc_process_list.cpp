#include "os/linux/proc_process_list.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>
#include <utility>

#include <fcntl.h>

#include "common/read_all.h"
#include "common/unique_fd.h"

namespace brindlow::os {

namespace {

// A process name is at most 15 bytes and its newline; more is not a name.
constexpr std::size_t COMM_LIMIT = 64;

bool parse_pid(const std::string& name, std::uint64_t& pid) {
  if (name.empty()) return false;
  const char* end = name.data() + name.size();
  auto [last, ec] = std::from_chars(name.data(), end, pid);
  return ec == std::errc() && last == end;
}

}  // namespace

std::vector<std::string> ProcProcessList::process_names() const {
  std::vector<std::pair<std::uint64_t, std::filesystem::path>> pids;
  std::error_code ec;
  std::filesystem::directory_iterator it(proc_dir_, ec);
  if (ec) return {};
  for (const auto end = std::filesystem::directory_iterator(); it != end; it.increment(ec)) {
    if (ec) break;
    std::uint64_t pid = 0;
    if (parse_pid(it->path().filename().string(), pid)) pids.emplace_back(pid, it->path());
  }
  // The directory order is the kernel's; sorting makes the first match among
  // several running meeting programs the same from one call to the next.
  std::sort(pids.begin(), pids.end());
  std::vector<std::string> names;
  names.reserve(pids.size());
  for (const auto& [pid, dir] : pids) {
    // A process may end between the listing and this read: its file then
    // fails to open or to read (ESRCH), and it is simply no longer running.
    UniqueFd fd(::open((dir / "comm").c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) continue;
    std::string name;
    if (read_all(fd.get(), name, COMM_LIMIT) != 0) continue;
    if (!name.empty() && name.back() == '\n') name.pop_back();
    names.push_back(std::move(name));
  }
  return names;
}

std::shared_ptr<ProcessList> make_process_list() { return std::make_shared<ProcProcessList>(); }

}  // namespace brindlow::os
