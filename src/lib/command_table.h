#pragma once
// The fixed vocabulary of the front end: every command name in the front
// end's catalogue order, each row read from the command's declaration in its
// feature folder (lib/command_declaration.h): its mode, its payload
// arguments (key, kind, optional) and whether only the "main" window may
// call it. Entries are checked against their row before the dispatcher
// serves them, and the catalogue lists the commands in this order.
//
// Thread-safety: the table is immutable once built and may be read from any
// thread.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/invoke_handler.h"

namespace brindlow::lib {

struct CommandDeclaration;

struct CommandRow {
  std::string_view name;
  CommandMode mode = CommandMode::Sync;
  WindowRule window = WindowRule::AnyWindow;
  std::vector<PayloadArg> args;
  // The declaration the row is read from.
  const CommandDeclaration* declaration = nullptr;
};

// All rows, in declaration order.
const std::vector<CommandRow>& command_table();
// The row named exactly `name`; nullptr when there is none.
const CommandRow* find_command_row(std::string_view name);

// Bodies checked against the table and put in its order.
struct TableFit {
  std::vector<CommandEntry> served;
  // One line per body that disagrees with the table: a name the table lacks,
  // a second body for one row, another mode, other arguments, or a window
  // rule the body's parameters cannot keep.
  std::vector<std::string> problems;
};
TableFit fit_to_table(std::vector<CommandEntry> bodies);

// fit_to_table, throwing std::logic_error listing the problems: a body
// that disagrees with the table is a programming error that no user input
// can cause, and serving it would break the front end's contract.
std::vector<CommandEntry> served_in_table_order(std::vector<CommandEntry> bodies);

std::string_view arg_kind_name(ArgKind kind);

}  // namespace brindlow::lib
