#pragma once
// ProcessList: the names of the processes running now, for the few checks
// that only need to know whether some program runs (the meeting application
// a new meeting is named after).
//
// Thread-safety: implementations are safe to call from any thread; each call
// takes a fresh list.

#include <memory>
#include <string>
#include <vector>

namespace brindlow::os {

class ProcessList {
 public:
  virtual ~ProcessList() = default;
  // One name per running process, in the platform's order; the bytes are
  // the platform's own (not necessarily UTF-8). A process that ends while
  // the list is taken may or may not appear.
  virtual std::vector<std::string> process_names() const = 0;
};

// This platform's list (/proc/<pid>/comm in ascending pid order on Linux).
std::shared_ptr<ProcessList> make_process_list();

}  // namespace brindlow::os
