#pragma once
// What the catalogue's remaining tables are written with: one call per
// command not yet declared in its feature folder, each block in its own
// source file; export_commands puts them in the table's order.

#include <string_view>
#include <utility>
#include <vector>

#include "common/catalogue/catalogue.h"
#include "common/catalogue/commands.h"

namespace brindlow::lib::catalogue_rows {

using catalogue::ArgumentDescription;
using catalogue::fallible;
using catalogue::list_of;
using catalogue::no_result;
using catalogue::nullable;
using catalogue::plain;
using catalogue::primitive;
using catalogue::ResultDescription;
using catalogue::tuple_of;
using catalogue::TypeDescription;
using catalogue::unit_type;
using K = catalogue::PrimitiveKind;

inline TypeDescription text() { return catalogue::string_type(); }

class CatalogueBuilder {
 public:
  CatalogueBuilder(catalogue::TypeRegistry& registry, std::vector<catalogue::CommandDescription>& out)
      : registry_(registry), out_(out) {}

  // A use of a named type: registered on its first reference.
  TypeDescription ref(const catalogue::NamedType& type) { return catalogue::describe_reference(registry_, type); }

  void sync_command(std::string_view name, std::vector<ArgumentDescription> arguments, ResultDescription result,
                    std::string_view documentation = {}) {
    add(false, name, std::move(arguments), std::move(result), documentation);
  }
  void async_command(std::string_view name, std::vector<ArgumentDescription> arguments, ResultDescription result,
                     std::string_view documentation = {}) {
    add(true, name, std::move(arguments), std::move(result), documentation);
  }

 private:
  void add(bool asynchronous, std::string_view name, std::vector<ArgumentDescription> arguments,
           ResultDescription result, std::string_view documentation) {
    out_.push_back(catalogue::CommandDescription{asynchronous, name, std::move(arguments), std::move(result),
                                                 documentation, std::nullopt});
  }

  catalogue::TypeRegistry& registry_;
  std::vector<catalogue::CommandDescription>& out_;
};

// The blocks; each appends its entries.
void describe_binding_and_setter_commands(CatalogueBuilder& b);
void describe_configuration_commands(CatalogueBuilder& b);
void describe_account_diagnostics_model_commands(CatalogueBuilder& b);
void describe_audio_and_control_commands(CatalogueBuilder& b);
void describe_meeting_and_learning_commands(CatalogueBuilder& b);
void describe_report_app_and_server_commands(CatalogueBuilder& b);

// Entries in the whole catalogue.
inline constexpr std::size_t COMMAND_COUNT = 205;

}  // namespace brindlow::lib::catalogue_rows
