/*
 * Builds the wording of reading errors from parts. A found value first becomes an Unexpected, a
 * short description, and a message function then joins it with the expected text; names and
 * variants are wrapped in backquotes. The functions keep no state and add no position, so a reader
 * that knows where it stands appends that itself.
 */
#include "common/json/messages.h"

#include "common/debug_text.h"
#include "common/json/number_format.h"

namespace brindlow::json {

Unexpected Unexpected::number(const Number& n) {
  switch (n.type) {
    case Number::Type::Unsigned: return {"integer `" + std::to_string(n.u) + "`"};
    case Number::Type::Signed: return {"integer `" + std::to_string(n.i) + "`"};
    // Leaves the switch for the shared return below, where format_f64 keeps a fraction: 2.0 reads
    // as "2.0" and stays distinct from the integer `2`.
    case Number::Type::Float: break;
  }
  return {"floating point `" + format_f64(n.f) + "`"};
}

Unexpected Unexpected::string(std::string_view s) { return {"string " + debug_quoted(s)}; }

std::string invalid_type_message(const Unexpected& found, std::string_view expected) {
  std::string out = "invalid type: ";
  out += found.text;
  out += ", expected ";
  out += expected;
  return out;
}

std::string invalid_value_message(const Unexpected& found, std::string_view expected) {
  std::string out = "invalid value: ";
  out += found.text;
  out += ", expected ";
  out += expected;
  return out;
}

std::string invalid_length_message(std::size_t length, std::string_view expected) {
  std::string out = "invalid length " + std::to_string(length) + ", expected ";
  out += expected;
  return out;
}

std::string missing_field_message(std::string_view name) {
  std::string out = "missing field `";
  out += name;
  out += '`';
  return out;
}

std::string duplicate_field_message(std::string_view name) {
  std::string out = "duplicate field `";
  out += name;
  out += '`';
  return out;
}

std::string unknown_variant_message(std::string_view text, std::string_view expected_list) {
  std::string out = "unknown variant `";
  out += text;
  out += "`, expected ";
  out += expected_list;
  return out;
}

// Keeps the given order and any duplicates. Two texts are joined by "or"; from three on the list
// starts with "one of" and uses commas only.
std::string variant_list(std::span<const std::string_view> texts) {
  auto quoted = [](std::string_view t) { return "`" + std::string(t) + "`"; };
  if (texts.empty()) return "there are no variants";
  if (texts.size() == 1) return quoted(texts[0]);
  if (texts.size() == 2) return quoted(texts[0]) + " or " + quoted(texts[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) out += ", ";
    out += quoted(texts[i]);
  }
  return out;
}

}  // namespace brindlow::json
