/*
 * Builds one ordered list of commands from their declarations and holds the command bodies to it.
 * table_of records which declaration comes right after which, then walks those links from the
 * first one to produce the rows. fit_to_table files accepted bodies by row position, so their
 * order comes from the table and not from registration. Both collect problems as text first, which
 * lets one run show several mistakes.
 */
#include "command_kit/command_table.h"

#include <algorithm>
#include <stdexcept>

#include "command_kit/command_declaration.h"

namespace brindlow::command_kit {

namespace {

// An optional text argument with key `id` comes out as `"id": string or null`. The separator test
// holds even for an empty key, since the quotes alone make `text` non-empty.
std::string describe_args(const std::vector<PayloadArg>& args) {
  if (args.empty()) return "none";
  std::string text;
  for (const auto& a : args) {
    if (!text.empty()) text += ", ";
    text.append("\"").append(a.key).append("\": ").append(arg_kind_name(a.kind));
    if (a.optional) text += " or null";
  }
  return text;
}

const char* mode_name(CommandMode mode) { return mode == CommandMode::Sync ? "sync" : "async"; }

}  // namespace

std::string_view arg_kind_name(ArgKind kind) {
  switch (kind) {
    case ArgKind::Text: return "string";
    case ArgKind::Boolean: return "boolean";
    case ArgKind::Integer: return "integer";
    case ArgKind::UnsignedInteger: return "unsigned integer";
    case ArgKind::Byte: return "integer 0-255";
    case ArgKind::Number: return "number";
    case ArgKind::Number32: return "number (32-bit float)";
    case ArgKind::TextList: return "array of strings";
    case ArgKind::Named: return "record or enumeration";
  }
  return "?";
}

CommandTable table_of(const std::vector<CommandDeclaration>& declarations) {
  const std::size_t n = declarations.size();
  constexpr std::size_t NONE = static_cast<std::size_t>(-1);
  std::vector<std::string> problems;
  // next[i] is the index of the declaration that comes right after i. For a, b after c, c after a,
  // it becomes {2, NONE, 1} and the walk yields a, c, b.
  std::vector<std::size_t> next(n, NONE);
  std::vector<bool> named_twice(n, false);
  const auto index_of = [&](std::string_view name) {
    for (std::size_t i = 0; i < n; ++i) {
      if (declarations[i].name == name) return i;
    }
    return NONE;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const auto& d = declarations[i];
    // index_of returns the first match, so a later holder of a name finds a smaller index than its
    // own: with a, b, a the third one gets 0. It is then left out of the links.
    if (index_of(d.name) != i) {
      problems.push_back("command `" + std::string(d.name) + "` is declared twice");
      named_twice[i] = true;
      continue;
    }
    if (i == 0) {
      if (!d.after.empty()) {
        problems.push_back("command `" + std::string(d.name) + "` starts the catalogue but follows `" +
                           std::string(d.after) + "`");
      }
      continue;
    }
    std::size_t before = i - 1;
    if (!d.after.empty()) {
      before = index_of(d.after);
      if (before == NONE) {
        problems.push_back("command `" + std::string(d.name) + "` follows `" + std::string(d.after) +
                           "`, which is not declared");
        continue;
      }
    }
    // A link already set is kept, so a, b, c after a is refused: b took the place after a.
    if (next[before] != NONE) {
      const auto& taken = declarations[next[before]];
      problems.push_back("commands `" + std::string(taken.name) + "` and `" + std::string(d.name) +
                         "` both follow `" + std::string(declarations[before].name) + "`" +
                         (d.after.empty() ? " (the second one follows the declaration before it)" : ""));
      continue;
    }
    next[before] = i;
  }
  CommandTable table;
  table.reserve(n);
  std::vector<bool> reached(n, false);
  // Index 0 is never stored in `next`, and any other index at most once, so a loop cannot include
  // the first declaration; its members stay unreached and are found below.
  for (std::size_t i = n ? 0 : NONE; i != NONE && !reached[i]; i = next[i]) {
    reached[i] = true;
    const auto& d = declarations[i];
    // The row points into `declarations`, so that vector must outlive the table and keep its
    // elements in place.
    table.push_back(CommandRow{d.name, d.mode, d.window, d.args, &d});
  }
  // A declaration that is not reached from the first one hangs off a loop
  // of commands that follow each other, or off one already reported.
  if (problems.empty()) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!reached[i] && !named_twice[i]) {
        problems.push_back("command `" + std::string(declarations[i].name) +
                           "` is not reached from the first one (its commands follow each other in a loop)");
      }
    }
  }
  if (!problems.empty()) {
    std::string message = "the command declarations do not give one catalogue order:";
    for (const auto& problem : problems) message.append("\n  ").append(problem);
    throw std::logic_error(message);
  }
  return table;
}

const CommandRow* find_row(const CommandTable& table, std::string_view name) {
  for (const auto& row : table) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// Each failed check adds its own line, so one body can yield several. A row without a body is no
// problem here: its slot stays empty and is skipped.
TableFit fit_to_table(const CommandTable& table, std::vector<CommandEntry> bodies) {
  std::vector<std::optional<CommandEntry>> slots(table.size());
  TableFit fit;
  for (auto& body : bodies) {
    const CommandRow* row = find_row(table, body.name);
    if (!row) {
      fit.problems.push_back("command `" + body.name + "` has a body but no row in the command table");
      continue;
    }
    std::string prefix = "command `" + body.name + "`: ";
    bool fits = true;
    if (body.mode != row->mode) {
      fit.problems.push_back(prefix + "the body runs " + mode_name(body.mode) + ", the table says " +
                             mode_name(row->mode));
      fits = false;
    }
    // Key, kind, optionality and order must all match. Two different records both count as Named,
    // so a mix-up between them does not show here.
    if (body.args != row->args) {
      fit.problems.push_back(prefix + "the body reads " + describe_args(body.args) + ", the table says " +
                             describe_args(row->args));
      fits = false;
    }
    // A restricted body must be handed the calling window to check its
    // label; any other body must not look at it at all.
    const bool restricted = row->window == WindowRule::MainWindowOnly;
    if (restricted != body.takes_calling_window) {
      fit.problems.push_back(prefix + (restricted ? "the table restricts it to the main window, but the body "
                                                    "is not given the calling window"
                                                  : "the body is given the calling window, but the table "
                                                    "serves it to every window"));
      fits = false;
    }
    // find_row returns a pointer into the table's contiguous storage, so the subtraction gives the
    // row's index.
    auto& slot = slots[static_cast<std::size_t>(row - table.data())];
    if (slot) {
      fit.problems.push_back(prefix + "a second body for the same row");
      fits = false;
    }
    // The move comes last because the checks above still read the body's name and arguments.
    if (fits) slot.emplace(std::move(body));
  }
  for (auto& slot : slots) {
    if (slot) fit.served.push_back(std::move(*slot));
  }
  return fit;
}

std::vector<CommandEntry> served_in_table_order(const CommandTable& table, std::vector<CommandEntry> bodies) {
  TableFit fit = fit_to_table(table, std::move(bodies));
  if (!fit.problems.empty()) {
    std::string message = "the command bodies disagree with the command table:";
    for (const auto& problem : fit.problems) message.append("\n  ").append(problem);
    throw std::logic_error(message);
  }
  // A member of a local is not moved implicitly on return; without std::move the entries would be
  // copied.
  return std::move(fit.served);
}

}  // namespace brindlow::command_kit
