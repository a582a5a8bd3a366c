// The command table as the front end's contract: its size and shape, the
// check of every body against its row, and what every served row answers
// before its body runs.
#include "command_kit/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "command_kit/command_declaration.h"
#include "app/command_registry.h"
#include "app/setup_env.h"
#include "shell/fake/fake_shell.h"
#include "support/command_contract.h"
#include "support/temp_dir.h"

namespace brindlow::app {
namespace {

using shell::CommandAnswer;

// Collects answers that may come from a runtime task.
struct TableAnswers {
  // Guards answers: a reply may be called from a runtime task while the test thread is waiting.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<CommandAnswer> answers;
  // The reply keeps this object's address, so a TableAnswers must outlive every reply it has
  // handed out.
  shell::CommandReply reply() {
    return shell::CommandReply([this](CommandAnswer a) {
      std::lock_guard lock(mutex);
      answers.push_back(std::move(a));
      changed.notify_all();
    });
  }
  // Takes the oldest answer and leaves later ones for the next call. The result is empty when
  // nothing arrives within ten seconds, so a command that never answers fails its test instead of
  // hanging it.
  std::optional<CommandAnswer> wait_one() {
    std::unique_lock lock(mutex);
    // The condition is checked before sleeping as well as after each wakeup, so an answer
    // delivered before this call is not missed.
    if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return !answers.empty(); })) return std::nullopt;
    CommandAnswer a = std::move(answers.front());
    answers.erase(answers.begin());
    return a;
  }
};

// Gives the text of either outcome. A call that wrongly succeeds then shows its JSON in the failed
// comparison rather than an empty error.
std::string answer_message(const CommandAnswer& answer) { return answer.ok ? answer.json_text : answer.error; }

TEST(CommandTable, HoldsTheContractsUniqueNamesWithTheirModesAndRestrictions) {
  const auto& table = command_table();
  const auto& contract = testing::command_contract();
  // Fatal on purpose: the slot by slot comparison below indexes the contract with the table's
  // positions and would read past its end if the sizes differed.
  ASSERT_EQ(table.size(), contract.rows.size());
  std::set<std::string_view> names;
  std::set<std::string_view> restricted;
  std::size_t sync = 0;
  for (const auto& row : table) {
    names.insert(row.name);
    if (row.mode == command_kit::CommandMode::Sync) ++sync;
    if (row.window == command_kit::WindowRule::MainWindowOnly) restricted.insert(row.name);
    // Made afresh for each row, since a key may recur in different commands but not within one.
    std::set<std::string_view> keys;
    for (const auto& a : row.args) EXPECT_TRUE(keys.insert(a.key).second) << row.name << " repeats " << a.key;
  }
  // A set drops repeats, so this equality fails as soon as two rows share a name.
  EXPECT_EQ(names.size(), contract.rows.size());
  EXPECT_EQ(sync, contract.synchronous);
  EXPECT_EQ(table.size() - sync, contract.asynchronous);
  // The restricted names are held against the contract and then against the list written out here.
  // Adding or lifting a restriction therefore needs a change in both places.
  std::set<std::string_view> restricted_in_contract;
  for (const auto& row : contract.rows) {
    if (row.main_window_only) restricted_in_contract.insert(row.name);
  }
  EXPECT_EQ(restricted, restricted_in_contract);
  EXPECT_EQ(restricted, (std::set<std::string_view>{
                            "load_secure_auth_token", "store_secure_auth_token", "get_secure_auth_token",
                            "set_secure_auth_token", "clear_secure_auth_token", "get_secure_auth_session",
                            "set_secure_auth_session", "clear_secure_auth_session",
                            "change_post_process_api_key_setting", "change_cloud_transcription_api_key_setting"}));
  // Ends and a few fixed slots of the declaration order.
  EXPECT_EQ(table.front().name, "change_binding");
  EXPECT_EQ(table.back().name, "change_close_quits_note_seen_setting");
  // Not fatal, so one misplaced row reports every slot it shifts, each with its index.
  for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].name, contract.rows[i].name) << i;
  // Subtracts the start of the table from the row's address to get its index. This holds only for
  // a name that is found, and only while the lookup returns rows of this same table.
  auto position = [&](std::string_view name) { return find_command_row(name) - table.data(); };
  EXPECT_EQ(position("clear_dictionary"), position("update_dictionary_entry") + 1);
  // The whole vector is compared, so the order of the arguments counts as well as key, kind and
  // optional flag. Here the first three are required and the last two may be absent.
  EXPECT_EQ(find_command_row("add_post_process_action")->args,
            (std::vector<command_kit::PayloadArg>{{"key", command_kit::ArgKind::Byte, false},
                                  {"name", command_kit::ArgKind::Text, false},
                                  {"prompt", command_kit::ArgKind::Text, false},
                                  {"model", command_kit::ArgKind::Text, true},
                                  {"providerId", command_kit::ArgKind::Text, true}}));
  EXPECT_EQ(find_command_row("change_audio_feedback_volume_setting")->args,
            (std::vector<command_kit::PayloadArg>{{"volume", command_kit::ArgKind::Number32, false}}));
}

// Each case puts one disagreeing body beside one that fits, and expects exactly one problem and
// one served entry. A mismatch must therefore neither spread to its neighbour nor be reported
// twice.
TEST(CommandTable, BodiesThatDisagreeWithTheirRowAreReportedAndNotServed) {
  auto text_body = [](std::string) {};
  struct Case {
    const char* what;
    command_kit::CommandEntry body;
    // Only this part of the problem text is required, which leaves the rest of the wording free to
    // change.
    const char* fragment;
  };
  std::vector<Case> cases;
  cases.push_back({"unknown name", command_kit::command("change_everything", command_kit::CommandMode::Sync, [] {}), "no row"});
  cases.push_back({"wrong mode", command_kit::command("get_history_stats", command_kit::CommandMode::Sync, [] {}), "runs sync"});
  cases.push_back({"wrong key", command_kit::command("reset_binding", command_kit::CommandMode::Sync, text_body, command_kit::arg<std::string>("bindingId")),
                   "the body reads \"bindingId\": string"});
  cases.push_back({"wrong kind",
                   command_kit::command("change_word_correction_threshold_setting", command_kit::CommandMode::Sync, [](float) {},
                           command_kit::arg<float>("threshold")),
                   "number (32-bit float)"});
  // The row lets the id be null, while a plain integer argument has no way to receive null. The
  // body has to accept everything its row promises.
  cases.push_back({"required where optional",
                   command_kit::command("set_active_note", command_kit::CommandMode::Sync, [](std::int64_t) {}, command_kit::arg<std::int64_t>("id")),
                   "or null"});
  cases.push_back({"missing argument", command_kit::command("reset_binding", command_kit::CommandMode::Sync, [] {}), "reads none"});
  // A restricted row needs a body that takes the calling window; the case after this one is the
  // reverse, a body asking for the window on a row open to all.
  cases.push_back({"restricted without the window",
                   command_kit::command("get_secure_auth_token", command_kit::CommandMode::Sync, [] {}), "not given the calling window"});
  cases.push_back({"window on an open row",
                   command_kit::command("get_notes", command_kit::CommandMode::Async, [](command_kit::CallingWindow) {}, command_kit::calling_window()),
                   "serves it to every window"});
  // Taken by non-const reference because each body is moved out of its case into the list under
  // test.
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<command_kit::CommandEntry> bodies;
    // The control: this body agrees with its row, so it must be the one entry left in served.
    bodies.push_back(command_kit::command("is_laptop", command_kit::CommandMode::Sync, [] { return false; }));
    bodies.push_back(std::move(c.body));
    command_kit::TableFit fit = command_kit::fit_to_table(command_table(), std::move(bodies));
    ASSERT_EQ(fit.problems.size(), 1u);
    EXPECT_NE(fit.problems[0].find(c.fragment), std::string::npos) << fit.problems[0];
    ASSERT_EQ(fit.served.size(), 1u);
    EXPECT_EQ(fit.served[0].name, "is_laptop");
  }

  // Each of these bodies fits the row by itself; only having two is wrong. Where fit_to_table
  // returns its problems, served_in_table_order throws them as a logic_error.
  std::vector<command_kit::CommandEntry> twice;
  twice.push_back(command_kit::command("is_laptop", command_kit::CommandMode::Sync, [] { return false; }));
  twice.push_back(command_kit::command("is_laptop", command_kit::CommandMode::Sync, [] { return true; }));
  try {
    command_kit::served_in_table_order(command_table(), std::move(twice));
    FAIL() << "a second body for one row was accepted";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("`is_laptop`: a second body"), std::string::npos) << e.what();
  }
}

// The catalogue order follows from the declarations: after the command a
// declaration names, else right after the declaration before. Every way a
// set of declarations can fail to give one order is reported, all at once.
TEST(CommandTable, OrderFollowsTheNamedCommandsAndTheDeclarationsBeforeThem) {
  // An empty after means "right behind the declaration before this one", which is how the middle
  // of a run is written.
  auto declared = [](std::string_view name, std::string_view after = {}) {
    command_kit::CommandDeclaration d;
    d.name = name;
    d.after = after;
    return d;
  };
  auto names_of = [](const command_kit::CommandTable& table) {
    std::vector<std::string_view> names;
    for (const auto& row : table) names.push_back(row.name);
    return names;
  };
  // Two runs of one feature around another's.
  const std::vector<command_kit::CommandDeclaration> runs = {declared("a1"), declared("a2"), declared("a3", "b2"),
                                                declared("b1", "a2"), declared("b2")};
  // Traced: a1 starts, a2 follows it by position, b1 names a2, b2 follows b1 by position, and a3
  // names b2. The result is a1, a2, b1, b2, a3, although a3 is declared third.
  EXPECT_EQ(names_of(command_kit::table_of(runs)), (std::vector<std::string_view>{"a1", "a2", "b1", "b2", "a3"}));
  // Slot 2 holds b1, which is declared at index 3. The row points into the caller's vector instead
  // of holding a copy, so the declarations must outlive any use of that pointer.
  EXPECT_EQ(command_kit::table_of(runs)[2].declaration, &runs[3]);

  struct Case {
    const char* what;
    std::vector<command_kit::CommandDeclaration> declarations;
    std::vector<std::string> problems;
  };
  // Most cases come from the implicit rule. In the first, `new` follows a2 by position while b1
  // names a2, so two commands claim one slot. In the loop, b1 names c1 and c1 follows b1 by
  // position, so neither can be reached from a1 and both are reported.
  const std::vector<Case> cases = {
      {"a new command left to follow a run it does not end",
       {declared("a1"), declared("a2"), declared("new"), declared("b1", "a2")},
       {"commands `new` and `b1` both follow `a2`"}},
      {"one command followed twice",
       {declared("c1"), declared("a1", "c1"), declared("b1", "c1")},
       {"commands `a1` and `b1` both follow `c1`"}},
      {"a command that is not declared", {declared("a1"), declared("b1", "zz")},
       {"command `b1` follows `zz`, which is not declared"}},
      {"the first declaration names one", {declared("a1", "b1"), declared("b1")},
       {"command `a1` starts the catalogue but follows `b1`"}},
      {"a loop", {declared("a1"), declared("b1", "c1"), declared("c1")},
       {"command `b1` is not reached from the first one", "command `c1` is not reached from the first one"}},
      {"a name declared twice", {declared("a1"), declared("a1")}, {"command `a1` is declared twice"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      command_kit::table_of(c.declarations);
      FAIL() << "no order problem reported";
    } catch (const std::logic_error& e) {
      const std::string message = e.what();
      // One exception carries all the problems, so each expected text is searched for in the same
      // message.
      for (const auto& problem : c.problems) EXPECT_NE(message.find(problem), std::string::npos) << message;
    }
  }
}

// Every row as the running program serves it: after the setup step, so the
// shared state the bodies ask for is there and only the payload can fail.
class ServedRows : public ::testing::Test {
 protected:
  // Runs once all members below exist. The check is non-fatal because gtest's fatal assertions
  // cannot be used in a constructor.
  ServedRows() { EXPECT_TRUE(setup_app(app, SetupFlags{}, env).is_ok()); }
  ~ServedRows() override {
    // Done here rather than left to the members' destructors: answers is declared last and so
    // destroyed first, while a task still running could hold a reply that points to it.
    runtime.shutdown();
    end_app(*fake);
  }

  // Sends one command and waits for its answer. Answers carry no command name, so calls must be
  // made one at a time or an answer could be taken for the wrong command.
  CommandAnswer call(const std::string& name, nlohmann::json payload, const std::string& window) {
    shell::CommandCall c;
    c.name = name;
    c.payload = std::move(payload);
    c.window_label = window;
    c.reply = answers.reply();
    EXPECT_TRUE(dispatcher.invoke_handler(std::move(c))) << name;
    auto answer = answers.wait_one();
    if (!answer) {
      ADD_FAILURE() << name << " was not answered";
      return {};
    }
    return *answer;
  }

  testing::TempDir dir;
  // Members are initialised in declaration order, and the later ones build on the earlier: the
  // environment needs dir, both command lists need env.paths, and the dispatcher needs app and
  // runtime.
  SetupEnvironment env = test_setup_environment(dir.path());
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  AsyncRuntime runtime{AsyncRuntime::Options{2, 2}};
  // A second list for the tests to walk, since the dispatcher is given its own.
  std::vector<command_kit::CommandEntry> served = registered_commands(env.paths);
  command_kit::CommandDispatcher dispatcher{app, &runtime, registered_commands(env.paths)};
  TableAnswers answers;
};

TEST_F(ServedRows, AreInTableOrderAndIncludeEverySetterAndSettingsFileCommand) {
  std::vector<std::ptrdiff_t> positions;
  std::set<std::string> names;
  for (const auto& entry : served) {
    const command_kit::CommandRow* row = find_command_row(entry.name);
    ASSERT_TRUE(row) << entry.name;
    positions.push_back(row - command_table().data());
    names.insert(entry.name);
  }
  // Checks order only. Rows missing from the served list leave gaps in the positions, which still
  // count as sorted.
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  for (const char* name :
       {"change_ptt_setting", "change_audio_feedback_setting", "change_audio_feedback_volume_setting",
        "change_sound_theme_setting", "change_start_hidden_setting", "change_autostart_setting",
        "change_translate_to_english_setting", "change_selected_language_setting", "change_overlay_position_setting",
        "change_debug_mode_setting", "change_word_correction_threshold_setting", "change_save_audio_recordings_setting",
        "change_adaptive_vocabulary_enabled_setting", "change_adaptive_voice_profile_enabled_setting",
        "change_paste_method_setting", "change_typing_tool_setting", "change_external_script_path_setting",
        "change_clipboard_handling_setting", "change_auto_submit_setting", "change_auto_submit_key_setting",
        "change_experimental_enabled_setting", "change_transcription_engine_mode_setting",
        "change_groq_transcription_model_setting", "change_cloud_transcription_api_key_setting",
        "change_mute_while_recording_setting", "change_append_trailing_space_setting", "change_app_language_setting",
        "change_update_checks_setting", "change_show_tray_icon_setting", "change_wake_word_enabled_setting",
        "get_app_settings", "get_default_settings", "export_settings", "import_settings", "reset_all_settings"}) {
    EXPECT_TRUE(names.count(name)) << name << " is not served";
  }
}

TEST_F(ServedRows, APayloadLackingTheFirstKeyIsRefusedForThatKeyFromAnyWindow) {
  std::size_t checked = 0;
  for (const auto& entry : served) {
    const command_kit::CommandRow* row = find_command_row(entry.name);
    // With no arguments there is no key to lack, and the empty payload would run the body.
    if (row->args.empty()) continue;
    const command_kit::PayloadArg& first = row->args.front();
    // An optional first argument may be left out; its row must then run
    // with it absent, which is its body's business, not this check's.
    if (first.optional) continue;
    // Both windows must get the same missing-key answer. For a restricted row this means the
    // payload is decoded before the window is checked.
    for (const char* window : {"main", "overlay"}) {
      SCOPED_TRACE(entry.name + " from " + window);
      // The empty object lacks every required key, yet the refusal must name the first, so
      // arguments are decoded in row order.
      const CommandAnswer answer = call(entry.name, nlohmann::json::object(), window);
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer_message(answer),
                command_kit::invalid_args_message(first.key, entry.name, command_kit::missing_key_detail(entry.name, first.key)));
    }
    ++checked;
  }
  // Keeps the test from passing on an empty or nearly empty list. It counts commands, not the two
  // calls made for each.
  EXPECT_GT(checked, 40u);
}

// A payload that decodes for every argument of the row.
nlohmann::json decodable_payload(const command_kit::CommandRow& row) {
  nlohmann::json payload = nlohmann::json::object();
  for (const auto& a : row.args) {
    switch (a.kind) {
      case command_kit::ArgKind::Text: payload[std::string(a.key)] = "x"; break;
      case command_kit::ArgKind::Boolean: payload[std::string(a.key)] = true; break;
      case command_kit::ArgKind::TextList: payload[std::string(a.key)] = nlohmann::json::array(); break;
      // The remaining kinds are given 1, a value small enough for a Byte as well as for the wider
      // numbers.
      default: payload[std::string(a.key)] = 1; break;
    }
  }
  return payload;
}

TEST_F(ServedRows, OnlyTheRestrictedRowsRefuseAnotherWindowAndOnlyTheyAreGivenIt) {
  std::size_t restricted = 0;
  for (const auto& entry : served) {
    const command_kit::CommandRow* row = find_command_row(entry.name);
    // No other body is handed the calling window, so none can look at it.
    EXPECT_EQ(entry.takes_calling_window, row->window == command_kit::WindowRule::MainWindowOnly) << entry.name;
    // Open rows are not called: with a payload that decodes, their bodies would really run.
    if (row->window != command_kit::WindowRule::MainWindowOnly) continue;
    SCOPED_TRACE(entry.name);
    // The payload has to decode, or the answer would be a missing-key refusal and say nothing
    // about the window.
    const CommandAnswer answer = call(entry.name, decodable_payload(*row), "overlay");
    EXPECT_FALSE(answer.ok);
    // The name decides which refusal is expected: set_secure_auth_token gets the credential
    // message, change_post_process_api_key_setting the settings one.
    const bool credential = entry.name.find("_setting") == std::string::npos;
    EXPECT_EQ(answer_message(answer),
              credential ? command_kit::SECURE_CREDENTIAL_WINDOW_MESSAGE : command_kit::SECURE_SETTINGS_WINDOW_MESSAGE);
    ++restricted;
  }
  EXPECT_GT(restricted, 0u);
}

TEST_F(ServedRows, OnlyExactWholeNamesAreServed) {
  // An empty name, one letter in the wrong case, one letter short and one trailing space: the
  // lookup may not trim, fold case or match a prefix.
  for (const std::string& name : {std::string(), std::string("change_ptT_setting"), std::string("change_ptt_settin"),
                                  std::string("change_ptt_setting ")}) {
    shell::CommandCall c;
    c.name = name;
    c.payload = nlohmann::json::object();
    c.reply = answers.reply();
    // An unknown name is refused through the return value, so no answer is awaited here.
    EXPECT_FALSE(dispatcher.invoke_handler(std::move(c))) << "'" << name << "'";
  }
}

}  // namespace
}  // namespace brindlow::app
