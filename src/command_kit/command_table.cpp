#include "command_kit/command_table.h"

#include <algorithm>
#include <stdexcept>

#include "command_kit/command_declaration.h"

namespace brindlow::lib {

namespace {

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
  std::vector<const CommandDeclaration*> places(declarations.size(), nullptr);
  std::vector<std::string> problems;
  std::size_t next = 1;
  for (const auto& d : declarations) {
    const auto same_name = [&](const CommandDeclaration& other) { return other.name == d.name; };
    if (&*std::find_if(declarations.begin(), declarations.end(), same_name) != &d) {
      problems.push_back("command `" + std::string(d.name) + "` is declared twice");
      continue;
    }
    const std::size_t place = d.place ? d.place : next;
    next = place + 1;
    if (place > places.size()) {
      problems.push_back("command `" + std::string(d.name) + "` takes place " + std::to_string(place) +
                         " of a catalogue of " + std::to_string(places.size()) + " commands");
    } else if (const CommandDeclaration* taken = places[place - 1]) {
      problems.push_back("commands `" + std::string(taken->name) + "` and `" + std::string(d.name) +
                         "` both take place " + std::to_string(place) +
                         (d.place ? "" : " (the second one follows the declaration before it)"));
    } else {
      places[place - 1] = &d;
    }
  }
  // With every place within the table and none taken twice, the places
  // are all filled: there are as many as there are declarations.
  if (!problems.empty()) {
    std::string message = "the command declarations do not give one catalogue order:";
    for (const auto& problem : problems) message.append("\n  ").append(problem);
    throw std::logic_error(message);
  }
  CommandTable table;
  table.reserve(places.size());
  for (const CommandDeclaration* d : places) table.push_back(CommandRow{d->name, d->mode, d->window, d->args, d});
  return table;
}

const CommandRow* find_row(const CommandTable& table, std::string_view name) {
  for (const auto& row : table) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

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
    auto& slot = slots[static_cast<std::size_t>(row - table.data())];
    if (slot) {
      fit.problems.push_back(prefix + "a second body for the same row");
      fits = false;
    }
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
  return std::move(fit.served);
}

}  // namespace brindlow::lib
