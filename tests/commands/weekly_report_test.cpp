// The weekly report: the insights from chosen figures, and the counts, the
// weekday spread and the busiest slot over a real database on a fixed now.
#include "commands/report/weekly_report.h"

#include <gtest/gtest.h>

#include <limits>

#include "common/json/codec.h"
#include "history_rows.h"

namespace brindlow::commands::report {
namespace {

using testing::HISTORY_NOW;
using testing::HistoryRow;
using testing::HistoryRowsDb;

// The constants below are fixed UTC moments so that weekday and slot checks do not depend on the
// clock or the time zone of the machine.
constexpr std::int64_t REPORT_DAY_S = 86'400;
constexpr std::int64_t REPORT_WEEK_S = 604'800;
// HISTORY_NOW is Wednesday 2026-12-16 12:00 UTC, so these three moments lie in the week that ends
// there. The first two are one hour apart, on either side of a change of weekday.
constexpr std::int64_t MONDAY_0030 = 1'797'208'200;      // 2026-12-14 00:30 UTC
constexpr std::int64_t SUNDAY_2330 = 1'797'204'600;      // 2026-12-13 23:30 UTC
constexpr std::int64_t TUESDAY_MIDNIGHT = 1'797'292'800;  // 2026-12-15 00:00 UTC

// One insight as a test expects it. The value stays empty for the first-week message, which
// carries no number.
struct ExpectedInsight {
  std::string kind;
  std::string message;
  std::optional<float> value;
};

void expect_insights(const std::vector<WeeklyInsight>& actual, const std::vector<ExpectedInsight>& expected) {
  // ASSERT leaves only this helper, which is enough to keep the loop from indexing past a shorter
  // list; the calling test goes on.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(actual[i].kind, expected[i].kind);
    EXPECT_EQ(actual[i].message, expected[i].message);
    // Floats are compared exactly, so an expected value must be the very f32 the calculation ends
    // on.
    EXPECT_EQ(actual[i].value, expected[i].value);
  }
}

// Reads the report at a fixed moment and supplies the vocabulary figures through a callback. A
// failed read marks the test as failed and gives an empty report, so the caller's later checks
// still run.
WeeklyReport report_of(const HistoryRowsDb& db, WeeklyVocabularyFigures figures = {},
                       std::int64_t now = HISTORY_NOW) {
  auto report = get_weekly_report(db.db_path(), now, [figures] { return figures; });
  EXPECT_TRUE(report.is_ok()) << report.error();
  return report.is_ok() ? *report : WeeklyReport{};
}

// Each builder fills just the fields one rule reads, so the other rules stay silent and a case
// expects at most one insight. The rows sit on both sides of the limits, where a comparison moved
// by one shows up.
TEST(WeeklyInsights, EachStepFromChosenFigures) {
  struct Case {
    const char* name;
    WeeklyReport report;
    std::vector<ExpectedInsight> expected;
  };
  // The change is (this - last) / last: 10 to 11 gives 10% and speaks, 20 to 21 gives 5% and does
  // not. An empty last week leaves nothing to divide by, so 0 to 5 is the first-week milestone and
  // 0 to 0 says nothing.
  auto sessions = [](std::int64_t last, std::int64_t current) {
    WeeklyReport r;
    r.sessions_last_week = last;
    r.sessions_this_week = current;
    return r;
  };
  // The average picks one of three texts: 1 to 29 is short, 30 to 99 is plain, 100 is long. An
  // average of 0 says nothing.
  auto average = [](std::int64_t avg) {
    WeeklyReport r;
    r.avg_words_per_session = avg;
    return r;
  };
  // Without corrections there is no learning insight, even with 50 terms. Otherwise 5 corrections
  // change the text, and more than 10 terms replace it, while the value stays the number of
  // corrections.
  auto learning = [](std::uint32_t corrections, std::uint64_t terms) {
    WeeklyReport r;
    r.corrections_total = corrections;
    r.profile_terms = terms;
    return r;
  };
  // 16'777'217 is 2^24 + 1, the first whole number an f32 cannot hold. The value rounds to
  // 16'777'216, while the message prints the integer itself.
  auto words = [](std::int64_t n) {
    WeeklyReport r;
    r.words_this_week = n;
    return r;
  };
  const std::string FIRST_WEEK = "Premi\u00e8re semaine d'utilisation \u2014 bienvenue !";
  // The order of the f32 steps matters for 3 to 4: 1/3 rounds to 0.33333334 and times 100 gives
  // 33.333336, whereas 100/3 in one step would give 33.333332.
  const Case cases[] = {
      {"10 to 11 is exactly +10%", sessions(10, 11),
       {{"growth", "+10% de sessions par rapport \u00e0 la semaine derni\u00e8re.", 10.0f}}},
      {"10 to 9 is exactly -10%", sessions(10, 9),
       {{"decline", "-10% de sessions de moins que la semaine derni\u00e8re.", -10.0f}}},
      {"8 to 9 prints 12.5 as 12", sessions(8, 9),
       {{"growth", "+12% de sessions par rapport \u00e0 la semaine derni\u00e8re.", 12.5f}}},
      {"8 to 4 halves", sessions(8, 4),
       {{"decline", "-50% de sessions de moins que la semaine derni\u00e8re.", -50.0f}}},
      {"3 to 4 keeps the unrounded f32", sessions(3, 4),
       {{"growth", "+33% de sessions par rapport \u00e0 la semaine derni\u00e8re.", 33.333336f}}},
      {"a change under 10% says nothing", sessions(20, 21), {}},
      {"first week", sessions(0, 5), {{"milestone", FIRST_WEEK, std::nullopt}}},
      {"no dictation in either week", sessions(0, 0), {}},
      {"average 0", average(0), {}},
      {"average 1", average(1), {{"habit", "Dict\u00e9es courtes cette semaine : 1 mots en moyenne.", 1.0f}}},
      {"average 29", average(29), {{"habit", "Dict\u00e9es courtes cette semaine : 29 mots en moyenne.", 29.0f}}},
      {"average 30", average(30), {{"habit", "En moyenne 30 mots par dict\u00e9e cette semaine.", 30.0f}}},
      {"average 99", average(99), {{"habit", "En moyenne 99 mots par dict\u00e9e cette semaine.", 99.0f}}},
      {"average 100", average(100), {{"habit", "Tes dict\u00e9es sont longues \u2014 tu l'utilises vraiment.", 100.0f}}},
      {"no correction, many terms", learning(0, 50), {}},
      {"4 corrections", learning(4, 10),
       {{"learning", "4 correction(s) enregistr\u00e9e(s) cette semaine.", 4.0f}}},
      {"5 corrections", learning(5, 10),
       {{"learning", "5 corrections enregistr\u00e9es. Continue, \u00e7a acc\u00e9l\u00e8re l'apprentissage.", 5.0f}}},
      {"11 terms replace the count but keep its value", learning(4, 11),
       {{"learning", "11 termes dans ton profil \u2014 le mod\u00e8le te conna\u00eet bien.", 4.0f}}},
      {"999 words", words(999), {}},
      {"1000 words", words(1000),
       {{"milestone", "1000 mots dict\u00e9s cette semaine. Tu \u00e9conomises du temps chaque jour.", 1000.0f}}},
      {"words far beyond f32 precision", words(16'777'217),
       {{"milestone", "16777217 mots dict\u00e9s cette semaine. Tu \u00e9conomises du temps chaque jour.",
         16'777'216.0f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_insights(weekly_insights(c.report), c.expected);
  }
}

// Every rule has something to say here: 2 to 3 sessions is +50%, an average of 400 is long, 7
// corrections pass 5 and 1200 words pass 1000. The list order is fixed and does not follow the
// values.
TEST(WeeklyInsights, AllFiveInTheirOrder) {
  WeeklyReport r;
  r.sessions_last_week = 2;
  r.sessions_this_week = 3;
  // Index 0 is Monday, so the 3 at index 2 becomes "mercredi".
  r.daily_sessions = {0, 0, 3, 0, 0, 0, 0};
  r.peak_hour_label = "8h \u2013 10h";
  r.avg_words_per_session = 400;
  r.words_this_week = 1200;
  r.corrections_total = 7;
  r.profile_terms = 3;
  const auto insights = weekly_insights(r);
  ASSERT_EQ(insights.size(), 5u);
  EXPECT_EQ(insights[0].kind, "growth");
  // The text joins the busiest weekday with both ends of the slot label, and the value is the
  // label's first hour, here 8.
  EXPECT_EQ(insights[1].message, "Tu dictes le plus le mercredi entre 8h et 10h.");
  EXPECT_EQ(insights[1].value, 8.0f);
  EXPECT_EQ(insights[2].kind, "habit");
  EXPECT_EQ(insights[3].kind, "learning");
  EXPECT_EQ(insights[4].kind, "milestone");
}

// The sum stops at the largest u32 instead of wrapping, and no corrections at all give 0.
TEST(WeeklyCorrections, TotalSaturatesAtTheLargestU32) {
  const std::uint32_t max = std::numeric_limits<std::uint32_t>::max();
  EXPECT_EQ(saturating_correction_total({}), 0u);
  EXPECT_EQ(saturating_correction_total({{"a", 2}, {"b", 3}}), 5u);
  // This sum lands exactly on the limit without passing it. The next one passes it twice and would
  // come out as 2 if it wrapped.
  EXPECT_EQ(saturating_correction_total({{"a", max - 1}, {"b", 1}}), max);
  EXPECT_EQ(saturating_correction_total({{"a", max}, {"b", max}, {"c", 4}}), max);
}

TEST(WeeklyReportHistory, EmptyHistoryStillShowsTheVocabularyInFieldOrder) {
  HistoryRowsDb db;
  // The figures are corrections, profile terms and dictionary entries, in that order. The learning
  // insight needs only the 3 corrections, so it appears without a single session, and the average
  // is 0 rather than a division by zero.
  const WeeklyReport report = report_of(db, {3, 2, 4});
  // The whole text is compared, so a renamed, moved or added field fails here.
  EXPECT_EQ(json::to_compact(report),
            "{\"period_start_ts\":1796817600,\"period_end_ts\":1797422400,\"sessions_this_week\":0,"
            "\"sessions_last_week\":0,\"words_this_week\":0,\"words_last_week\":0,\"avg_words_per_session\":0,"
            "\"daily_sessions\":[0,0,0,0,0,0,0],\"peak_hour_label\":null,\"corrections_total\":3,"
            "\"profile_terms\":2,\"dictionary_entries\":4,\"insights\":[{\"kind\":\"learning\",\"message\":"
            "\"3 correction(s) enregistr\u00e9e(s) cette semaine.\",\"value\":3.0}]}");
}

// This week takes rows from now minus seven days on, with no upper end. Last week starts two weeks
// back and stops one second before this week, so a row on the border counts once.
TEST(WeeklyReportHistory, WeeksAreRollingAndTheBoundsInclusive) {
  HistoryRowsDb db;
  db.insert_at(HISTORY_NOW - REPORT_WEEK_S, "un deux trois");     // this week
  db.insert_at(HISTORY_NOW + REPORT_DAY_S, "demain");              // dated ahead: this week
  db.insert_at(HISTORY_NOW - REPORT_WEEK_S - 1, "a b");            // last week
  db.insert_at(HISTORY_NOW - 2 * REPORT_WEEK_S, "c d e f");        // last week's first second
  db.insert_at(HISTORY_NOW - 2 * REPORT_WEEK_S - 1, "trop vieux");  // neither
  db.insert_at(HISTORY_NOW - 2 * REPORT_WEEK_S + 10, "g");          // last week
  const WeeklyReport r = report_of(db);
  EXPECT_EQ(r.period_start_ts, HISTORY_NOW - REPORT_WEEK_S);
  EXPECT_EQ(r.period_end_ts, HISTORY_NOW);
  EXPECT_EQ(r.sessions_this_week, 2);
  // 3 + 1 words.
  EXPECT_EQ(r.words_this_week, 4);
  EXPECT_EQ(r.sessions_last_week, 3);
  // 2 + 4 + 1 words; the row one second too old adds nothing.
  EXPECT_EQ(r.words_last_week, 7);
  // 4 words over this week's 2 sessions.
  EXPECT_EQ(r.avg_words_per_session, 2);
  ASSERT_FALSE(r.insights.empty());
  // 3 to 2: a third less.
  EXPECT_EQ(r.insights[0].message, "-33% de sessions de moins que la semaine derni\u00e8re.");
}

// A slot is two hours of the UTC day, hour / 2: 23:30 is slot 11, shown as 22h to 24h. Weekdays
// count from Monday, so Monday 00:30 and Sunday 23:30 fill the two ends of the list.
TEST(WeeklyReportHistory, UtcWeekdaysAndTwoHourSlots) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> timestamps;
    std::vector<std::int64_t> daily;
    std::optional<std::string> label;
  };
  // Ties decide two rows. In the first, slots 0 and 11 hold one session each; in the third, slots
  // 4 and 7 hold two each, with 15:59:59 still in slot 7. Keeping the earlier slot would answer 0h
  // and 8h.
  const Case cases[] = {
      {"Monday 00:30 and the Sunday before at 23:30", {MONDAY_0030, SUNDAY_2330}, {1, 0, 0, 0, 0, 0, 1},
       "22h \u2013 24h"},
      {"only between 23:00 and 23:59", {TUESDAY_MIDNIGHT - 3'600, TUESDAY_MIDNIGHT - 1, TUESDAY_MIDNIGHT - 1'800},
       {3, 0, 0, 0, 0, 0, 0}, "22h \u2013 24h"},
      {"equal 08h and 14h slots: the later wins",
       {TUESDAY_MIDNIGHT + 8 * 3'600, TUESDAY_MIDNIGHT + 9 * 3'600 + 59, TUESDAY_MIDNIGHT + 14 * 3'600,
        TUESDAY_MIDNIGHT + 15 * 3'600 + 3'599, TUESDAY_MIDNIGHT + 20 * 3'600},
       {0, 5, 0, 0, 0, 0, 0}, "14h \u2013 16h"},
      {"midnight opens slot 0", {TUESDAY_MIDNIGHT}, {0, 1, 0, 0, 0, 0, 0}, "0h \u2013 2h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HistoryRowsDb db;
    for (std::int64_t ts : c.timestamps) db.insert_at(ts);
    const WeeklyReport r = report_of(db);
    EXPECT_EQ(r.daily_sessions, c.daily);
    EXPECT_EQ(r.peak_hour_label, c.label);
  }
}

// Weekdays and slots are both tied at one session, and both ties go to the later, so the text says
// Sunday at 22h. Last week is empty, so the welcome takes the place of a growth insight.
TEST(WeeklyReportHistory, PeakInsightNamesTheLaterOfEqualWeekdays) {
  HistoryRowsDb db;
  db.insert_at(MONDAY_0030, "bonjour");
  db.insert_at(SUNDAY_2330, "bonsoir");
  const WeeklyReport r = report_of(db);
  expect_insights(r.insights,
                  {{"milestone", "Premi\u00e8re semaine d'utilisation \u2014 bienvenue !", std::nullopt},
                   {"peak_time", "Tu dictes le plus le dimanche entre 22h et 24h.", 22.0f},
                   {"habit", "Dict\u00e9es courtes cette semaine : 1 mots en moyenne.", 1.0f}});
}

TEST(WeeklyReportHistory, UnreadableRowsAreSkippedOnlyWhereTheirValueIsRead) {
  HistoryRowsDb db;
  db.insert_at(MONDAY_0030, "un deux");
  HistoryRow blob;
  blob.timestamp = TUESDAY_MIDNIGHT + 15 * 3'600;
  // An SQL blob literal, so the column holds bytes where text is expected.
  blob.raw_text_sql = "X'00FF'";
  db.insert(blob);
  HistoryRow text_time;  // a timestamp stored as text is not an integer
  text_time.transcription_text = "trois quatre cinq";
  db.insert(text_time);
  // The trailing x matters: a column with integer affinity would turn plain digits back into an
  // integer.
  testing::sqlite_cli_out(db.db_path(),
                          "UPDATE transcription_history SET timestamp = '" + std::to_string(HISTORY_NOW) +
                              "x' WHERE transcription_text = 'trois quatre cinq';");
  const WeeklyReport r = report_of(db);
  // The text-dated row sorts above every integer, so the counts see it.
  EXPECT_EQ(r.sessions_this_week, 3);
  // 2 + 3 words: the blob adds none, the row with the text timestamp still adds its own.
  EXPECT_EQ(r.words_this_week, 5);
  // 5 / 3 in whole numbers; the blob counts as a session.
  EXPECT_EQ(r.avg_words_per_session, 1);
  // The blob's text fails the weekday loop but its time still fills a slot.
  EXPECT_EQ(r.daily_sessions, (std::vector<std::int64_t>{1, 0, 0, 0, 0, 0, 0}));
  // Slot 0 from Monday 00:30 and slot 7 from the blob at 15:00 hold one each, and the later wins.
  EXPECT_EQ(r.peak_hour_label, "14h \u2013 16h");
}

// Division that truncates toward zero gives these indexes: -7'201 / 7'200 is -1 for the slot, and
// -4 days + 3 is -1 for the weekday. Each row is dropped only from the count its index does not
// fit.
TEST(WeeklyReportHistory, RowsBefore1970WithNegativeIndexesAreSkipped) {
  HistoryRowsDb db;
  db.insert_at(-7'201);     // slot index -1: no slot; weekday index 3
  db.insert_at(-4 * REPORT_DAY_S);   // weekday index -1: no weekday; slot 0
  // With now one day after the epoch the week starts at -518'400, so both rows fall inside it.
  const WeeklyReport r = report_of(db, {}, REPORT_DAY_S);
  EXPECT_EQ(r.sessions_this_week, 2);
  EXPECT_EQ(r.daily_sessions, (std::vector<std::int64_t>{0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(r.peak_hour_label, "0h \u2013 2h");
}

TEST(WeeklyReportFailure, NoReportWhenTheDatabaseCannotBeRead) {
  HistoryRowsDb db;
  // Shared by both failing calls and checked at the end: the vocabulary is not asked for once the
  // history has failed.
  bool asked = false;
  auto read = [&] {
    asked = true;
    return WeeklyVocabularyFigures{};
  };
  // The parent folder is missing too, so the open fails even in a mode that would create the file.
  const auto nowhere = db.db_path().parent_path() / "no-such-folder" / "history.db";
  auto missing = get_weekly_report(nowhere, HISTORY_NOW, read);
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error(), "unable to open database file: " + nowhere.string());
  // Now the file opens but the query fails, which must also give an error and not an empty report.
  testing::sqlite_cli_out(db.db_path(), "DROP TABLE transcription_history;");
  auto dropped = get_weekly_report(db.db_path(), HISTORY_NOW, read);
  ASSERT_TRUE(dropped.is_err());
  EXPECT_EQ(dropped.error(), "no such table: transcription_history");
  EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace brindlow::commands::report
