#pragma once
// The debug-style texts that some messages reproduce exactly: Some(3), None,
// "quoted \"strings\"", and durations such as 12.5ms or 1.000000001s.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace brindlow {

// A string in double quotes with \" \\ \n \r \t \0 escaped, other control
// characters as \u{hex}; valid UTF-8 above U+007F is kept as it is.
std::string debug_quoted(std::string_view text);

// `text` with the characters that could start a line or move a terminal's
// cursor escaped as debug_quoted escapes them: \n \r \0, the other C0
// controls, DEL and the C1 controls (U+0080..U+009F) as \u{hex}; tabs,
// quotes and backslashes stay. What every log record's message goes through,
// so a value from the page cannot forge a line of its own.
std::string escape_control_characters(std::string_view text);

// A duration the way the messages print it: the largest unit among s, ms, µs
// and ns in which the value is at least one, with the exact fraction and no
// trailing zeros ("1.5s", "12.5ms", "250µs", "0ns").
std::string debug_duration(std::chrono::nanoseconds duration);

template <class T>
std::string debug_value(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_arithmetic_v<T>) {
    return std::to_string(value);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return debug_quoted(value);
  } else {
    return value.debug_text();
  }
}

template <class T>
std::string debug_option(const std::optional<T>& value) {
  if (!value) return "None";
  return "Some(" + debug_value(*value) + ")";
}

}  // namespace brindlow
