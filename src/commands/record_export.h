#pragma once
// What the note and meeting exports and copies share: the blank test of a
// field, the category line, the summary and action-item sections and the
// date. Both features use it; neither includes the other for it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindlow::commands {

// What the note and meeting exports and copies share. `value` itself, or
// nothing when it is blank (empty or White_Space only).
std::optional<std::string> unless_blank(const std::string& value);
// The category line, and the summary and action-item sections, of an export;
// a blank field leaves its part out.
std::string export_category_block(std::string_view category, bool markdown);
std::string export_ai_blocks(std::string_view summary, std::string_view action_items, bool markdown);

// UTC "%Y-%m-%d %H:%M:%S" of `unix_ms` (floored to whole seconds); empty
// when the date lies outside the calendar the exports can write.
std::string export_date_text(std::int64_t unix_ms);

}  // namespace brindlow::commands
