/*
 * Gathers the features' command declarations into one vector, derives the command table from it,
 * and answers lookups and the served entries from these two. Both are function-local statics: the
 * first call builds them and later calls return the same objects, so pointers from the lookups
 * stay valid until the statics are destroyed at exit.
 */
#include "app/command_registry.h"

#include <algorithm>

#include "commands/account/commands.h"
#include "commands/app_context/commands.h"
#include "commands/application/commands.h"
#include "commands/audio/commands.h"
#include "commands/bindings/commands.h"
#include "commands/diagnostics/commands.h"
#include "commands/history/commands.h"
#include "commands/learning/commands.h"
#include "commands/local_servers/commands.h"
#include "commands/meetings/commands.h"
#include "commands/models/commands.h"
#include "commands/notes/commands.h"
#include "commands/post_processing/commands.h"
#include "commands/report/commands.h"
#include "commands/settings/commands.h"
#include "command_kit/command_declaration.h"

namespace brindlow::app {

namespace {

// The features in the order the front end's catalogue first names them: a
// declaration without a place comes right after the one gathered before it,
// so a feature's first run needs none when it follows the feature above.
std::vector<command_kit::CommandDeclaration> gather_declarations() {
  std::vector<command_kit::CommandDeclaration> all;
  // The braced list deduces a single pointer type, so a feature whose declarations function has
  // another signature does not compile.
  for (auto* feature : {&commands::bindings::declarations, &commands::settings::declarations,
                        &commands::application::declarations, &commands::post_processing::declarations,
                        &commands::learning::declarations, &commands::account::declarations,
                        &commands::diagnostics::declarations, &commands::app_context::declarations,
                        &commands::models::declarations, &commands::audio::declarations,
                        &commands::history::declarations, &commands::notes::declarations,
                        &commands::meetings::declarations, &commands::report::declarations,
                        &commands::local_servers::declarations}) {
    for (auto& d : feature()) all.push_back(std::move(d));
  }
  return all;
}

}  // namespace

const std::vector<command_kit::CommandDeclaration>& declared_commands() {
  static const std::vector<command_kit::CommandDeclaration> ALL = gather_declarations();
  return ALL;
}

// A linear scan that returns the first match, pointing into the static vector rather than to a
// copy.
const command_kit::CommandDeclaration* find_declaration(std::string_view name) {
  const auto& all = declared_commands();
  auto found = std::find_if(all.begin(), all.end(), [&](const command_kit::CommandDeclaration& d) { return d.name == name; });
  return found == all.end() ? nullptr : &*found;
}

const command_kit::CommandTable& command_table() {
  // Calling declared_commands() here completes the declarations before the table, and since
  // statics are destroyed in reverse order, they also outlive it.
  static const command_kit::CommandTable TABLE = command_kit::table_of(declared_commands());
  return TABLE;
}

const command_kit::CommandRow* find_command_row(std::string_view name) { return command_kit::find_row(command_table(), name); }

// The entries are made anew on each call from the given paths, while the declarations and the
// table are shared.
std::vector<command_kit::CommandEntry> registered_commands(const AppPaths& paths) {
  // Served in the table's order, each body checked against its row.
  return command_kit::served_in_table_order(command_table(), command_kit::entries_of(declared_commands(), paths));
}

}  // namespace brindlow::app
