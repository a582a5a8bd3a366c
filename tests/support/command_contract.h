#pragma once
// The front end's contract as tests/app/data/command_contract.txt holds it
// (the golden test keeps that file byte for byte equal to what the program
// describes): the counts other tests compare the running table and
// catalogue with, read from the file instead of written into each test.

#include <cstddef>
#include <string>
#include <vector>

namespace brindlow::testing {

struct ContractRow {
  std::string name;
  bool synchronous = true;
  bool main_window_only = false;
};

struct ContractTypeCounts {
  std::size_t types = 0;
  std::size_t records = 0;
  std::size_t fields = 0;
  std::size_t enumerations = 0;
  std::size_t variants = 0;
};

struct CommandContract {
  std::vector<ContractRow> rows;  // "# table rows", in table order
  std::size_t synchronous = 0;
  std::size_t asynchronous = 0;
  ContractTypeCounts named_types;  // "# named types"
};

// Read once; a file that cannot be read or lacks a section fails the
// calling test (an empty contract is returned).
const CommandContract& command_contract();

}  // namespace brindlow::testing
