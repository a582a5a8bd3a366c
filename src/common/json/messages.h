#pragma once
// The fixed vocabulary of reading errors. Each reader error is one of:
//   "invalid type: <found>, expected <expected>"
//   "invalid value: <found>, expected <expected>"
//   "invalid length <n>, expected <expected>"
//   "missing field `<name>`", "duplicate field `<name>`"
//   "unknown variant `<text>`, expected <list>"
// plus the text reader's syntax messages. A found value is described as
// "null", "boolean `true`", "integer `7`", "floating point `2.5`",
// "string \"x\"", "sequence" or "map".

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace brindlow::json {

// A JSON number as read: integers that fit stay integers (non-negative ones
// unsigned), everything else is a double.
struct Number {
  enum class Type : std::uint8_t { Unsigned, Signed, Float };
  Type type = Type::Unsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0.0;

  static Number from_unsigned(std::uint64_t v) { return {Type::Unsigned, v, 0, 0.0}; }
  static Number from_signed(std::int64_t v) { return {Type::Signed, 0, v, 0.0}; }
  static Number from_float(double v) { return {Type::Float, 0, 0, v}; }
};

// The description of a value found where another was expected.
struct Unexpected {
  std::string text;

  static Unexpected null() { return {"null"}; }
  static Unexpected boolean(bool v) { return {v ? "boolean `true`" : "boolean `false`"}; }
  static Unexpected number(const Number& n);
  static Unexpected string(std::string_view s);
  static Unexpected sequence() { return {"sequence"}; }
  static Unexpected map() { return {"map"}; }
};

std::string invalid_type_message(const Unexpected& found, std::string_view expected);
std::string invalid_value_message(const Unexpected& found, std::string_view expected);
std::string invalid_length_message(std::size_t length, std::string_view expected);
std::string missing_field_message(std::string_view name);
std::string duplicate_field_message(std::string_view name);
// `expected_list` as made by `variant_list`.
std::string unknown_variant_message(std::string_view text, std::string_view expected_list);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`"; "there are no variants".
std::string variant_list(std::span<const std::string_view> texts);

}  // namespace brindlow::json
