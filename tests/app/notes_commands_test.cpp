// The note and meeting commands through the dispatcher over the real
// start-up: every one is served, answers carry their keys in record order,
// arguments are read by their keys, and the dictation targets the commands
// set are the ones dictation writes into.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "dictation/meeting.h"
#include "dictation/note.h"
#include "common/runtime.h"
#include "app/command_registry.h"
#include "app/setup_env.h"
#include "os/fake/fake_process_list.h"
#include "shell/fake/fake_shell.h"
#include "support/temp_dir.h"

namespace brindlow::app {
namespace {

using NotesCallJson = nlohmann::json;

// Each test builds its own rig: a started app on a temporary directory and a fake shell whose
// commands go to a real dispatcher. Tests send a command by name with JSON arguments and check the
// answer as raw text or parsed. They also call the dictation functions directly on the same app,
// so a target set by a command decides where the next segment is written. Members are declared in
// dependency order: the environment needs the directory, the app needs the fake, and the
// dispatcher holds a plain pointer to the runtime, so it is destroyed first.
struct NotesRig {
  testing::TempDir dir;
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  SetupEnvironment env = test_setup_environment(dir.path());
  std::shared_ptr<os::FakeProcessList> processes = std::make_shared<os::FakeProcessList>();
  std::unique_ptr<AsyncRuntime> runtime = std::make_unique<AsyncRuntime>(AsyncRuntime::Options{1, 1});
  std::unique_ptr<command_kit::CommandDispatcher> dispatcher;

  NotesRig() {
    // The rig keeps its own pointer to this list, so a test can change the running processes after
    // start-up.
    app.manage<os::ProcessList>(processes);
    auto set_up = setup_app(app, SetupFlags{}, env);
    // EXPECT rather than ASSERT, because ASSERT returns from the function and a constructor cannot
    // hold it.
    EXPECT_TRUE(set_up.is_ok()) << set_up.error();
    dispatcher = std::make_unique<command_kit::CommandDispatcher>(app, runtime.get(), registered_commands(env.paths));
    // The handler captures this, so the rig must stay where it was built until the destructor
    // clears the handler.
    fake->set_command_handler([this](shell::CommandCall&& call) { return dispatcher->invoke_handler(std::move(call)); });
  }
  ~NotesRig() {
    // Order matters: first no new call can reach the dispatcher, then the runtime stops, then the
    // app ends. The members these use are still alive here, as they are destroyed only after this
    // body.
    fake->set_command_handler(nullptr);
    runtime->shutdown();
    end_app(*fake);
  }
  // Folds the three outcomes into one string, so a test can compare any of them directly: the
  // answer's JSON text, "error: " and the message, or "<no answer>".
  std::string call(const std::string& name, NotesCallJson args = NotesCallJson::object()) {
    auto answer = fake->call_command(name, std::move(args), "main", std::chrono::seconds(10));
    if (!answer) return "<no answer>";
    return answer->ok ? answer->json_text : "error: " + answer->error;
  }
  // Only for calls expected to succeed: "error: ..." and "<no answer>" are not JSON, so parse
  // throws and the test fails there.
  NotesCallJson call_json(const std::string& name, NotesCallJson args = NotesCallJson::object()) {
    return NotesCallJson::parse(call(name, std::move(args)));
  }
};

TEST(NotesCommands, EveryNoteAndMeetingCommandIsServed) {
  NotesRig rig;
  for (const char* name :
       {"get_notes", "create_note", "duplicate_note", "update_note", "set_note_pinned", "set_note_archived",
        "set_note_category", "delete_note", "search_notes", "export_note", "set_active_note", "close_note",
        "get_meetings", "create_meeting", "duplicate_meeting", "update_meeting", "set_meeting_pinned",
        "set_meeting_archived", "set_meeting_category", "delete_meeting", "search_meetings", "export_meeting",
        "detect_active_meeting_app", "close_meeting", "set_active_meeting"}) {
    EXPECT_NE(rig.dispatcher->find(name), nullptr) << name;
  }
  // A copy of thousands of segments must not hold the window.
  EXPECT_EQ(rig.dispatcher->find("duplicate_meeting")->mode, command_kit::CommandMode::Async);
  // Reads that grow with the notes stored neither.
  EXPECT_EQ(rig.dispatcher->find("get_notes")->mode, command_kit::CommandMode::Async);
  EXPECT_EQ(rig.dispatcher->find("search_notes")->mode, command_kit::CommandMode::Async);
}

TEST(NotesCommands, NotesTravelInRecordOrderAndArgumentsAreReadByKey) {
  NotesRig rig;
  const std::string created = rig.call("create_note", {{"title", " Plan "}, {"content", "Hello"}});
  // rfind with position 0 can match only at the start, so this checks that id is the first key.
  ASSERT_EQ(created.rfind("{\"id\":", 0), 0u) << created;
  // Compared as text because a parsed nlohmann::json object sorts its keys and would lose the
  // order. The match stops before the value of created_at, which changes from run to run.
  EXPECT_NE(created.find(R"("title":" Plan ","content":"Hello","category":"","is_pinned":false,)"
                         R"("is_archived":false,"summary":"","action_items":"","created_at":)"),
            std::string::npos)
      << created;
  const auto id = NotesCallJson::parse(created)["id"].get<std::int64_t>();
  EXPECT_EQ(rig.call("set_note_pinned", {{"id", id}, {"pinned", true}}), "null");
  EXPECT_EQ(rig.call("update_note", {{"id", id}, {"title", "Plan"}, {"content", "Hi"}}), "null");
  const auto listed = rig.call_json("get_notes");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["content"], "Hi");
  EXPECT_EQ(listed[0]["is_pinned"], true);
  EXPECT_EQ(rig.call_json("duplicate_note", {{"id", id}})["title"], "Plan (copie)");
  EXPECT_EQ(rig.call_json("search_notes", {{"query", "copie"}}).size(), 1u);
  // Only the note and its copy exist by now, so an id 100 higher belongs to neither.
  EXPECT_EQ(rig.call("export_note", {{"id", id + 100}, {"format", "md"}}), "error: NOTE_NOT_FOUND");
  EXPECT_EQ(rig.call("set_note_pinned", {{"id", id}}).rfind("error: ", 0), 0u);

  const std::string meeting = rig.call("create_meeting", {{"title", "Sync"}, {"appName", "Zoom"}});
  EXPECT_NE(meeting.find(R"("title":"Sync","app_name":"Zoom","transcript":"","category":"","is_pinned":false,)"
                         R"("is_archived":false,"summary":"","action_items":"","segments":[],"created_at":)"),
            std::string::npos)
      << meeting;
  const auto meeting_id = NotesCallJson::parse(meeting)["id"].get<std::int64_t>();
  EXPECT_EQ(rig.call("update_meeting", {{"id", meeting_id}, {"title", "Sync"}, {"transcript", "said\n"}}), "null");
  // The answer is a JSON string, so its first seven characters are the opening quote, Sync, a
  // backslash and an n.
  EXPECT_EQ(rig.call("export_meeting", {{"id", meeting_id}, {"format", "txt"}}).substr(0, 7), "\"Sync\\n");
  EXPECT_EQ(rig.call("delete_meeting", {{"id", meeting_id}}), "null");
  EXPECT_EQ(rig.call("get_meetings"), "[]");
}

TEST(NotesCommands, TheTargetsTheCommandsSetAreWhereDictationWrites) {
  NotesRig rig;
  const auto first = rig.call_json("create_note", {{"title", "First"}, {"content", ""}})["id"].get<std::int64_t>();
  EXPECT_EQ(rig.call("set_active_note", {{"id", first}}), "null");
  ASSERT_TRUE(dictation::handle_note_segment(rig.app, "one").is_ok());
  EXPECT_EQ(rig.call("close_note"), "null");
  // With no target, a segment starts a note of its own.
  ASSERT_TRUE(dictation::handle_note_segment(rig.app, "two").is_ok());
  // Sets the target again so that there is something to clear; were it kept, the first note would
  // end as "one\nthree\n".
  EXPECT_EQ(rig.call("set_active_note", {{"id", first}}), "null");
  // A null or a missing id clears the target, like close_note.
  for (const NotesCallJson& args : {NotesCallJson{{"id", nullptr}}, NotesCallJson::object()}) {
    EXPECT_EQ(rig.call("set_active_note", args), "null");
  }
  ASSERT_TRUE(dictation::handle_note_segment(rig.app, "three").is_ok());
  const auto notes = rig.call_json("get_notes");
  ASSERT_EQ(notes.size(), 3u);
  std::map<std::int64_t, std::string> by_id;
  for (const auto& note : notes) by_id[note["id"].get<std::int64_t>()] = note["content"];
  EXPECT_EQ(by_id[first], "one\n");
  // The ids of the notes dictation made are not known here, so the contents are compared without
  // regard to order, though duplicates would still count.
  std::multiset<std::string> contents;
  for (const auto& [note_id, content] : by_id) contents.insert(content);
  EXPECT_EQ(contents, (std::multiset<std::string>{"one\n", "two\n", "three\n"}));

  const auto meeting = rig.call_json("create_meeting", {{"title", "M"}, {"appName", ""}})["id"].get<std::int64_t>();
  EXPECT_EQ(rig.call("set_active_meeting", {{"id", meeting}}), "null");
  ASSERT_TRUE(dictation::handle_meeting_segment(rig.app, "said").is_ok());
  EXPECT_EQ(rig.call("close_meeting"), "null");
  rig.processes->set_names({"zoom.us"});
  EXPECT_EQ(rig.call("detect_active_meeting_app"), "\"Zoom\"");
  // No meeting is the target now, so this segment makes a new one, which takes its app name from
  // the process list still naming zoom.us.
  ASSERT_TRUE(dictation::handle_meeting_segment(rig.app, "new").is_ok());
  const auto meetings = rig.call_json("get_meetings");
  ASSERT_EQ(meetings.size(), 2u);
  for (const auto& m : meetings) {
    if (m["id"] == meeting) {
      EXPECT_EQ(m["transcript"], "said\n");
    } else {
      EXPECT_EQ(m["transcript"], "new\n");
      EXPECT_EQ(m["app_name"], "Zoom");
    }
  }
  rig.processes->set_names({});
  EXPECT_EQ(rig.call("detect_active_meeting_app"), "null");
}

}  // namespace
}  // namespace brindlow::app
