#include "os/linux/proc_process_list.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace brindlow::os {

namespace {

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
    std::ifstream in(dir / "comm", std::ios::binary);
    if (!in) continue;
    std::string name((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) continue;
    if (!name.empty() && name.back() == '\n') name.pop_back();
    names.push_back(std::move(name));
  }
  return names;
}

std::shared_ptr<ProcessList> make_process_list() { return std::make_shared<ProcProcessList>(); }

}  // namespace brindlow::os
