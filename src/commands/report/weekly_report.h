#pragma once
// The `get_weekly_report` command: the last seven days of dictation against
// the seven before, the spread over weekdays and two-hour slots, the size of
// the user's vocabulary and up to five ready-made insights in French.
//
// All times are UTC Unix seconds. This week is the rolling 604,800 seconds
// up to now with no upper bound (rows dated in the future count), last week
// the 604,800 seconds before that; weekdays and slots come from the UTC date
// and time of day, never from the local zone.
//
// Thread-safety: stateless; any thread. The history is read on a
// connection of its own, closed before the vocabulary figures are asked for.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/json/record.h"
#include "common/result.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::commands::report {

struct WeeklyInsight {
  // "peak_time", "growth", "decline", "learning", "habit" or "milestone".
  std::string kind;
  std::string message;
  // The number behind the message as the nearest 32-bit float; written as
  // null when absent or not finite.
  std::optional<float> value;

  static const json::Record<WeeklyInsight>& json_record();
};

struct WeeklyReport {
  std::int64_t period_start_ts = 0;  // now - 604,800
  std::int64_t period_end_ts = 0;    // now
  std::int64_t sessions_this_week = 0;
  std::int64_t sessions_last_week = 0;
  std::int64_t words_this_week = 0;
  std::int64_t words_last_week = 0;
  std::int64_t avg_words_per_session = 0;  // integer division; 0 without rows
  // This week's rows per UTC weekday, Monday first.
  std::vector<std::int64_t> daily_sessions = std::vector<std::int64_t>(7, 0);
  // "{start}h – {end}h" of the busiest two-hour slot; nothing without rows.
  std::optional<std::string> peak_hour_label;
  std::uint32_t corrections_total = 0;  // all time, saturating
  std::uint64_t profile_terms = 0;
  std::uint64_t dictionary_entries = 0;
  std::vector<WeeklyInsight> insights;

  static const json::Record<WeeklyReport>& json_record();
};

// What the report shows of the user's vocabulary, read after the history.
struct WeeklyVocabularyFigures {
  std::uint32_t corrections_total = 0;
  std::uint64_t profile_terms = 0;
  std::uint64_t dictionary_entries = 0;
};

// The sum of every correction count, stopping at the largest u32.
std::uint32_t saturating_correction_total(const std::map<std::string, std::uint32_t>& counts);

// The insights for a report whose other fields are filled, in their fixed
// order (sessions, peak time, habit, learning, words), at most one of each.
std::vector<WeeklyInsight> weekly_insights(const WeeklyReport& report);

// Reads the history database at `db_path` as of `now_unix_seconds`, then
// asks `read_vocabulary` for the vocabulary figures and builds the insights.
// Errors: the database's message text when it cannot be opened, a statement
// cannot be prepared or bound, or a count fails; an unreadable row inside a
// loop is skipped instead.
Result<WeeklyReport> get_weekly_report(const std::filesystem::path& db_path, std::int64_t now_unix_seconds,
                                       const std::function<WeeklyVocabularyFigures()>& read_vocabulary);

// Descriptions for the front-end catalogue.
const catalogue::NamedType& weekly_insight_type();
const catalogue::NamedType& weekly_report_type();

}  // namespace brindlow::commands::report
