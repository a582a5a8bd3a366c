/*
 * Converts log levels between the enumeration, their texts and the numbers 1 to 5, and reads them
 * from JSON. One table supplies the texts for writing, matching and the error message. The JSON
 * reader looks at the kind of the next value, hands it to the text or number conversion, and turns
 * an empty answer into an error at the reader's position.
 */
#include "settings/logging.h"

#include "common/catalogue/catalogue.h"
#include "common/enum_table.h"

#include <array>
#include <string>

namespace brindlow::settings {

namespace {

struct LevelRow {
  LogLevel value;
  std::string_view text;
};
constexpr auto LEVELS = std::to_array<LevelRow>({
    {LogLevel::Trace, "trace"},
    {LogLevel::Debug, "debug"},
    {LogLevel::Info, "info"},
    {LogLevel::Warn, "warn"},
    {LogLevel::Error, "error"},
});
static_assert(is_complete_table(LEVELS, LogLevel::Error));
constexpr std::string_view EXPECTED = "a string or integer representing log level";

}  // namespace

std::string_view log_level_text(LogLevel level) { return row_of(LEVELS, level).text; }

std::optional<LogLevel> log_level_from_text(std::string_view text) {
  // Full Unicode lower-casing maps no non-ASCII character onto a letter of
  // these five words (the Kelvin sign becomes "k", which none holds), so
  // folding ASCII alone decides every match the same way.
  if (text.size() > 5) return std::nullopt;
  // Nothing longer than five bytes, the length of the longest level text, gets this far, so the
  // copy stays small whatever the input.
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& row : LEVELS) {
    if (row.text == lower) return row.value;
  }
  return std::nullopt;
}

std::optional<LogLevel> log_level_from_number(std::uint64_t number) {
  if (number < 1 || number > 5) return std::nullopt;
  // Relies on the enumeration starting at 0 in order of severity: 1 becomes Trace (0) and 5
  // becomes Error (4). Zero has to be refused first, or the subtraction would wrap round.
  return static_cast<LogLevel>(number - 1);
}

const catalogue::NamedType& log_level_type() {
  static const catalogue::NamedType TYPE{
      "LogLevel", "", {"src/settings/logging.h"}, [](catalogue::TypeRegistry& registry) {
        // These names are spelled out apart from LEVELS, so a change to one list must be made in
        // the other.
        return catalogue::enum_definition("LogLevel", {{"trace"}, {"debug"}, {"info"}, {"warn"}, {"error"}});
      }};
  return TYPE;
}

}  // namespace brindlow::settings

namespace brindlow::json {

Result<void> Codec<settings::LogLevel>::read(Reader& r, settings::LogLevel& out) {
  auto kind = r.peek();
  BRINDLOW_TRY(kind);
  if (*kind == Kind::String) {
    auto text = r.read_string();
    BRINDLOW_TRY(text);
    auto level = settings::log_level_from_text(*text);
    if (!level) {
      // Built from the table on the first unknown text and kept for later ones, so the message
      // lists the same names the matching accepts.
      static const std::string LIST = [] {
        std::array<std::string_view, settings::LEVELS.size()> texts;
        for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = settings::LEVELS[i].text;
        return variant_list(texts);
      }();
      return r.error(unknown_variant_message(*text, LIST));
    }
    out = *level;
    return ok();
  }
  if (*kind == Kind::Number) {
    auto n = r.read_number();
    BRINDLOW_TRY(n);
    // Two different errors arise here: a negative or fractional number has the wrong type, while 0
    // or 6 has the right type and fails the range check below.
    if (n->type != Number::Type::Unsigned) {
      return r.error(invalid_type_message(Unexpected::number(*n), settings::EXPECTED));
    }
    auto level = settings::log_level_from_number(n->u);
    if (!level) return r.error(invalid_value_message(Unexpected::number(*n), "1-5"));
    out = *level;
    return ok();
  }
  return r.invalid_type(settings::EXPECTED);
}

}  // namespace brindlow::json
