/*
 * Parses the contract text file into rows and counts, and keeps the result for the life of the
 * process. Headings that start with "# " choose how the lines after them are read, and indentation
 * tells types from their members. Problems are recorded as test failures, not thrown, so the
 * caller still gets a contract.
 */
#include "support/command_contract.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string_view>

#include "support/build_paths.h"

namespace brindlow::testing {

namespace {

CommandContract read_contract() {
  CommandContract contract;
  const std::string path = std::string(BRINDLOW_SOURCE_DIR) + "/tests/app/data/command_contract.txt";
  std::ifstream in(path);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return contract;
  }
  enum class Section { None, Rows, Catalogue, Types } section = Section::None;
  enum class Kind { None, Record, Enumeration } kind = Kind::None;
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("# ")) {
      const std::string_view title = std::string_view(line).substr(2);
      // An unknown title selects None, whose lines are skipped. Catalogue lines are recognised but
      // not counted either.
      section = title == "table rows"           ? Section::Rows
                : title == "catalogue commands" ? Section::Catalogue
                : title == "named types"        ? Section::Types
                                                : Section::None;
      continue;
    }
    // Also makes line[0] below a real character.
    if (line.empty()) continue;
    if (section == Section::Rows) {
      std::istringstream words(line);
      ContractRow row;
      std::string word;
      words >> row.name >> word;
      // A row "open sync main-window" sets both flags; a second word other than "sync" counts as
      // asynchronous.
      row.synchronous = word == "sync";
      while (words >> word) row.main_window_only = row.main_window_only || word == "main-window";
      (row.synchronous ? contract.synchronous : contract.asynchronous) += 1;
      contract.rows.push_back(std::move(row));
    } else if (section == Section::Types) {
      auto& counts = contract.named_types;
      // No indent starts a type, two spaces give its kind, and four hold a member; deeper lines
      // are ignored. A struct line with two members below it adds one record and two fields.
      if (line[0] != ' ') {
        ++counts.types;
      } else if (line.starts_with("  struct ")) {
        kind = Kind::Record;
        ++counts.records;
      } else if (line.starts_with("  enum ")) {
        kind = Kind::Enumeration;
        ++counts.enumerations;
      } else if (line.starts_with("    ") && line[4] != ' ') {
        (kind == Kind::Record ? counts.fields : counts.variants) += 1;
      }
    }
  }
  if (contract.rows.empty()) ADD_FAILURE() << path << " lists no table rows";
  if (contract.named_types.types == 0) ADD_FAILURE() << path << " lists no named types";
  return contract;
}

}  // namespace

const CommandContract& command_contract() {
  // Later calls do not read the file again, so failures from reading land in the test that called
  // first.
  static const CommandContract CONTRACT = read_contract();
  return CONTRACT;
}

}  // namespace brindlow::testing
