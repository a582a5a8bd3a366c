#pragma once
// The least severe record the log file keeps. Unlike the other settings
// enumerations it has a reader of its own:
//   - a string, matched without regard to letter case against "trace",
//     "debug", "info", "warn", "error"; otherwise "unknown variant `<text as
//     given>`, expected one of `trace`, `debug`, `info`, `warn`, `error`";
//   - a non-negative integer 1 (trace) to 5 (error); any other gives
//     "invalid value: integer `n`, expected 1-5";
//   - anything else (no object form): "invalid type: <found>, expected a
//     string or integer representing log level".
// It is always written as its lower-case text.

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/json/codec.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::settings {

enum class LogLevel : std::uint8_t { Trace, Debug, Info, Warn, Error };

std::string_view log_level_text(LogLevel level);
// Case-insensitive match of the five texts.
std::optional<LogLevel> log_level_from_text(std::string_view text);
// 1 trace .. 5 error.
std::optional<LogLevel> log_level_from_number(std::uint64_t number);

// Descriptions for the front-end catalogue.
const catalogue::NamedType& log_level_type();

}  // namespace brindlow::settings

namespace brindlow::json {

template <>
struct Codec<settings::LogLevel> {
  static Result<void> read(Reader& r, settings::LogLevel& out);
  static void write(Sink& s, settings::LogLevel value) { s.string(settings::log_level_text(value)); }
};

}  // namespace brindlow::json
