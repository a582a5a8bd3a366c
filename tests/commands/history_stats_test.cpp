// The history statistics over a real database filled at chosen timestamps.
#include "commands/history/stats.h"

#include <gtest/gtest.h>

#include "common/json/codec.h"
#include "history_rows.h"

namespace brindlow::commands::history {
namespace {

using testing::HISTORY_NOW;
using testing::HistoryRow;
using testing::HistoryRowsDb;

// Twelve hours, 43'200 seconds, before HISTORY_NOW.
constexpr std::int64_t TODAY_MIDNIGHT = 1'797'379'200;  // 2026-12-16 00:00:00 UTC

// The current time is passed in and not read from the clock, so the day and week counts come out
// the same whenever the test runs.
HistoryStats stats_of(const HistoryRowsDb& db, std::int64_t now = HISTORY_NOW) {
  auto stats = get_history_stats(db.db_path(), now);
  EXPECT_TRUE(stats.is_ok()) << stats.error();
  return stats.is_ok() ? *stats : HistoryStats{};
}

// Comparing the compact text pins the field order and shows that a missing model is written as
// null, not left out.
TEST(HistoryStatsTotals, EmptyHistoryAnswersZerosAndNullInFieldOrder) {
  HistoryRowsDb db;
  EXPECT_EQ(json::to_compact(stats_of(db)),
            R"({"total_entries":0,"total_words":0,"entries_today":0,"entries_this_week":0,"most_used_model":null})");
}

// Today starts at UTC midnight, while the week is a sliding 604'800 seconds back from now. Both
// include their first second and neither has an upper bound, so the row dated thirty days ahead
// counts in both.
TEST(HistoryStatsTotals, DayAndWeekBoundsAreInclusiveAndOpenTowardsTheFuture) {
  HistoryRowsDb db;
  db.insert_at(TODAY_MIDNIGHT - 1);          // 23:59:59 yesterday: this week only
  db.insert_at(TODAY_MIDNIGHT);              // 00:00:00 today
  db.insert_at(HISTORY_NOW - 604'800);       // exactly seven days old
  db.insert_at(HISTORY_NOW - 604'801);       // one second older: neither
  db.insert_at(HISTORY_NOW + 86'400 * 30);   // dated in the future: both
  const HistoryStats stats = stats_of(db);
  EXPECT_EQ(stats.total_entries, 5);
  EXPECT_EQ(stats.entries_today, 2);
  EXPECT_EQ(stats.entries_this_week, 4);
  // Midnight is the UTC one, whatever the hour of the call.
  EXPECT_EQ(stats_of(db, TODAY_MIDNIGHT).entries_today, 2);
  // The last second of the same day still counts from the same midnight.
  EXPECT_EQ(stats_of(db, TODAY_MIDNIGHT + 86'399).entries_today, 2);
  // One second earlier the day is 15 December, so its midnight moves back and the 23:59:59 row
  // joins the other two.
  EXPECT_EQ(stats_of(db, TODAY_MIDNIGHT - 1).entries_today, 3);
}

// The ideographic, no-break, em and narrow no-break spaces separate words just as ASCII blanks do,
// and a hyphen does not: the last row is a, b, c and d-e. Blank and empty transcripts add nothing,
// for a total of 10.
TEST(HistoryStatsTotals, WordsAreRunsOutsideUnicodeWhiteSpace) {
  HistoryRowsDb db;
  db.insert_at(HISTORY_NOW, "un  deux\ttrois\n");
  db.insert_at(HISTORY_NOW, " \t\n ");
  db.insert_at(HISTORY_NOW, "");
  db.insert_at(HISTORY_NOW, "\u6771\u3000\u4eac\u3000\u90fd");
  db.insert_at(HISTORY_NOW, "a\u00a0b\u2003c\u202fd-e");
  EXPECT_EQ(stats_of(db).total_words, 3 + 0 + 0 + 3 + 4);
}

// Rows without a model are left out before counting. In the second case two such rows would tie
// with b, and b must still win.
TEST(HistoryStatsTotals, MostUsedModelCountsRowsAndIgnoresMissingNames) {
  struct Case {
    const char* name;
    std::vector<std::optional<std::string>> models;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"no model at all", {std::nullopt, std::nullopt}, std::nullopt},
      {"most rows wins over missing names", {"a", std::nullopt, std::nullopt, "b", "b"}, "b"},
      {"an empty name is a name", {"", "", "x"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new database for each case, or the rows of earlier cases would be counted too.
    HistoryRowsDb db;
    for (const auto& model : c.models) {
      HistoryRow row;
      row.transcription_text = "mot";
      row.model_name = model;
      db.insert(row);
    }
    EXPECT_EQ(stats_of(db).most_used_model, c.expected);
  }
}

// A single unreadable transcript makes the whole call fail. The readable row beside it is not
// returned as a partial count.
TEST(HistoryStatsFailure, TranscriptThatIsNotTextOrAMissingDatabaseFailsTheWhole) {
  HistoryRowsDb db;
  db.insert_at(HISTORY_NOW, "lisible");
  HistoryRow blob;
  // A blob literal has to go through the raw expression, because sql_literal would store the same
  // characters as text.
  blob.raw_text_sql = "X'00FF'";
  db.insert(blob);
  auto stats = get_history_stats(db.db_path(), HISTORY_NOW);
  ASSERT_TRUE(stats.is_err());
  EXPECT_EQ(stats.error(), "Invalid column type Blob at index: 0, name: transcription_text");

  // The parent folder does not exist, so SQLite cannot open or create the file there. The message
  // names the full path.
  const auto nowhere = db.db_path().parent_path() / "no-such-folder" / "history.db";
  auto missing = get_history_stats(nowhere, HISTORY_NOW);
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error(), "unable to open database file: " + nowhere.string());
}

}  // namespace
}  // namespace brindlow::commands::history
