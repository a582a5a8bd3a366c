/*
 * Turns history entries into one text in one of four layouts. export_history_entries reads the
 * rows, maps the requested format to a layout and hands both to export_history_text, which picks
 * the builder. The builders append to a single string through shared helpers for numbers, dates
 * and CSV cells, so no temporary string is made per date or escaped cell. Dates are worked out
 * with integer arithmetic alone, independent of locale and time zone.
 */
#include "commands/history_export.h"

#include <charconv>

#include "commands/unix_time.h"
#include "common/json/record.h"
#include "common/json/writer.h"

namespace brindlow::commands {
namespace {

// The calendar the date text covers; beyond it a row shows its raw number.
constexpr std::int64_t MIN_CALENDAR_YEAR = -262'144;
constexpr std::int64_t MAX_CALENDAR_YEAR = 262'143;

struct CivilDate {
  std::int64_t year;
  unsigned month;  // 1..12
  unsigned day;    // 1..31
};

// Days since 1970-01-01 to a proleptic Gregorian date (the era arithmetic
// keeps every step on non-negative numbers, so it holds for any int64 day
// count that the calendar range check below lets through).
CivilDate civil_from_days(std::int64_t days) {
  // Counts from 1 March of year 0, so that a year starts in March and a leap day is its last day.
  // Day 0 of 1970 becomes 719,468: era 4, day_of_era 135,080, year_of_era 369, day_of_year 306,
  // shifted_month 10, hence day 1, month 1 and year 369 + 1,600 + 1 = 1970.
  days += 719'468;
  // Taking off 146,096 first makes the truncating division a floor: -1 gives era -1 and day_of_era
  // 146,096, the last day of a 400-year era, instead of era 0 and a negative day.
  const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
  const std::int64_t day_of_era = days - era * 146'097;
  // The corrections remove the leap days, so that dividing by 365 gives 0..399. The last one
  // matters on day 146,096 alone, which would otherwise land in year 400.
  const std::int64_t year_of_era = (day_of_era - day_of_era / 1'460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // March is month 0 and February 11. Five months from March span 153 days, and the fraction
  // reproduces the month lengths without a table.
  const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const auto day = static_cast<unsigned>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  // January and February close the March-based year, so they belong to the next calendar year.
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// An int64 takes at most 20 characters with its sign, so the buffer suffices and `ec` needs no
// check.
void append_decimal(std::string& out, std::int64_t value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

// `value` must be below 100; a larger one would give a first character that is not a digit.
void append_two_digits(std::string& out, unsigned value) {
  out.push_back(static_cast<char>('0' + value / 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

// 12345 becomes "+12345", -5 becomes "-0005" and 987 becomes "0987". Negating is sound because the
// caller has already limited the year to the calendar range.
void append_year(std::string& out, std::int64_t year) {
  if (year < 0 || year > 9'999) out.push_back(year < 0 ? '-' : '+');
  const std::int64_t magnitude = year < 0 ? -year : year;
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
  const auto digits = static_cast<std::size_t>(end - buffer);
  if (digits < 4) out.append(4 - digits, '0');
  out.append(buffer, end);
}

void append_date_text(std::string& out, std::int64_t unix_seconds) {
  // Floor division, so a second before 1970 belongs to 31 December 1969.
  std::int64_t days = unix_seconds / SECONDS_PER_DAY;
  std::int64_t second_of_day = unix_seconds % SECONDS_PER_DAY;
  // Second -1 becomes second 86,399 of day -1, printed as 1969-12-31 23:59:59.
  if (second_of_day < 0) {
    second_of_day += SECONDS_PER_DAY;
    --days;
  }
  // Any int64 second count is within ±1.1e14 days, far inside what the era
  // arithmetic handles, so the range check can follow the conversion.
  const CivilDate date = civil_from_days(days);
  if (date.year < MIN_CALENDAR_YEAR || date.year > MAX_CALENDAR_YEAR) {
    append_decimal(out, unix_seconds);
    return;
  }
  append_year(out, date.year);
  out.push_back('-');
  append_two_digits(out, date.month);
  out.push_back('-');
  append_two_digits(out, date.day);
  out.push_back(' ');
  const auto seconds = static_cast<unsigned>(second_of_day);
  append_two_digits(out, seconds / 3'600);
  out.push_back(':');
  // Whole minutes first, then the part beyond full hours: 3,725 gives 62, then 2, for 01:02:05.
  append_two_digits(out, seconds / 60 % 60);
  out.push_back(':');
  append_two_digits(out, seconds % 60);
}

// Works on the raw cell, so the first character is tested before any quote is doubled: =1" becomes
// '=1"". The caller supplies the outer quotes, which puts the apostrophe inside them.
void append_escaped_csv_cell(std::string& out, std::string_view cell) {
  if (!cell.empty()) {
    const char first = cell.front();
    if (first == '+' || first == '-' || first == '=' || first == '@') out.push_back('\'');
  }
  for (const char c : cell) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
}

void append_quoted_csv_cell(std::string& out, std::string_view cell) {
  out.push_back('"');
  append_escaped_csv_cell(out, cell);
  out.push_back('"');
}

std::string json_layout(const std::vector<stores::HistoryEntry>& entries) {
  if (entries.empty()) return "[]";
  json::TextWriter writer(json::Style::Pretty);
  writer.begin_array();
  // Streamed from the record's field table straight into the writer:
  // building a JSON tree per row first doubled the cost of a large export.
  for (const auto& entry : entries) json::Codec<stores::HistoryEntry>::write(writer, entry);
  writer.end_array();
  return writer.take();
}

// The header row is written even without entries. A missing model or rewrite becomes "", the same
// as an empty one. Line breaks in a transcript stay as they are, which the quotes around the cell
// allow.
std::string csv_layout(const std::vector<stores::HistoryEntry>& entries) {
  std::string out = "id,timestamp,model,transcription,post_processed\n";
  for (const auto& entry : entries) {
    append_decimal(out, entry.id);
    out.append(",\"");
    append_date_text(out, entry.timestamp);
    out.append("\",");
    append_quoted_csv_cell(out, entry.model_name.value_or(std::string()));
    out.push_back(',');
    append_quoted_csv_cell(out, entry.transcription_text);
    out.push_back(',');
    append_quoted_csv_cell(out, entry.post_processed_text.value_or(std::string()));
    out.push_back('\n');
  }
  return out;
}

std::string markdown_layout(const std::vector<stores::HistoryEntry>& entries) {
  std::string out = "# Brindlow \u2014 Transcription History\n\n";
  for (const auto& entry : entries) {
    out.append("## ");
    append_date_text(out, entry.timestamp);
    if (entry.model_name) {
      out.append(" \u00b7 *");
      out.append(*entry.model_name);
      out.push_back('*');
    }
    out.push_back('\n');
    // With a rewrite, that text leads and the transcript follows under its own label; without one,
    // the transcript stands alone and unlabelled.
    if (entry.post_processed_text) {
      out.append(*entry.post_processed_text);
      out.append("\n\n*Original:* ");
    }
    out.append(entry.transcription_text);
    out.append("\n\n---\n\n");
  }
  return out;
}

// Shows one text per entry: a rewrite replaces the transcript here, even when the rewrite is an
// empty string.
std::string plain_text_layout(const std::vector<stores::HistoryEntry>& entries) {
  std::string out;
  for (const auto& entry : entries) {
    out.push_back('[');
    append_date_text(out, entry.timestamp);
    out.append("] ");
    out.append(entry.post_processed_text ? *entry.post_processed_text : entry.transcription_text);
    out.push_back('\n');
  }
  return out;
}

}  // namespace

HistoryExportLayout history_export_layout(std::string_view format) {
  if (format == "json") return HistoryExportLayout::Json;
  if (format == "csv") return HistoryExportLayout::Csv;
  if (format == "md") return HistoryExportLayout::Markdown;
  return HistoryExportLayout::PlainText;
}

// The extra byte is room for the apostrophe; doubled quotes may still make the string grow.
std::string escape_csv_cell(std::string_view cell) {
  std::string out;
  out.reserve(cell.size() + 1);
  append_escaped_csv_cell(out, cell);
  return out;
}

std::string history_date_text(std::int64_t unix_seconds) {
  std::string out;
  append_date_text(out, unix_seconds);
  return out;
}

std::string export_history_text(const std::vector<stores::HistoryEntry>& entries, HistoryExportLayout layout) {
  // There is no default case, so a compiler can warn when a new layout is not handled. Plain text
  // leaves the switch and shares the final return.
  switch (layout) {
    case HistoryExportLayout::Json: return json_layout(entries);
    case HistoryExportLayout::Csv: return csv_layout(entries);
    case HistoryExportLayout::Markdown: return markdown_layout(entries);
    case HistoryExportLayout::PlainText: break;
  }
  return plain_text_layout(entries);
}

// An unknown format is not an error, so a failure here comes from reading the rows.
Result<std::string> export_history_entries(const stores::HistoryManager& manager, std::string_view format) {
  auto entries = manager.get_history_entries();
  if (entries.is_err()) return std::move(entries).take_error();
  return export_history_text(*entries, history_export_layout(format));
}

}  // namespace brindlow::commands
