/*
 * Holds the parts of command declarations that need no templates: the checks made while one is
 * built, and the reading of finished ones into catalogue descriptions and dispatcher entries. The
 * result is settled as soon as a command is declared, but the lane is checked only when its entry
 * is built, so conflicting lane flags throw later than a missing result.
 */
#include "command_kit/command_declaration.h"

namespace brindlow::command_kit {

catalogue::ResultDescription fallible_unit(catalogue::TypeRegistry&) {
  return catalogue::fallible(catalogue::unit_type());
}

namespace declaration_detail {

ResultDescriber settled_result(std::string_view name, ResultDescriber from_head, ResultDescriber derived) {
  // Two sources for one result could disagree; none leaves the catalogue
  // guessing.
  if (from_head && derived) {
    throw std::logic_error("command `" + std::string(name) +
                           "`: its result follows from the body's type and must not be named in the head");
  }
  if (!from_head && !derived) {
    throw std::logic_error("command `" + std::string(name) +
                           "`: the body's answer cannot describe itself, so the head names its result");
  }
  // Exactly one of the two is set here, so the returned pointer is never null.
  return from_head ? from_head : derived;
}

CommandEntry on_its_lane(const CommandHead& head, CommandEntry entry) {
  if (head.blocking_pool && head.in_call_order) {
    throw std::logic_error("command `" + std::string(head.name) + "`: one lane, the blocking pool or call order");
  }
  if (head.blocking_pool) return on_blocking_pool(std::move(entry));
  if (head.in_call_order) return in_call_order(std::move(entry));
  return entry;
}

}  // namespace declaration_detail

catalogue::CommandDescription CommandDeclaration::describe(catalogue::TypeRegistry& registry) const {
  catalogue::CommandDescription out;
  out.asynchronous = mode == CommandMode::Async;
  out.name = name;
  out.arguments.reserve(arguments.size());
  // Arguments come before the result, so their named types reach the registry first. A record
  // argument declared without its named type throws here.
  for (const auto& a : arguments) out.arguments.push_back({a.name, a.describe(registry, a.named)});
  out.result = result(registry);
  out.documentation = documentation;
  return out;
}

std::vector<CommandEntry> entries_of(const std::vector<CommandDeclaration>& declarations, const AppPaths& paths) {
  std::vector<CommandEntry> out;
  out.reserve(declarations.size());
  // Entries are built anew on each call, with these paths bound into them.
  for (const auto& d : declarations) out.push_back(d.entry(paths));
  return out;
}

}  // namespace brindlow::command_kit
