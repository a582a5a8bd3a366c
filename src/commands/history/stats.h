#pragma once
// The `get_history_stats` command: five totals over the whole history, read
// on a connection of its own. Today starts at midnight UTC; the week is the
// rolling 604,800 seconds before now, not a calendar week. Neither bound has
// an upper end, so rows dated in the future count.
//
// Thread-safety: stateless; any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/json/record.h"
#include "common/result.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::commands::history {

struct HistoryStats {
  std::int64_t total_entries = 0;
  std::int64_t total_words = 0;
  std::int64_t entries_today = 0;
  std::int64_t entries_this_week = 0;
  // The model name in most rows (ties: whichever the database gives first);
  // nothing when no row has one.
  std::optional<std::string> most_used_model;

  static const json::Record<HistoryStats>& json_record();
};

// `db_path` is the history manager's database; `now_unix_seconds` the
// current UTC time in whole seconds. Errors: the database's message text,
// also for a transcript that is not text.
Result<HistoryStats> get_history_stats(const std::filesystem::path& db_path, std::int64_t now_unix_seconds);

// Descriptions for the front-end catalogue.
const catalogue::NamedType& history_stats_type();

}  // namespace brindlow::commands::history
