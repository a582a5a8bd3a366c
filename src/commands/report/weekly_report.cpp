/*
 * Computes the weekly usage figures from the transcription_history table and turns them into
 * French sentences. get_weekly_report opens one connection, runs a separate query for each group
 * of figures, closes it, fetches the vocabulary through a callback and builds the insights last,
 * because they read the finished report. The insight builders see nothing but that report; the
 * busiest slot reaches them through the label text, so the label's format and its parser must
 * change together. The remaining functions describe the two records for JSON and for the front-end
 * catalogue, with the same field names in both.
 */
#include "commands/report/weekly_report.h"

#include "commands/unix_time.h"
#include "common/catalogue/catalogue.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "common/sqlite/connection.h"
#include "stores/notes.h"
#include "observability/text_counts.h"

namespace brindlow::commands::report {
namespace {

// Slot arithmetic elsewhere uses a literal 2 for the slot length in hours, so this count cannot
// change alone: 12 slots of 2 hours cover the day.
constexpr int SLOT_COUNT = 12;  // two-hour slots of the UTC day

// Monday comes first, matching the index computed for daily_sessions; another order would name the
// wrong day.
constexpr const char* WEEKDAY_NAMES[7] = {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"};

// The SQL must use ?1 for the inclusive lower bound and, if `before` is given, ?2 for the
// exclusive upper bound. A failure to prepare or bind comes back as the error, so a returned
// statement is ready to step.
Result<sqlite::Statement> prepare_bound(sqlite::Connection& db, std::string_view sql, std::int64_t from,
                                        std::optional<std::int64_t> before = std::nullopt) {
  auto statement = db.prepare(sql);
  if (statement.is_err()) return std::move(statement).take_error();
  BRINDLOW_TRY(statement->bind(1, from));
  if (before) BRINDLOW_TRY(statement->bind(2, *before));
  return statement;
}

// Unlike the row loops, a failing step here is an error: a count has no partial result worth
// showing. COUNT(*) yields one row even for an empty table, so the missing-row branch is not the
// path for "no sessions".
Result<std::int64_t> single_count(sqlite::Statement& statement) {
  auto row = statement.step();
  if (row.is_err()) return std::move(row).take_error();
  if (!*row) return err(sqlite::NO_ROWS_MESSAGE);
  return statement.get_int64(0);
}

// Steps through every row, handing each to `visit`; a failing step ends the
// loop with what was seen so far, as a report with a few rows missing is
// still worth showing.
template <class Visit>
void for_each_row(sqlite::Statement& statement, Visit visit) {
  while (true) {
    auto row = statement.step();
    if (row.is_err() || !*row) return;
    visit(statement);
  }
}

// A row whose text cannot be read adds no words, yet COUNT(*) still includes it, so it lowers the
// average words per session.
std::int64_t word_total(sqlite::Statement& statement) {
  std::int64_t words = 0;
  for_each_row(statement, [&](sqlite::Statement& s) {
    auto text = s.get_text(0);
    if (text.is_ok()) words += static_cast<std::int64_t>(observability::count_whitespace_words(*text));
  });
  return words;
}

// Later entries win ties, so the latest of equally busy weekdays or slots
// is the one named.
template <class Counts>
std::size_t last_index_of_max(const Counts& counts) {
  // For {3, 5, 5, 1} the result is 2. When all counts are zero it is the last index, and for an
  // empty container it is 0, so callers check that the container has entries and the chosen count
  // is above zero before using it.
  std::size_t best = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] >= counts[best]) best = i;
  }
  return best;
}

std::string decimal(std::int64_t value) {
  // The longest value, the smallest 64-bit integer, takes 20 characters with its sign, so the
  // conversion cannot run out of room and the error code needs no check.
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

std::string decimal(std::uint64_t value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

// The change without decimals: nearest whole number, ties to the even one.
std::string whole_percent(float change) {
  // nearbyint follows the current rounding mode; under the default one 12.5 becomes 12 and 13.5
  // becomes 14.
  const float rounded = std::nearbyint(change);
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 0);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

// Slot 4 becomes "8h – 10h" and slot 11 "22h – 24h". The start hour must stay at the front,
// because slot_of_label reads it back from there.
std::string peak_hour_label(int slot) {
  return decimal(std::int64_t{slot * 2}) + "h \u2013 " + decimal(std::int64_t{slot * 2 + 2}) + "h";
}

// Whole numbers up to 16,777,216 convert exactly; larger ones may be rounded. The sentences print
// the integer itself, so only the accompanying value loses precision.
float nearest_f32(std::int64_t value) { return static_cast<float>(value); }
float nearest_f32(std::uint64_t value) { return static_cast<float>(value); }

// Compares the two weeks in percent of last week: 12 sessions after 10 give +20 and a growth
// insight, 8 after 10 give -20 and a decline. Changes strictly between -10 and 10 add nothing.
void add_session_insight(const WeeklyReport& r, std::vector<WeeklyInsight>& out) {
  // Last week's count is the divisor, so zero must take the other branch, where no percentage
  // exists and the insight carries no value.
  if (r.sessions_last_week >= 1) {
    const float change = static_cast<float>(r.sessions_this_week - r.sessions_last_week) /
                         static_cast<float>(r.sessions_last_week) * 100.0f;
    if (change >= 10.0f) {
      out.push_back({"growth", "+" + whole_percent(change) + "% de sessions par rapport \u00e0 la semaine derni\u00e8re.",
                     change});
    } else if (change <= -10.0f) {
      out.push_back({"decline", whole_percent(change) + "% de sessions de moins que la semaine derni\u00e8re.", change});
    }
  } else if (r.sessions_this_week >= 1) {
    out.push_back({"milestone", "Premi\u00e8re semaine d'utilisation \u2014 bienvenue !", std::nullopt});
  }
}

// The weekday and the slot are each the maximum over the whole week, picked independently of one
// another. If no weekday has a count, the sentence names the hours alone.
void add_peak_insight(const WeeklyReport& r, std::optional<int> peak_slot, std::vector<WeeklyInsight>& out) {
  if (!peak_slot) return;
  const std::string start = decimal(std::int64_t{*peak_slot * 2});
  const std::string end = decimal(std::int64_t{*peak_slot * 2 + 2});
  // The value is the slot's starting hour, so slot 4 gives 8.
  const float value = static_cast<float>(*peak_slot * 2);
  const std::size_t day = last_index_of_max(r.daily_sessions);
  if (!r.daily_sessions.empty() && r.daily_sessions[day] > 0) {
    // The modulo keeps the name lookup inside the table even if a caller passes a report with more
    // than seven daily entries.
    out.push_back({"peak_time",
                   std::string("Tu dictes le plus le ") + WEEKDAY_NAMES[day % 7] + " entre " + start + "h et " + end +
                       "h.",
                   value});
  } else {
    out.push_back({"peak_time", "Ton heure de pointe : " + start + "h \u2013 " + end + "h.", value});
  }
}

// The three ranges meet without gaps for whole numbers: 29 is short, 30 and 99 are medium, 100 is
// long. An average of 0 adds nothing; it arises without sessions, or when there are fewer words
// than sessions.
void add_habit_insight(const WeeklyReport& r, std::vector<WeeklyInsight>& out) {
  const std::int64_t avg = r.avg_words_per_session;
  const float value = nearest_f32(avg);
  if (avg >= 1 && avg <= 29) {
    out.push_back({"habit", "Dict\u00e9es courtes cette semaine : " + decimal(avg) + " mots en moyenne.", value});
  } else if (avg >= 30 && avg <= 99) {
    out.push_back({"habit", "En moyenne " + decimal(avg) + " mots par dict\u00e9e cette semaine.", value});
  } else if (avg >= 100) {
    out.push_back({"habit", "Tes dict\u00e9es sont longues \u2014 tu l'utilises vraiment.", value});
  }
}

void add_learning_insight(const WeeklyReport& r, std::vector<WeeklyInsight>& out) {
  const std::uint32_t corrections = r.corrections_total;
  const float value = nearest_f32(std::uint64_t{corrections});
  const std::string shown = decimal(std::uint64_t{corrections});
  // This test comes first so that a profile of 11 or more terms wins over the plain correction
  // messages: 7 corrections with 20 terms speak of the terms, 7 with 10 terms of the corrections.
  // Without corrections no branch applies, however large the profile.
  if (corrections >= 1 && r.profile_terms >= 11) {
    out.push_back({"learning",
                   decimal(r.profile_terms) + " termes dans ton profil \u2014 le mod\u00e8le te conna\u00eet bien.",
                   value});
  } else if (corrections >= 1 && corrections <= 4) {
    out.push_back({"learning", shown + " correction(s) enregistr\u00e9e(s) cette semaine.", value});
  } else if (corrections >= 5) {
    out.push_back({"learning",
                   shown + " corrections enregistr\u00e9es. Continue, \u00e7a acc\u00e9l\u00e8re l'apprentissage.",
                   value});
  }
}

void add_words_insight(const WeeklyReport& r, std::vector<WeeklyInsight>& out) {
  if (r.words_this_week < 1000) return;
  out.push_back({"milestone",
                 decimal(r.words_this_week) + " mots dict\u00e9s cette semaine. Tu \u00e9conomises du temps chaque jour.",
                 nearest_f32(r.words_this_week)});
}

// The label's slot back from the report: the label is built only from a
// slot, so its leading number is twice the slot.
std::optional<int> slot_of_label(const std::optional<std::string>& label) {
  if (!label) return std::nullopt;
  int start = 0;
  // from_chars stops at the first character that is not part of the number, so "8h – 10h" yields 8
  // and therefore slot 4.
  auto [end, ec] = std::from_chars(label->data(), label->data() + label->size(), start);
  // weekly_insights can be called with a report built elsewhere, so the label may hold anything.
  // No leading number, an odd hour such as 9, or 24 and above gives no slot, and then no peak
  // insight.
  if (ec != std::errc() || start < 0 || start % 2 != 0 || start / 2 >= SLOT_COUNT) return std::nullopt;
  return start / 2;
}

}  // namespace

// The description is built once, on the first call, and lives until the program ends, so the
// returned reference stays valid; C++ makes that first initialisation safe across threads.
const json::Record<WeeklyInsight>& WeeklyInsight::json_record() {
  static const json::Record<WeeklyInsight> RECORD("WeeklyInsight", {
      json::required("kind", &WeeklyInsight::kind),
      json::required("message", &WeeklyInsight::message),
      json::optional("value", &WeeklyInsight::value),
  });
  return RECORD;
}

// Field names here are what the front end receives. They are repeated in weekly_report_type, so a
// field added, renamed or removed in one must be changed in the other.
const json::Record<WeeklyReport>& WeeklyReport::json_record() {
  static const json::Record<WeeklyReport> RECORD("WeeklyReport", {
      json::required("period_start_ts", &WeeklyReport::period_start_ts),
      json::required("period_end_ts", &WeeklyReport::period_end_ts),
      json::required("sessions_this_week", &WeeklyReport::sessions_this_week),
      json::required("sessions_last_week", &WeeklyReport::sessions_last_week),
      json::required("words_this_week", &WeeklyReport::words_this_week),
      json::required("words_last_week", &WeeklyReport::words_last_week),
      json::required("avg_words_per_session", &WeeklyReport::avg_words_per_session),
      json::required("daily_sessions", &WeeklyReport::daily_sessions),
      json::optional("peak_hour_label", &WeeklyReport::peak_hour_label),
      json::required("corrections_total", &WeeklyReport::corrections_total),
      json::required("profile_terms", &WeeklyReport::profile_terms),
      json::required("dictionary_entries", &WeeklyReport::dictionary_entries),
      json::required("insights", &WeeklyReport::insights),
  });
  return RECORD;
}

std::uint32_t saturating_correction_total(const std::map<std::string, std::uint32_t>& counts) {
  std::uint64_t total = 0;
  for (const auto& [pair, count] : counts) {
    total += count;
    // The sum is 64 bits wide and is checked after each addition, so it is below the u32 limit
    // before the next one and cannot overflow itself.
    if (total >= std::numeric_limits<std::uint32_t>::max()) return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(total);
}

// Works from the report alone, recovering the slot from the label. The order of these calls is the
// order of the insights in the result.
std::vector<WeeklyInsight> weekly_insights(const WeeklyReport& report) {
  std::vector<WeeklyInsight> out;
  add_session_insight(report, out);
  add_peak_insight(report, slot_of_label(report.peak_hour_label), out);
  add_habit_insight(report, out);
  add_learning_insight(report, out);
  add_words_insight(report, out);
  return out;
}

Result<WeeklyReport> get_weekly_report(const std::filesystem::path& db_path, std::int64_t now_unix_seconds,
                                       const std::function<WeeklyVocabularyFigures()>& read_vocabulary) {
  WeeklyReport report;
  report.period_start_ts = now_unix_seconds - SECONDS_PER_WEEK;
  report.period_end_ts = now_unix_seconds;
  // With now = 2,000,000, this week starts at 1,395,200 and last week at 790,400. A row at exactly
  // 1,395,200 belongs to this week only, as the queries include the lower bound and exclude the
  // upper one.
  const std::int64_t last_week_start = now_unix_seconds - 2 * SECONDS_PER_WEEK;
  // The slot counts stay local; the report keeps only the label of the busiest one.
  std::array<std::int64_t, SLOT_COUNT> slots{};
  {
    auto db = stores::NoteManager::open(db_path);
    if (db.is_err()) return std::move(db).take_error();

    auto this_count = prepare_bound(*db, "SELECT COUNT(*) FROM transcription_history WHERE timestamp >= ?1",
                                    report.period_start_ts);
    if (this_count.is_err()) return std::move(this_count).take_error();
    auto sessions = single_count(*this_count);
    if (sessions.is_err()) return std::move(sessions).take_error();
    report.sessions_this_week = *sessions;

    auto this_texts = prepare_bound(*db, "SELECT transcription_text FROM transcription_history WHERE timestamp >= ?1",
                                    report.period_start_ts);
    if (this_texts.is_err()) return std::move(this_texts).take_error();
    report.words_this_week = word_total(*this_texts);

    auto last_count = prepare_bound(
        *db, "SELECT COUNT(*) FROM transcription_history WHERE timestamp >= ?1 AND timestamp < ?2", last_week_start,
        report.period_start_ts);
    if (last_count.is_err()) return std::move(last_count).take_error();
    auto last_sessions = single_count(*last_count);
    if (last_sessions.is_err()) return std::move(last_sessions).take_error();
    report.sessions_last_week = *last_sessions;

    auto last_texts = prepare_bound(
        *db, "SELECT transcription_text FROM transcription_history WHERE timestamp >= ?1 AND timestamp < ?2",
        last_week_start, report.period_start_ts);
    if (last_texts.is_err()) return std::move(last_texts).take_error();
    report.words_last_week = word_total(*last_texts);

    // The check prevents a division by zero and leaves the default 0 in place. 250 words over 4
    // sessions give 62, with the fraction dropped.
    if (report.sessions_this_week >= 1) report.avg_words_per_session = report.words_this_week / report.sessions_this_week;

    auto days = prepare_bound(
        *db, "SELECT timestamp, transcription_text FROM transcription_history WHERE timestamp >= ?1",
        report.period_start_ts);
    if (days.is_err()) return std::move(days).take_error();
    for_each_row(*days, [&](sqlite::Statement& s) {
      auto timestamp = s.get_int64(0);
      auto text = s.get_text(1);
      // The text is fetched only for this check. A row with unreadable text is missing from the
      // weekdays but still present in the session count and the slots, so the weekday counts can
      // add up to less than sessions_this_week.
      if (timestamp.is_err() || text.is_err()) return;
      // 1 January 1970 was a Thursday (index 3). Truncating division makes
      // the index negative for most times before 1970; those are skipped.
      const std::int64_t index = (*timestamp / SECONDS_PER_DAY + 3) % 7;
      // For 5 January 1970, a Monday and day 4 since the epoch, the index is (4 + 3) % 7 = 0.
      if (index < 0) return;
      ++report.daily_sessions[static_cast<std::size_t>(index)];
    });

    auto times = prepare_bound(*db, "SELECT timestamp FROM transcription_history WHERE timestamp >= ?1",
                               report.period_start_ts);
    if (times.is_err()) return std::move(times).take_error();
    for_each_row(*times, [&](sqlite::Statement& s) {
      auto timestamp = s.get_int64(0);
      if (timestamp.is_err()) return;
      // 09:30 UTC is 34,200 seconds into the day: hour 9, halved to slot 4, which covers 8h to
      // 10h.
      const std::int64_t slot = (*timestamp % SECONDS_PER_DAY) / SECONDS_PER_HOUR / 2;
      if (slot < 0 || slot >= SLOT_COUNT) return;  // before 1970
      ++slots[static_cast<std::size_t>(slot)];
    });
  }  // the connection closes before the vocabulary is read

  const std::size_t peak = last_index_of_max(slots);
  // With no rows counted, the peak index is 11 rather than "none", so this check is what keeps an
  // empty week from being labelled "22h – 24h".
  if (slots[peak] > 0) report.peak_hour_label = peak_hour_label(static_cast<int>(peak));

  // Calling an empty std::function would throw, so a missing callback leaves the vocabulary
  // figures at zero.
  const WeeklyVocabularyFigures figures = read_vocabulary ? read_vocabulary() : WeeklyVocabularyFigures{};
  report.corrections_total = figures.corrections_total;
  report.profile_terms = figures.profile_terms;
  report.dictionary_entries = figures.dictionary_entries;
  // This has to come after all other fields are set: the learning insight reads the vocabulary
  // figures assigned just above, and the peak insight reads the label.
  report.insights = weekly_insights(report);
  return report;
}

// Names and nullability must agree with WeeklyInsight::json_record, since this is the shape the
// front end is told to expect.
const catalogue::NamedType& weekly_insight_type() {
  static const catalogue::NamedType TYPE{
      "WeeklyInsight", " A single actionable insight derived from the weekly data.",
      {"src/commands/report/weekly_report.h"},
      [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("WeeklyInsight", {
            {"kind", catalogue::string_type(),
             " Machine-readable category: \"peak_time\" | \"growth\" | \"decline\" |\n"
             " \"learning\" | \"habit\" | \"milestone\""},
            {"message", catalogue::string_type(),
             " Human-readable message body, in French, localised in the core so the\n"
             " frontend only has to render it."},
            {"value", catalogue::nullable(catalogue::primitive(catalogue::PrimitiveKind::F32)),
             " Optional numeric value powering the message (e.g. \"+23%\", \"9h\")."},
        });
      }};
  return TYPE;
}

// The insights field refers to the other named type through the registry instead of repeating its
// fields here.
const catalogue::NamedType& weekly_report_type() {
  static const catalogue::NamedType TYPE{
      "WeeklyReport", " Full weekly report returned to the frontend.", {"src/commands/report/weekly_report.h"},
      [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("WeeklyReport", {
            {"period_start_ts", catalogue::primitive(catalogue::PrimitiveKind::I64)},
            {"period_end_ts", catalogue::primitive(catalogue::PrimitiveKind::I64)},
            {"sessions_this_week", catalogue::primitive(catalogue::PrimitiveKind::I64)},
            {"sessions_last_week", catalogue::primitive(catalogue::PrimitiveKind::I64)},
            {"words_this_week", catalogue::primitive(catalogue::PrimitiveKind::I64)},
            {"words_last_week", catalogue::primitive(catalogue::PrimitiveKind::I64)},
            {"avg_words_per_session", catalogue::primitive(catalogue::PrimitiveKind::I64)},
            {"daily_sessions", catalogue::list_of(catalogue::primitive(catalogue::PrimitiveKind::I64))},
            {"peak_hour_label", catalogue::nullable(catalogue::string_type())},
            {"corrections_total", catalogue::primitive(catalogue::PrimitiveKind::U32)},
            {"profile_terms", catalogue::primitive(catalogue::PrimitiveKind::Usize)},
            {"dictionary_entries", catalogue::primitive(catalogue::PrimitiveKind::Usize)},
            {"insights", catalogue::list_of(catalogue::describe_reference(registry, weekly_insight_type()))},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::commands::report
