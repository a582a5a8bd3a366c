/*
 * Gathers five figures about the stored transcriptions over one database connection and returns
 * them as a record. get_history_stats opens the connection and runs its queries one after the
 * other through small helpers; the first failure ends the call with that error, so a partly filled
 * record is not returned. Two further functions describe the same record, one for its JSON form
 * and one for the front-end catalogue, and their field names have to agree.
 */
#include "commands/history/stats.h"

#include "commands/unix_time.h"
#include "common/catalogue/catalogue.h"

#include "common/sqlite/connection.h"
#include "stores/notes.h"
#include "observability/text_counts.h"

namespace brindlow::commands::history {
namespace {

// `since` is bound to ?1, so pass it just with SQL that has that placeholder. COUNT(*) gives one
// row even for an empty table, so an empty history counts as 0 and a missing row is treated as an
// error.
Result<std::int64_t> count_rows(sqlite::Connection& db, std::string_view sql, std::optional<std::int64_t> since) {
  auto statement = db.prepare(sql);
  if (statement.is_err()) return std::move(statement).take_error();
  if (since) BRINDLOW_TRY(statement->bind(1, *since));
  auto row = statement->step();
  if (row.is_err()) return std::move(row).take_error();
  if (!*row) return err(sqlite::NO_ROWS_MESSAGE);
  return statement->get_int64(0);
}

// Counting happens here rather than in SQL, so the text of the whole history is read, one row at a
// time. Rewrites are not counted. A row that cannot be read discards the sum so far.
Result<std::int64_t> total_words(sqlite::Connection& db) {
  auto statement = db.prepare("SELECT transcription_text FROM transcription_history");
  if (statement.is_err()) return std::move(statement).take_error();
  std::int64_t words = 0;
  while (true) {
    auto row = statement->step();
    if (row.is_err()) return std::move(row).take_error();
    if (!*row) return words;
    auto text = statement->get_text(0);
    if (text.is_err()) return std::move(text).take_error();
    words += static_cast<std::int64_t>(observability::count_whitespace_words(*text));
  }
}

// NULL names are filtered out before grouping, since they would form a group of their own and
// could win. With no group left the result is an empty optional, which is a success.
Result<std::optional<std::string>> most_used_model(sqlite::Connection& db) {
  auto statement = db.prepare(
      "SELECT model_name FROM transcription_history WHERE model_name IS NOT NULL "
      "GROUP BY model_name ORDER BY COUNT(*) DESC LIMIT 1");
  if (statement.is_err()) return std::move(statement).take_error();
  auto row = statement->step();
  if (row.is_err()) return std::move(row).take_error();
  if (!*row) return std::optional<std::string>();
  auto name = statement->get_text(0);
  if (name.is_err()) return std::move(name).take_error();
  return std::optional<std::string>(std::move(*name));
}

// Midnight UTC of the day holding `now` (floor, also before 1970).
std::int64_t start_of_day(std::int64_t now) {
  // C++ remainders keep the sign of `now`, hence the correction: 90,000 leaves 3,600 and gives
  // 86,400, while -1 leaves -1, becomes 86,399 and gives -86,400.
  std::int64_t rest = now % SECONDS_PER_DAY;
  if (rest < 0) rest += SECONDS_PER_DAY;
  return now - rest;
}

}  // namespace

const json::Record<HistoryStats>& HistoryStats::json_record() {
  static const json::Record<HistoryStats> RECORD("HistoryStats", {
      json::required("total_entries", &HistoryStats::total_entries),
      json::required("total_words", &HistoryStats::total_words),
      json::required("entries_today", &HistoryStats::entries_today),
      json::required("entries_this_week", &HistoryStats::entries_this_week),
      json::optional("most_used_model", &HistoryStats::most_used_model),
  });
  return RECORD;
}

Result<HistoryStats> get_history_stats(const std::filesystem::path& db_path, std::int64_t now_unix_seconds) {
  auto db = stores::NoteManager::open(db_path);
  if (db.is_err()) return std::move(db).take_error();
  constexpr std::string_view COUNT_ALL = "SELECT COUNT(*) FROM transcription_history";
  constexpr std::string_view COUNT_SINCE = "SELECT COUNT(*) FROM transcription_history WHERE timestamp >= ?1";

  HistoryStats stats;
  auto total = count_rows(*db, COUNT_ALL, std::nullopt);
  if (total.is_err()) return std::move(total).take_error();
  stats.total_entries = *total;
  auto words = total_words(*db);
  if (words.is_err()) return std::move(words).take_error();
  stats.total_words = *words;
  auto today = count_rows(*db, COUNT_SINCE, start_of_day(now_unix_seconds));
  if (today.is_err()) return std::move(today).take_error();
  stats.entries_today = *today;
  // The bound is inclusive: with `now` at 1,000,000 a row stamped 395,200 still counts.
  auto week = count_rows(*db, COUNT_SINCE, now_unix_seconds - SECONDS_PER_WEEK);
  if (week.is_err()) return std::move(week).take_error();
  stats.entries_this_week = *week;
  auto model = most_used_model(*db);
  if (model.is_err()) return std::move(model).take_error();
  stats.most_used_model = std::move(*model);
  return stats;
}

// A field added to HistoryStats has to be entered here and in json_record(), with the same name
// and nullability.
const catalogue::NamedType& history_stats_type() {
  static const catalogue::NamedType TYPE{
      "HistoryStats", "", {"src/commands/history/stats.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("HistoryStats", {
            {"total_entries", catalogue::primitive(catalogue::PrimitiveKind::I64)},
            {"total_words", catalogue::primitive(catalogue::PrimitiveKind::I64)},
            {"entries_today", catalogue::primitive(catalogue::PrimitiveKind::I64)},
            {"entries_this_week", catalogue::primitive(catalogue::PrimitiveKind::I64)},
            {"most_used_model", catalogue::nullable(catalogue::string_type())},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::commands::history
