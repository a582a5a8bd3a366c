#pragma once
// The description of one front-end command: its name, whether its body is
// asynchronous, its payload arguments and what it answers. Built once at
// start-up beside the type registry (app/command_catalogue.h).

#include <optional>
#include <string_view>
#include <vector>

#include "common/catalogue/catalogue.h"

namespace brindlow::catalogue {

struct ArgumentDescription {
  // The parameter's own snake_case name, a leading underscore kept; the
  // front end sends it under the camelCase key with that underscore dropped.
  std::string_view name;
  TypeDescription type;
  bool operator==(const ArgumentDescription&) const = default;
};

enum class ResultForm : std::uint8_t {
  NoResult,        // answered with JSON null, not even a unit value
  PlainResult,     // a value, never an error
  FallibleResult,  // a value or an error message
};

struct ResultDescription {
  ResultForm form = ResultForm::NoResult;
  std::optional<TypeDescription> value;  // PlainResult, FallibleResult
  std::optional<TypeDescription> error;  // FallibleResult: always `String`
  bool operator==(const ResultDescription&) const = default;
};

struct CommandDescription {
  bool asynchronous = false;
  std::string_view name;
  std::vector<ArgumentDescription> arguments;
  ResultDescription result;
  // The doc comment's lines, each keeping the blank after the marker, joined
  // by line feeds; empty when the command has none.
  std::string_view documentation;
  std::optional<DeprecationNote> deprecation;
};

ResultDescription no_result();
ResultDescription plain(TypeDescription value);
// The error side is always a plain message text.
ResultDescription fallible(TypeDescription value);

// "NoResult", "PlainResult", "FallibleResult".
std::string_view result_form_name(ResultForm form);

// The key a payload argument travels under: `provider_id` as "providerId",
// `_add_to_dict` as "addToDict".
std::string camel_case_key(std::string_view name);

}  // namespace brindlow::catalogue
