#pragma once
// The fixed vocabulary of the front end: one row per declared command
// (command_kit/command_declaration.h), in the front end's catalogue order, each with
// its mode, its payload arguments (key, kind, optional) and whether only the
// "main" window may call it. Entries are checked against their row before
// the dispatcher serves them, and the catalogue lists the commands in this
// order. The table knows no feature: the declarations are handed in by the
// composition that gathers them (app/command_registry.h).
//
// Thread-safety: a table is immutable once built and may be read from any
// thread.

#include <string>
#include <string_view>
#include <vector>

#include "command_kit/invoke_handler.h"

namespace brindlow::command_kit {

struct CommandDeclaration;

struct CommandRow {
  std::string_view name;
  CommandMode mode = CommandMode::Sync;
  WindowRule window = WindowRule::AnyWindow;
  std::vector<PayloadArg> args;
  // The declaration the row is read from.
  const CommandDeclaration* declaration = nullptr;
};

using CommandTable = std::vector<CommandRow>;

// The rows of `declarations` in catalogue order: the first declaration
// starts it, one that names the command it follows comes right after that
// one, any other right after the declaration before it. Throws
// std::logic_error listing every problem (a name declared twice, two
// commands following one, a command following one not declared, commands
// following each other in a loop): the order is the front end's contract,
// and no user input can change it.
CommandTable table_of(const std::vector<CommandDeclaration>& declarations);

// The row named exactly `name`; nullptr when there is none.
const CommandRow* find_row(const CommandTable& table, std::string_view name);

// Bodies checked against the table and put in its order.
struct TableFit {
  std::vector<CommandEntry> served;
  // One line per body that disagrees with the table: a name the table lacks,
  // a second body for one row, another mode, other arguments, or a window
  // rule the body's parameters cannot keep.
  std::vector<std::string> problems;
};
TableFit fit_to_table(const CommandTable& table, std::vector<CommandEntry> bodies);

// fit_to_table, throwing std::logic_error listing the problems: a body
// that disagrees with the table is a programming error that no user input
// can cause, and serving it would break the front end's contract.
std::vector<CommandEntry> served_in_table_order(const CommandTable& table, std::vector<CommandEntry> bodies);

std::string_view arg_kind_name(ArgKind kind);

}  // namespace brindlow::command_kit
