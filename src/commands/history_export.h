#pragma once
// The history export: every stored dictation, newest first, as one text in
// the layout the front end asks for. The export only answers the text;
// saving it to a file is the front end's business, so no path reaches here.
//
// Layouts, chosen by comparing the format byte for byte (no trimming, no
// case folding): "json", "csv", "md"; anything else is plain text.
//
// Thread-safety: pure functions apart from the manager's own read, which
// opens its own connection; any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "stores/history.h"

namespace brindlow::commands {

enum class HistoryExportLayout : std::uint8_t { Json, Csv, Markdown, PlainText };

HistoryExportLayout history_export_layout(std::string_view format);

// A CSV cell's content without its surrounding quotes: every double quote
// doubled, then an apostrophe in front when the cell starts with + - = or @
// so that a spreadsheet does not read it as a formula.
std::string escape_csv_cell(std::string_view cell);

// The row's time as UTC "%Y-%m-%d %H:%M:%S". Years outside 0..9999 carry a
// sign and at least four digits; outside years -262,144 .. 262,143 there is
// no calendar date and the text is the timestamp in decimal.
std::string history_date_text(std::int64_t unix_seconds);

// The whole export of `entries`, in their order.
std::string export_history_text(const std::vector<stores::HistoryEntry>& entries, HistoryExportLayout layout);

// The `export_history_entries` command: all rows through the manager, then
// the layout `format` selects. Errors: the database's message text.
Result<std::string> export_history_entries(const stores::HistoryManager& manager, std::string_view format);

}  // namespace brindlow::commands
