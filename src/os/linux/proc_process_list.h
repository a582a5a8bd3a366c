#pragma once
// The running processes from a procfs folder: every entry whose name is a
// decimal pid, in ascending pid order, named by its "comm" file (the kernel
// keeps at most 15 bytes of the program name there) without the final line
// break. Entries that vanish or cannot be read are left out.

#include <filesystem>

#include "os/process_list.h"

namespace brindlow::os {

class ProcProcessList final : public ProcessList {
 public:
  explicit ProcProcessList(std::filesystem::path proc_dir = "/proc") : proc_dir_(std::move(proc_dir)) {}
  std::vector<std::string> process_names() const override;

 private:
  std::filesystem::path proc_dir_;
};

}  // namespace brindlow::os
