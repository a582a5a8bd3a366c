/*
 * Turns raw fields of a note or meeting into ready-made export text. Each part ends with its own
 * empty line and a blank field yields an empty string, so parts can be joined without separators
 * or checks.
 */
#include "commands/record_export.h"

#include "commands/history_export.h"
#include "common/unicode.h"

namespace brindlow::commands {

// The test trims but the result does not: "  a " comes back with its spaces.
std::optional<std::string> unless_blank(const std::string& value) {
  if (unicode::trim_white_space(value).empty()) return std::nullopt;
  return value;
}

std::string export_category_block(std::string_view category, bool markdown) {
  const std::string trimmed(unicode::trim_white_space(category));
  if (trimmed.empty()) return {};
  return markdown ? "*Categorie : " + trimmed + "*\n\n" : "Categorie: " + trimmed + "\n\n";
}

std::string export_ai_blocks(std::string_view summary, std::string_view action_items, bool markdown) {
  const std::string summary_text(unicode::trim_white_space(summary));
  const std::string actions_text(unicode::trim_white_space(action_items));
  std::string out;
  if (!summary_text.empty()) out += (markdown ? "## Resume\n\n" : "RESUME\n") + summary_text + "\n\n";
  if (!actions_text.empty()) out += (markdown ? "## Actions\n\n" : "ACTIONS\n") + actions_text + "\n\n";
  return out;
}

std::string export_date_text(std::int64_t unix_ms) {
  std::int64_t seconds = unix_ms / 1000;
  // Division truncates toward zero, so a negative remainder needs one second less: -1500 ms gives
  // -1 with remainder -500, then -2.
  if (unix_ms % 1000 < 0) --seconds;
  std::string text = history_date_text(seconds);
  // The history layout writes the bare second count where there is no
  // calendar date; these exports leave the date empty instead.
  if (text.find(':') == std::string::npos) return {};
  return text;
}

}  // namespace brindlow::commands
