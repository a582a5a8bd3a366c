// The history export, statistics and weekly report commands through the
// dispatcher: argument keys, injected state, the clock and the answers'
// JSON.
#include "commands/history/commands.h"
#include "commands/report/commands.h"
#include "commands/report_clock.h"
#include "command_kit/command_declaration.h"
#include "app/command_registry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "commands/history_rows.h"
#include "common/runtime.h"
#include "settings/settings_access.h"
#include "text/correction_tracker.h"
#include "text/replacement_dictionary.h"
#include "shell/fake/fake_shell.h"
#include "support/fake_clock.h"

namespace brindlow::app {
namespace {

using nlohmann::ordered_json;
using testing::HISTORY_NOW;

// Serves the history and report commands from one dispatcher over real helpers: settings in
// memory, a correction tracker and a dictionary in a temporary folder, and a clock the tests move
// by hand. Each call goes through the fake shell to the dispatcher, which injects that state into
// the command's body. The history manager is left out until a test calls share_history(), so its
// absence can be tested too.
class HistoryReportCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The extra 999 milliseconds show that the time is cut to whole seconds: the report's end must
    // equal HISTORY_NOW, while rounding would give one second more.
    clock_->set_system_time(Clock::SystemTime{} + std::chrono::seconds(HISTORY_NOW) + std::chrono::milliseconds(999));
    settings::AppSettings initial;
    // "Vexlon" and "vexlon" differ only in case and count as one term, so these three words give a
    // profile_terms of 2.
    initial.custom_words = {"Vexlon", "Kubernetes", "vexlon"};
    app_.manage(std::make_shared<settings::SettingsAccess>(settings::in_memory_settings_access(initial)));
    tracker_ = text::CorrectionTracker::create(root_.path());
    // The same pair is recorded twice on purpose: corrections_total counts occurrences, so it
    // becomes 2 and not 1.
    tracker_->record_correction("teh", "the");
    tracker_->record_correction("teh", "the");
    app_.manage(tracker_);
    auto dictionary = text::DictionaryManager::create(root_.path());
    ASSERT_TRUE(dictionary->add_with_min_chars("brindle", "Brindlow", 2).is_ok());
    app_.manage(dictionary);
    // The command state holds the same clock object as the fixture, so a later clock_->advance()
    // is seen by the commands without registering anything again.
    app_.manage(std::make_shared<commands::HistoryReportClock>(commands::HistoryReportClock{clock_}));
    std::vector<command_kit::CommandEntry> served = command_kit::entries_of(commands::history::declarations(), AppPaths{});
    // The temporary vector lives until the loop ends, so its entries can be moved out of it.
    for (auto& entry : command_kit::entries_of(commands::report::declarations(), AppPaths{})) served.push_back(std::move(entry));
    dispatcher_ = std::make_unique<command_kit::CommandDispatcher>(app_, runtime_.get(), std::move(served));
    shell_->set_command_handler([this](shell::CommandCall&& call) { return dispatcher_->invoke_handler(std::move(call)); });
  }
  void TearDown() override {
    // Calls are cut off before the runtime stops, because the handler uses dispatcher_ through
    // this.
    shell_->set_command_handler(nullptr);
    runtime_->shutdown();
  }
  void share_history() { app_.manage(db_.shared_manager()); }

  std::pair<bool, std::string> call(const std::string& name, nlohmann::json args = nlohmann::json::object()) {
    auto answer = shell_->call_command(name, std::move(args), "main", std::chrono::seconds(20));
    if (!answer) return {false, "<no answer>"};
    if (answer->ok) return {true, answer->json_text};
    return {false, answer->error};
  }

  testing::TempDir root_;
  testing::HistoryRowsDb db_;
  std::shared_ptr<testing::FakeClock> clock_ = std::make_shared<testing::FakeClock>();
  std::shared_ptr<text::CorrectionTracker> tracker_;
  std::shared_ptr<shell::fake::FakeShell> shell_ = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app_{shell_};
  std::unique_ptr<AsyncRuntime> runtime_ = std::make_unique<AsyncRuntime>(AsyncRuntime::Options{1, 2});
  // Declared last and so destroyed first, while the runtime and the app handle it was built with
  // still exist.
  std::unique_ptr<command_kit::CommandDispatcher> dispatcher_;
};

// Three rows around a fixed present: one nine days back, one an hour back and one at the present
// second. The statistics and the report must both measure from the registered clock, not from the
// machine's time.
TEST_F(HistoryReportCommandsTest, AnswersTakeNowFromTheRegisteredClock) {
  share_history();
  db_.insert_at(HISTORY_NOW - 86'400 * 9, "la semaine dernière");  // last week
  db_.insert_at(HISTORY_NOW - 3'600, "un deux trois");           // today, 11h
  db_.insert_at(HISTORY_NOW, "quatre");

  auto stats = call("get_history_stats");
  ASSERT_TRUE(stats.first) << stats.second;
  // The seven words are 3 + 3 + 1. The row from nine days ago counts towards the totals but not
  // towards today or this week.
  EXPECT_EQ(stats.second,
            R"({"total_entries":3,"total_words":7,"entries_today":2,"entries_this_week":2,"most_used_model":null})");

  auto report = call("get_weekly_report");
  ASSERT_TRUE(report.first) << report.second;
  const auto parsed = ordered_json::parse(report.second);
  std::vector<std::string> keys;
  for (const auto& item : parsed.items()) keys.push_back(item.key());
  // The keys are compared in sequence, so moving a field within the report fails here even if its
  // value is right.
  EXPECT_EQ(keys, (std::vector<std::string>{"period_start_ts", "period_end_ts", "sessions_this_week",
                                            "sessions_last_week", "words_this_week", "words_last_week",
                                            "avg_words_per_session", "daily_sessions", "peak_hour_label",
                                            "corrections_total", "profile_terms", "dictionary_entries", "insights"}));
  EXPECT_EQ(parsed["period_end_ts"], HISTORY_NOW);
  EXPECT_EQ(parsed["sessions_this_week"], 2);
  EXPECT_EQ(parsed["sessions_last_week"], 1);
  // The label names a two-hour slot. The entry at HISTORY_NOW falls into the one from 12h to 14h,
  // while the entry an hour earlier, at 11h, lies before it.
  EXPECT_EQ(parsed["peak_hour_label"], "12h \u2013 14h");
  // Two counts of one pair; custom words folded to two; one entry.
  EXPECT_EQ(parsed["corrections_total"], 2);
  EXPECT_EQ(parsed["profile_terms"], 2);
  EXPECT_EQ(parsed["dictionary_entries"], 1);
  // Two sessions against one in the week before is a rise of (2 - 1) / 1, that is 100 percent.
  EXPECT_EQ(parsed["insights"][0]["message"], "+100% de sessions par rapport \u00e0 la semaine derni\u00e8re.");
  EXPECT_EQ(parsed["insights"][0]["value"], 100.0);

  // A day later the two recent rows are 24 and 25 hours old: they no longer count as today but
  // still belong to the week, so only entries_today drops, from 2 to 0.
  clock_->advance(std::chrono::hours(24));
  auto later = call("get_history_stats");
  EXPECT_EQ(later.second,
            R"({"total_entries":3,"total_words":7,"entries_today":0,"entries_this_week":2,"most_used_model":null})");
}

TEST_F(HistoryReportCommandsTest, ExportAnswersTheTextAsAJsonString) {
  share_history();
  // Timestamp 0 gives a date that is easy to verify, and the leading equals sign makes the text
  // look like a spreadsheet formula. The CSV form puts an apostrophe before it so that it is read
  // as text; the plain form leaves it as it is.
  db_.insert_at(0, "=1+1");
  auto csv = call("export_history_entries", {{"format", "csv"}});
  ASSERT_TRUE(csv.first) << csv.second;
  EXPECT_EQ(nlohmann::json::parse(csv.second),
            "id,timestamp,model,transcription,post_processed\n1,\"1970-01-01 00:00:00\",\"\",\"'=1+1\",\"\"\n");
  // The format name is matched with its case: "CSV" is not "csv", and it gives the plain text form
  // instead of an error.
  auto text = call("export_history_entries", {{"format", "CSV"}});
  EXPECT_EQ(nlohmann::json::parse(text.second), "[1970-01-01 00:00:00] =1+1\n");
}

// The calls without a history manager come first, since share_history() registers it for the rest
// of the test. After that, only the arguments can be at fault.
TEST_F(HistoryReportCommandsTest, MissingArgumentOrStateRunsNoBody) {
  auto no_history = call("get_history_stats");
  EXPECT_FALSE(no_history.first);
  EXPECT_EQ(no_history.second, command_kit::missing_state_message("history_manager", "get_history_stats"));
  EXPECT_EQ(call("get_weekly_report").second, command_kit::missing_state_message("history_manager", "get_weekly_report"));
  share_history();
  auto no_format = call("export_history_entries");
  EXPECT_FALSE(no_format.first);
  EXPECT_EQ(no_format.second, command_kit::invalid_args_message("format", "export_history_entries",
                                                   command_kit::missing_key_detail("export_history_entries", "format")));
  // A number is not converted to a format name. Only the refusal is checked here, not its wording.
  auto number = call("export_history_entries", {{"format", 3}});
  EXPECT_FALSE(number.first);
}

TEST(HistoryReportCommandsRegistry, TheRunningProgramRegistersAllThree) {
  testing::TempDir dir;
  const auto paths = AppPaths::under_root(dir.path(), dir.path() / "res");
  std::vector<std::string> names;
  for (const auto& entry : registered_commands(paths)) names.push_back(entry.name);
  for (const char* name : {"export_history_entries", "get_history_stats", "get_weekly_report"}) {
    // A count of 1 rules out both a missing command and one registered twice.
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
  }
}

}  // namespace
}  // namespace brindlow::app
