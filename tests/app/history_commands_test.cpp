// The history entry, import, re-transcription and rewrite commands through
// the dispatcher: the JSON keys they read, the injected state, the answers'
// JSON and the texts of their failures.
#include "commands/history/commands.h"
#include "command_kit/command_declaration.h"
#include "app/command_registry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "commands/history_commands_fixture.h"
#include "common/runtime.h"
#include "common/wav.h"

namespace brindlow::app {
namespace {

namespace fs = std::filesystem;
namespace tok = speech::parakeet::testing;
using commands::history::testing_support::FIXTURE_NOW;
using commands::history::testing_support::HistoryCommandsFixture;
using nlohmann::ordered_json;

// The registry test at the end looks up each of these names in the program's command list. A new
// history command is checked there only once its name is added here as well.
const char* const HISTORY_COMMAND_NAMES[] = {
    "get_history_entries",          "get_history_entries_paginated",     "toggle_history_entry_saved",
    "delete_history_entry",         "clear_all_history",                 "read_recording_audio",
    "update_recording_retention_period", "update_history_entry_text",   "transcribe_audio_file",
    "transcribe_audio_file_detailed", "reprocess_history_entry",         "apply_history_post_process_action",
    "clear_history_post_process_action"};

// A short utterance the stand-in models decode to a word; 16-bit samples
// keep it, as in a recording.
std::vector<float> dispatch_word_audio() {
  auto audio = speech::parakeet::testing::score_audio({{tok::GOOD, 1}, {}, {}});
  // Scaling by 0.05 brings a sample of magnitude up to 20 inside the usual -1 to 1 range of float
  // audio, so storing it as 16-bit PCM does not clip it.
  for (float& s : audio) s *= 0.05f;
  return audio;
}

// Drives the history commands the way the front end does. call() hands a name and JSON arguments
// to the fake shell, the shell passes the call to the handler set in SetUp, and the dispatcher
// decodes the arguments, looks up the injected state and runs the declared body. SetUp registers
// neither the history nor the transcription manager; a test adds them through the share methods,
// so it can also see what a command answers while they are absent.
class HistoryCommandsDispatch : public HistoryCommandsFixture {
 protected:
  void SetUp() override {
    // The runtime is registered as injected state and also passed to the dispatcher as a raw
    // pointer, so both refer to the same pools.
    app.manage(runtime_);
    dispatcher_ = std::make_unique<command_kit::CommandDispatcher>(app, runtime_.get(), command_kit::entries_of(commands::history::declarations(), AppPaths{}));
    // The handler captures this, so it must not outlive the fixture; TearDown removes it before
    // the members go.
    fake_shell->set_command_handler(
        [this](shell::CommandCall&& call) { return dispatcher_->invoke_handler(std::move(call)); });
  }
  void TearDown() override {
    // The handler goes first, so that no further call reaches dispatcher_ while the runtime shuts
    // down. Both steps happen while the fixture's members still exist.
    fake_shell->set_command_handler(nullptr);
    runtime_->shutdown();
  }
  void share_history() { app.manage(history); }
  void share_transcription() {
    // The manager has to be made before it is registered, since the next line shares whatever the
    // transcription member holds.
    make_transcription();
    app.manage(transcription);
  }

  // {true, answer JSON} or {false, error text}.
  std::pair<bool, std::string> call(const std::string& name, nlohmann::json args = nlohmann::json::object()) {
    // Each call is made as the window labelled "main", and the wait for its answer ends after
    // thirty seconds.
    auto answer = fake_shell->call_command(name, std::move(args), "main", std::chrono::seconds(30));
    // A call without an answer gets a marker text of its own, so a comparison with an expected
    // error fails readably instead of reading an empty answer.
    if (!answer) return {false, "<no answer>"};
    if (answer->ok) return {true, answer->json_text};
    return {false, answer->error};
  }

  // Declared before dispatcher_, and so destroyed after it, because the dispatcher keeps a raw
  // pointer to this runtime.
  std::shared_ptr<AsyncRuntime> runtime_ = std::make_shared<AsyncRuntime>(AsyncRuntime::Options{2, 2});
  std::unique_ptr<command_kit::CommandDispatcher> dispatcher_;
};

// Walks one pair of rows through the entry commands. The steps build on each other: the table
// contents checked in the middle come from the toggle and the edit just before, and the final
// count of zero needs both the single delete and the clearing.
TEST_F(HistoryCommandsDispatch, EntryCommandsReadTheirKeysAndAnswerInTheirForms) {
  share_history();
  // The older row is inserted first, so it has the smaller id but comes last in the listing, which
  // puts the newest timestamp first.
  const auto older = insert_row("brindlow-1.wav", FIXTURE_NOW - 60, false, "older");
  const auto newer = insert_row("", FIXTURE_NOW, false, "newer");
  // The length of 4 is given explicitly because the text holds a zero byte, at which a plain C
  // string would end. The bytes R, I, 0 and 0xff are read back below as 82, 73, 0 and 255.
  testing::write_file(recordings() / "brindlow-1.wav", std::string("RI\0\xff", 4));

  auto all = call("get_history_entries");
  ASSERT_TRUE(all.first) << all.second;
  // ordered_json keeps the keys as they were written. The plain json type would sort them, and the
  // check of the key order below would prove nothing.
  const auto entries = ordered_json::parse(all.second);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]["id"], newer);
  std::vector<std::string> keys;
  for (const auto& item : entries[0].items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "file_name", "timestamp", "saved", "title", "transcription_text",
                                            "post_processed_text", "post_process_prompt", "post_process_action_key",
                                            "model_name", "confidence_payload"}));

  // With two rows, an offset of 1 skips the newer one and leaves the older as the only result. A
  // limit of 0 means no rows, not an unlimited page.
  auto page = call("get_history_entries_paginated", {{"limit", 1}, {"offset", 1}});
  ASSERT_TRUE(page.first) << page.second;
  EXPECT_EQ(ordered_json::parse(page.second)[0]["id"], older);
  EXPECT_EQ(call("get_history_entries_paginated", {{"limit", 0}, {"offset", 0}}).second, "[]");

  EXPECT_EQ(call("read_recording_audio", {{"fileName", "brindlow-1.wav"}}), std::make_pair(true, std::string("[82,73,0,255]")));

  EXPECT_EQ(call("toggle_history_entry_saved", {{"id", older}}), std::make_pair(true, std::string("null")));
  EXPECT_EQ(call("update_history_entry_text", {{"id", newer}, {"newText", "edited"}}),
            std::make_pair(true, std::string("null")));
  // Only the older row has its saved flag flipped from 0 to 1, and only the newer one has its text
  // changed. The last column is 0 for both, so editing the text leaves the model name in place.
  EXPECT_EQ(sql("SELECT id, saved, transcription_text, model_name IS NULL FROM transcription_history ORDER BY id"),
            std::to_string(older) + "|1|older|0\n" + std::to_string(newer) + "|0|edited|0\n");
  EXPECT_EQ(call("update_recording_retention_period", {{"period", "weeks2"}}),
            std::make_pair(true, std::string("null")));
  // The new period is read back through the settings, which shows that the command stored it and
  // did not merely accept it.
  EXPECT_EQ(settings::get_settings(app).recording_retention_period, settings::RecordingRetentionPeriod::Weeks2);

  // The row was marked saved above, yet an explicit delete still removes it, and its recording
  // file with it.
  EXPECT_EQ(call("delete_history_entry", {{"id", older}}), std::make_pair(true, std::string("null")));
  EXPECT_FALSE(fs::exists(recordings() / "brindlow-1.wav"));
  // No action was ever applied to this row; clearing one is still a success that answers null.
  EXPECT_EQ(call("clear_history_post_process_action", {{"id", newer}}), std::make_pair(true, std::string("null")));
  EXPECT_EQ(call("clear_all_history"), std::make_pair(true, std::string("null")));
  EXPECT_EQ(sql("SELECT COUNT(*) FROM transcription_history"), "0\n");
}

// Runs refused calls against a single row and compares the exact error texts. The closing query
// then shows that none of them changed the row or added another.
TEST_F(HistoryCommandsDispatch, BadArgumentsAndRefusalsReachTheCallerAsText) {
  // This must come before share_history(), while the history manager is still absent.
  auto no_history = call("get_history_entries");
  EXPECT_EQ(no_history, std::make_pair(false, command_kit::missing_state_message("history_manager", "get_history_entries")));
  share_history();
  // Three spaces make a text that is not empty but blank, which the post-process action below
  // refuses as an empty entry.
  const auto id = insert_row("", FIXTURE_NOW, false, "   ");
  struct Case {
    const char* name;
    nlohmann::json args;
    // The error text the call must fail with; an empty string stands for a call that succeeds with
    // null.
    std::string expected;
  };
  const std::string page = "get_history_entries_paginated";
  // The three failures of apply_history_post_process_action show the order of its checks. Id 9999
  // fails on the entry before the action is considered, action 200 fails although the text is
  // blank too, and only an existing action reaches the check for blank text. An id without a row
  // is an error when toggling the saved flag, but not when clearing an action.
  const std::vector<Case> cases{
      {"get_history_entries_paginated", {{"limit", -1}, {"offset", 0}},
       command_kit::invalid_args_message("limit", page, "invalid value: integer `-1`, expected u64")},
      {"get_history_entries_paginated", {{"limit", 1.5}, {"offset", 0}},
       command_kit::invalid_args_message("limit", page, "invalid type: floating point `1.5`, expected u64")},
      {"get_history_entries_paginated", {{"limit", 1}},
       command_kit::invalid_args_message("offset", page, command_kit::missing_key_detail(page, "offset"))},
      {"toggle_history_entry_saved", {{"id", "1"}},
       command_kit::invalid_args_message("id", "toggle_history_entry_saved", "invalid type: string \"1\", expected i64")},
      {"toggle_history_entry_saved", {{"id", 9999}}, "Query returned no rows"},
      {"read_recording_audio", {{"file_name", "a.wav"}},
       command_kit::invalid_args_message("fileName", "read_recording_audio", command_kit::missing_key_detail("read_recording_audio", "fileName"))},
      {"read_recording_audio", {{"fileName", "../history.db"}}, "Recording file name contains invalid path components"},
      {"read_recording_audio", {{"fileName", ""}}, "Recording file name cannot be empty"},
      {"update_recording_retention_period", {{"period", "Weeks2"}}, "Invalid retention period: Weeks2"},
      {"update_history_entry_text", {{"id", id}, {"new_text", "x"}},
       command_kit::invalid_args_message("newText", "update_history_entry_text",
                            command_kit::missing_key_detail("update_history_entry_text", "newText"))},
      {"apply_history_post_process_action", {{"id", id}, {"actionKey", 256}},
       command_kit::invalid_args_message("actionKey", "apply_history_post_process_action",
                            "invalid value: integer `256`, expected u8")},
      {"apply_history_post_process_action", {{"id", 9999}, {"actionKey", 1}}, "HISTORY_ENTRY_NOT_FOUND"},
      {"apply_history_post_process_action", {{"id", id}, {"actionKey", 200}}, "ACTION_NOT_FOUND"},
      {"apply_history_post_process_action", {{"id", id}, {"actionKey", 1}}, "EMPTY_HISTORY_ENTRY"},
      {"clear_history_post_process_action", {{"id", -1}}, ""},
      // The import and re-transcription need the transcription manager.
      {"transcribe_audio_file", {{"path", "/tmp/a.wav"}},
       command_kit::missing_state_message("transcription_manager", "transcribe_audio_file")},
      {"reprocess_history_entry", {{"id", id}, {"modelId", "standin-a"}},
       command_kit::missing_state_message("transcription_manager", "reprocess_history_entry")},
  };
  for (const auto& c : cases) {
    auto answer = call(c.name, c.args);
    if (c.expected.empty()) {
      EXPECT_EQ(answer, std::make_pair(true, std::string("null"))) << c.name << " " << c.args.dump();
    } else {
      EXPECT_EQ(answer, std::make_pair(false, c.expected)) << c.name << " " << c.args.dump();
    }
  }
  // Still one row with its three spaces, unsaved, and with no post-processed text, hence the final
  // 1 from IS NULL.
  EXPECT_EQ(sql("SELECT transcription_text, saved, post_processed_text IS NULL FROM transcription_history"),
            "   |0|1\n");
}

TEST_F(HistoryCommandsDispatch, ImportAndReprocessAnswerAndKeepTheChosenModel) {
  share_history();
  share_transcription();
  const fs::path take = dir.path() / "take1.wav";
  ASSERT_TRUE(wav::write_pcm16_file(take, dispatch_word_audio(), 16000, wav::CreateMode::Truncate).is_ok());

  auto text = call("transcribe_audio_file", {{"path", take.string()}});
  ASSERT_TRUE(text.first) << text.second;
  // The answer is a JSON string, so it is parsed to remove quotes and escapes before being
  // compared with the text stored in the table.
  const auto transcript = nlohmann::json::parse(text.second).get<std::string>();
  EXPECT_FALSE(transcript.empty());
  // The import adds one row whose file name carries the prefix "file::" and whose title is built
  // from the name without its folder.
  EXPECT_EQ(sql("SELECT file_name, title, transcription_text FROM transcription_history"),
            "file::take1.wav|Fichier : take1.wav|" + transcript + "\n");

  auto detail = call("transcribe_audio_file_detailed", {{"path", take.string()}});
  ASSERT_TRUE(detail.first) << detail.second;
  const auto parsed = ordered_json::parse(detail.second);
  EXPECT_EQ(parsed["text"], transcript);
  // This has to be an ASSERT, because the first segment is indexed right after it.
  ASSERT_FALSE(parsed["segments"].empty());
  std::vector<std::string> keys;
  for (const auto& item : parsed["segments"][0].items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"start_ms", "end_ms", "text"}));
  EXPECT_EQ(call("transcribe_audio_file", {{"path", "take1.wav"}}),
            std::make_pair(false, std::string("Audio file path must be absolute")));

  // For re-transcription the audio lies in the recordings folder under the name held in the row,
  // rather than at a path given by the caller.
  ASSERT_TRUE(wav::write_pcm16_file(recordings() / "brindlow-7.wav", dispatch_word_audio(), 16000,
                                    wav::CreateMode::Truncate)
                  .is_ok());
  const auto id = insert_row("brindlow-7.wav");
  // The model is chosen for this one call. The row keeps the new text and the model's display
  // name, "Name standin-b", not the id that was passed.
  auto redone = call("reprocess_history_entry", {{"id", id}, {"modelId", "standin-b"}});
  ASSERT_TRUE(redone.first) << redone.second;
  EXPECT_EQ(sql("SELECT transcription_text, model_name FROM transcription_history WHERE id = " + std::to_string(id)),
            nlohmann::json::parse(redone.second).get<std::string>() + "|Name standin-b\n");
  EXPECT_EQ(transcription->get_current_model(), std::optional<std::string>("standin-a"));

  // A model that fails must leave the manager as a successful run does, with standin-a current.
  auto broken = call("reprocess_history_entry", {{"id", id}, {"modelId", "broken"}});
  EXPECT_FALSE(broken.first);
  EXPECT_EQ(transcription->get_current_model(), std::optional<std::string>("standin-a"));
  EXPECT_EQ(call("reprocess_history_entry", {{"id", 9999}, {"modelId", "standin-b"}}),
            std::make_pair(false, std::string("History entry not found")));
}

// Checks the list the program itself registers, not the one assembled by the fixture above, so a
// group of declarations left out of it is noticed.
TEST(HistoryCommandsRegistry, TheRunningProgramRegistersEveryHistoryCommand) {
  testing::TempDir dir;
  const auto paths = AppPaths::under_root(dir.path(), dir.path() / "res");
  std::vector<std::string> names;
  for (const auto& entry : registered_commands(paths)) names.push_back(entry.name);
  for (const char* name : HISTORY_COMMAND_NAMES) {
    // Exactly one: a count of 0 means the command is not registered, and 2 means it was registered
    // twice.
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
  }
}

}  // namespace
}  // namespace brindlow::app
