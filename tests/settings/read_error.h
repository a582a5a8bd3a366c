#pragma once
// How a settings type's JSON reader answers a text, for the tables of
// accepted and refused values.

#include <string>

#include <nlohmann/json.hpp>

#include "common/json/json.h"

namespace brindlow::settings::json_reads {

// The message of a failed read, or "<ok>"; `as_text` picks the reader.
template <class T>
std::string read_error(const std::string& text, bool as_text) {
  auto r = as_text ? json::from_text<T>(text) : json::from_value<T>(nlohmann::json::parse(text));
  return r.is_err() ? r.error() : "<ok>";
}

}  // namespace brindlow::settings::json_reads
