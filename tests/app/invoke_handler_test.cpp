// The dispatcher against the fake shell: every way a call can fail, and the
// promise that each call gets exactly one answer.
#include "command_kit/invoke_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <new>
#include <mutex>
#include <thread>

#include "common/json/enumeration.h"
#include "common/json/record.h"
#include "common/runtime.h"
#include "app/command_registry.h"
#include "commands/meetings/commands.h"
#include "commands/notes/commands.h"
#include "command_kit/command_declaration.h"
#include "startup/startup_warmup.h"
#include "shell/fake/fake_shell.h"

namespace brindlow::app {
namespace {

using shell::CommandAnswer;
using shell::CommandCall;
using shell::CommandPayload;

// Collects what a call's reply delivers. The reply may run on a runtime thread while the test
// waits, so the mutex guards the list and the condition variable wakes the waiter. All answers are
// kept, not just the latest, so that a second answer to the same call shows up in the count.
struct Recorder {
  std::mutex mutex;
  std::condition_variable answered;
  std::vector<CommandAnswer> answers;
  // Takes the mutex itself, so it must not be called by code that already holds it; std::mutex
  // cannot be locked twice by one thread.
  std::size_t count() {
    std::lock_guard lock(mutex);
    return answers.size();
  }
  // Waits for the first answer itself: an asynchronous command answers from
  // a task whose turn on a busy machine can take well over a second.
  bool wait_for_answer(std::chrono::milliseconds limit = std::chrono::minutes(1)) {
    std::unique_lock lock(mutex);
    // The predicate is checked before the first wait, so an answer that has already arrived
    // returns at once, and a spurious wake-up does not end the wait. The result is false only if
    // the list is still empty at the limit.
    return answered.wait_for(lock, limit, [&] { return !answers.empty(); });
  }
};

// Counts the bodies that ran. It is atomic because an asynchronous command raises it from a
// runtime thread while the test reads it.
struct Tracker {
  std::atomic<int> runs{0};
};

// A record and an enumeration of the kind command bodies answer with; the
// field names are declared out of alphabetical order on purpose.
enum class Tone : std::uint8_t { Plain, PushToTalk };

// The Tone parameter has no name because only its type matters: it selects this overload. The
// table's order is also the order in which the error for an unknown variant lists the accepted
// texts.
const json::EnumTable<Tone>& json_enum_table(Tone) {
  static const json::EnumTable<Tone> TABLE({{"plain", Tone::Plain}, {"push_to_talk", Tone::PushToTalk}});
  return TABLE;
}

// Mixes a text, a 64-bit integer, a 32-bit float, an optional, an enumeration and a list, so that
// one record exercises the encoding of each of these kinds.
struct Entry {
  std::string title;
  std::int64_t id = 0;
  float volume = 0;
  std::optional<std::string> note;
  Tone tone = Tone::Plain;
  std::vector<float> levels;
  static const json::Record<Entry>& json_record();
};

const json::Record<Entry>& Entry::json_record() {
  // Only title must be present in the input; its absence gives "missing field `title`", while the
  // defaulted fields fall back to the values in the struct. The order of this list is the order in
  // which the fields are written.
  static const json::Record<Entry> RECORD("Entry", {
      json::required("title", &Entry::title),
      json::defaulted("id", &Entry::id),
      json::defaulted("volume", &Entry::volume),
      json::optional("note", &Entry::note),
      json::defaulted("tone", &Entry::tone),
      json::defaulted("levels", &Entry::levels),
  });
  return RECORD;
}

// The values are given by position and must follow the order of the struct's fields. 0.1f has no
// exact binary form, which makes it a good probe for how floats are written.
Entry sample_entry() { return Entry{"Zed", 7, 0.1f, std::nullopt, Tone::PushToTalk, {0.1f, 0.25f}}; }

// Builds a call whose reply adds to the recorder. Passing std::nullopt as the label makes a call
// that comes from no window.
CommandCall make_call(const std::string& name, CommandPayload payload, std::shared_ptr<Recorder> recorder,
                      std::optional<std::string> label = "main") {
  CommandCall call;
  call.name = name;
  call.payload = std::move(payload);
  call.window_label = std::move(label);
  // The closure shares ownership of the recorder, so an answer that arrives late from a task still
  // has a live object to write to.
  call.reply = shell::CommandReply([recorder](CommandAnswer answer) {
    {
      // The inner scope releases the mutex before notify_all(), so a woken waiter does not run
      // straight into a lock that is still held.
      std::lock_guard lock(recorder->mutex);
      recorder->answers.push_back(std::move(answer));
    }
    recorder->answered.notify_all();
  });
  return call;
}

// Holds a dispatcher over a table of small commands, each covering one shape of arguments, answer
// or failure. The members are initialised in the order of their declaration: the shell before the
// handle made from it, and the handle, runtime and tracker before the dispatcher that uses them.
// The tracker is captured by the bodies but not registered as state, so a test can see the
// missing-state error first.
class Dispatcher : public ::testing::Test {
 protected:
  Dispatcher()
      : shell_(std::make_shared<shell::fake::FakeShell>()),
        app_(shell_),
        runtime_(AsyncRuntime::Options{2, 2}),
        tracker_(std::make_shared<Tracker>()),
        dispatcher_(app_, &runtime_, test_commands(tracker_)) {}

  // Many bodies raise the run counter through the captured t. A count still at 0 after refused
  // calls is the proof that decoding stopped them before their bodies.
  static std::vector<command_kit::CommandEntry> test_commands(std::shared_ptr<Tracker> t) {
    std::vector<command_kit::CommandEntry> list;
    list.push_back(command_kit::command("reset_binding", command_kit::CommandMode::Sync,
                           [t](std::string id) { ++t->runs; return command_kit::Json{{"id", id}}; }, command_kit::arg<std::string>("id")));
    list.push_back(command_kit::command("change_binding", command_kit::CommandMode::Sync,
                           [t](std::string id, std::string binding) { ++t->runs; return id + "=" + binding; },
                           command_kit::arg<std::string>("id"), command_kit::arg<std::string>("binding")));
    // For an optional parameter a missing key and an explicit null are the same: both arrive as an
    // empty optional and give "<absent>".
    list.push_back(command_kit::command("change_external_script_path_setting", command_kit::CommandMode::Sync,
                           [t](std::optional<std::string> path) { ++t->runs; return path.value_or("<absent>"); },
                           command_kit::arg<std::optional<std::string>>("path")));
    list.push_back(command_kit::command("delete_post_process_action", command_kit::CommandMode::Sync,
                           [t](std::uint8_t key) { ++t->runs; return static_cast<int>(key); },
                           command_kit::arg<std::uint8_t>("key")));
    list.push_back(command_kit::command("cancel_operation", command_kit::CommandMode::Sync, [t] { ++t->runs; }));
    // An asynchronous command whose arguments are optional but still typed: leaving limit out is
    // accepted, while the string "10" is refused.
    list.push_back(command_kit::command("get_history_entries_paginated", command_kit::CommandMode::Async,
                           [t](std::optional<std::uint64_t> limit, std::optional<std::uint64_t> offset) {
                             ++t->runs;
                             return command_kit::Json::array({limit.value_or(0), offset.value_or(0)});
                           },
                           command_kit::arg<std::optional<std::uint64_t>>("limit"), command_kit::arg<std::optional<std::uint64_t>>("offset")));
    list.push_back(command_kit::command("get_secure_auth_token", command_kit::CommandMode::Sync,
                           [t](command_kit::CallingWindow window) -> Result<std::string> {
                             // Returns the error from the body when the caller is not the main
                             // window. It stands before the counter, so a refused call leaves the
                             // count unchanged.
                             BRINDLOW_TRY(command_kit::require_main_window(window, command_kit::SECURE_CREDENTIAL_WINDOW_MESSAGE));
                             ++t->runs;
                             return std::string("secret");
                           },
                           command_kit::calling_window()));
    // Takes its tracker from the injected state, not from a capture, and fails until one is
    // registered. The string "tracker" is the field name that appears in the missing-state error.
    list.push_back(command_kit::command("get_tracker_runs", command_kit::CommandMode::Sync,
                           [](std::shared_ptr<Tracker> tracker) { return tracker->runs.load(); },
                           command_kit::state<Tracker>("tracker")));
    list.push_back(command_kit::command("failing_body", command_kit::CommandMode::Sync,
                           []() -> Result<void> { return err("Failed to read file: gone"); }));
    // The bytes 0xff and 0xfe cannot occur in UTF-8, so each is answered as a replacement
    // character of its own.
    list.push_back(command_kit::command("bad_text", command_kit::CommandMode::Sync, [] { return std::string("ok \xff\xfe"); }));
    // 0xc3 opens a two-byte sequence, but the parenthesis after it cannot continue one. Only the
    // 0xc3 is replaced, and the parenthesis stays in the text.
    list.push_back(command_kit::command("bad_error", command_kit::CommandMode::Sync,
                           []() -> Result<int> { return err("Failed to open \xc3(: gone"); }));
    list.push_back(command_kit::command("float_and_list", command_kit::CommandMode::Async,
                           [](float volume, std::vector<std::string> words, std::int64_t id) {
                             Entry entry;
                             // front() on an empty vector is undefined, so an empty list gives an
                             // empty title instead.
                             entry.title = words.empty() ? "" : words.front();
                             entry.id = id;
                             entry.volume = volume;
                             return entry;
                           },
                           command_kit::arg<float>("volume"), command_kit::arg<std::vector<std::string>>("words"), command_kit::arg<std::int64_t>("id")));
    list.push_back(command_kit::command("get_entry", command_kit::CommandMode::Sync,
                           [](std::optional<std::string> note) {
                             Entry entry = sample_entry();
                             entry.note = std::move(note);
                             return entry;
                           },
                           command_kit::arg<std::optional<std::string>>("note")));
    // Covers three outcomes of one return type: a negative id is an error, 7 yields a record, and
    // any other id is a success without a value, answered as null.
    list.push_back(command_kit::command("find_entry", command_kit::CommandMode::Sync,
                           [](std::int64_t id) -> Result<std::optional<Entry>> {
                             if (id < 0) return err("History entry not found");
                             if (id == 7) return std::optional<Entry>(sample_entry());
                             return std::optional<Entry>();
                           },
                           command_kit::arg<std::int64_t>("id")));
    list.push_back(command_kit::command("list_entries", command_kit::CommandMode::Sync,
                           [] { return std::vector<Entry>{sample_entry(), Entry{"Abe", 1, 1.0f, "n", Tone::Plain, {}}}; }));
    // Paired with get_ratio below: both must answer 0.1. A float widened to double before printing
    // would come out as 0.10000000149011612.
    list.push_back(command_kit::command("get_volume", command_kit::CommandMode::Sync, [] { return 0.1f; }));
    list.push_back(command_kit::command("get_ratio", command_kit::CommandMode::Sync, [] { return 0.1; }));
    list.push_back(command_kit::command("get_tone", command_kit::CommandMode::Sync, [] { return Tone::PushToTalk; }));
    // The body returns a C string literal, not a std::string, and must still be answered as a JSON
    // string.
    list.push_back(command_kit::command("get_label", command_kit::CommandMode::Sync, [] { return "plain text"; }));
    // Takes a record and an enumeration as arguments, so their tables are used for reading here as
    // well as for writing.
    list.push_back(command_kit::command("take_entry", command_kit::CommandMode::Sync,
                           [](Entry entry, Tone tone) { return entry.title + "/" + std::string(json::text_of(tone)); },
                           command_kit::arg<Entry>("entry"), command_kit::arg<Tone>("tone")));
    return list;
  }

  // Calls and waits (for asynchronous commands) for the one answer.
  CommandAnswer call(const std::string& name, CommandPayload payload, std::optional<std::string> label = "main") {
    auto recorder = std::make_shared<Recorder>();
    // The call must be accepted before there is any point in waiting. A synchronous command has
    // answered by the time this returns, so the wait below ends at once.
    EXPECT_TRUE(dispatcher_.invoke_handler(make_call(name, std::move(payload), recorder, label))) << name;
    recorder->wait_for_answer();
    EXPECT_EQ(recorder->count(), 1u) << name;
    // When no answer came, a default answer is returned, because front() on an empty list is
    // undefined; the count check above has already marked the failure.
    return recorder->count() ? recorder->answers.front() : CommandAnswer{};
  }

  std::shared_ptr<shell::fake::FakeShell> shell_;
  shell::AppHandle app_;
  AsyncRuntime runtime_;
  std::shared_ptr<Tracker> tracker_;
  command_kit::CommandDispatcher dispatcher_;
};

// Fails the test if the call succeeded, showing the JSON it answered, and returns the error text
// for the caller to compare.
std::string error_text(const CommandAnswer& answer) {
  EXPECT_FALSE(answer.ok) << answer.json_text;
  return answer.error;
}

TEST_F(Dispatcher, OnlyTheExactWholeNameMatchesAndUnknownCallsAreLeftToTheShell) {
  using namespace std::string_literals;
  // The names cover other case, one letter missing and a space at either end. The last one has a
  // zero byte inside: the s suffix keeps all 15 characters, so a comparison that stopped at the
  // zero byte would wrongly match "reset_binding".
  for (const std::string& name :
       {""s, "Reset_binding"s, "reset_bindin"s, "reset_binding "s, " reset_binding"s, "reset_binding\0x"s}) {
    auto recorder = std::make_shared<Recorder>();
    CommandCall unknown = make_call(name, command_kit::Json{{"id", "x"}}, recorder);
    // std::move alone moves nothing. On false the dispatcher must have left the call intact, which
    // is why its name and reply can be examined afterwards.
    EXPECT_FALSE(dispatcher_.invoke_handler(std::move(unknown))) << "'" << name << "'";
    EXPECT_EQ(unknown.name, name) << "the shell still holds the call to answer it";
    EXPECT_FALSE(unknown.reply.answered());
  }
  EXPECT_EQ(tracker_->runs, 0);
  EXPECT_NE(dispatcher_.find("reset_binding"), nullptr);
  EXPECT_EQ(shell::command_not_found_message("Reset_binding"), "Command Reset_binding not found");
}

// Arguments are decoded in the order they are declared, and the first failure is the one reported:
// change_binding with an empty object names id and says nothing of binding.
TEST_F(Dispatcher, ArgumentFailuresNameTheFirstBadKeyAndTheBodyDoesNotRun) {
  struct Case {
    const char* name;
    CommandPayload payload;
    std::string expected;
  };
  // An integer outside the target's range, such as 256 or -1 for u8, is an invalid value, while
  // 1.5 or null is an invalid type. An array payload is treated as an object without the key, even
  // when it contains the text "id", and a byte payload has an error of its own.
  const std::vector<Case> cases{
      {"reset_binding", command_kit::Json::object(),
       "invalid args `id` for command `reset_binding`: command reset_binding missing required key id"},
      {"change_binding", command_kit::Json::object(),
       "invalid args `id` for command `change_binding`: command change_binding missing required key id"},
      {"change_binding", command_kit::Json{{"id", "transcribe"}, {"binding", 5}},
       "invalid args `binding` for command `change_binding`: invalid type: integer `5`, expected a string"},
      {"reset_binding", command_kit::Json::array({"id"}),
       "invalid args `id` for command `reset_binding`: command reset_binding missing required key id"},
      {"reset_binding", std::vector<std::uint8_t>{1, 2},
       "invalid args `id` for command `reset_binding`: command reset_binding expected a value for key id but the "
       "IPC call used a bytes payload"},
      {"delete_post_process_action", command_kit::Json{{"key", 256}},
       "invalid args `key` for command `delete_post_process_action`: invalid value: integer `256`, expected u8"},
      {"delete_post_process_action", command_kit::Json{{"key", -1}},
       "invalid args `key` for command `delete_post_process_action`: invalid value: integer `-1`, expected u8"},
      {"delete_post_process_action", command_kit::Json{{"key", 1.5}},
       "invalid args `key` for command `delete_post_process_action`: invalid type: floating point `1.5`, expected u8"},
      {"delete_post_process_action", command_kit::Json{{"key", nullptr}},
       "invalid args `key` for command `delete_post_process_action`: invalid type: null, expected u8"},
      // Records and enumerations are read by their own codec.
      {"take_entry", command_kit::Json{{"entry", {{"id", 1}}}, {"tone", "plain"}},
       "invalid args `entry` for command `take_entry`: missing field `title`"},
      {"take_entry", command_kit::Json{{"entry", {{"title", "t"}}}, {"tone", "loud"}},
       "invalid args `tone` for command `take_entry`: unknown variant `loud`, expected `plain` or `push_to_talk`"},
  };
  for (const auto& c : cases) {
    auto recorder = std::make_shared<Recorder>();
    ASSERT_TRUE(dispatcher_.invoke_handler(make_call(c.name, c.payload, recorder)));
    // These commands are synchronous, so the one answer must be there without waiting, even when
    // decoding fails.
    ASSERT_EQ(recorder->count(), 1u) << c.expected;
    EXPECT_EQ(error_text(recorder->answers[0]), c.expected);
  }
  EXPECT_EQ(tracker_->runs, 0);
}

// Each case pairs a payload with the exact text answered, so spacing, field order and number
// format are all part of the check.
TEST_F(Dispatcher, ValuesAreDecodedAndAnsweredAsCompactJson) {
  struct Case {
    const char* name;
    CommandPayload payload;
    std::string expected;
  };
  // Keys the command does not declare are ignored, and cancel_operation, which takes no arguments,
  // accepts bytes or a bare string as its payload. A body that returns nothing answers null. For
  // take_entry, the integer 2 is accepted for a float field and the missing id falls back to its
  // default. The accented letter stands in an ordinary literal between raw ones, because raw
  // strings do not process escapes.
  const std::vector<Case> cases{
      {"reset_binding", command_kit::Json{{"id", "cancel"}, {"extra", true}}, R"({"id":"cancel"})"},
      {"change_external_script_path_setting", command_kit::Json::object(), R"("<absent>")"},
      {"change_external_script_path_setting", command_kit::Json{{"path", nullptr}}, R"("<absent>")"},
      {"change_external_script_path_setting", command_kit::Json{{"path", "/bin/x"}}, R"("/bin/x")"},
      {"delete_post_process_action", command_kit::Json{{"key", 255}}, "255"},
      {"cancel_operation", std::vector<std::uint8_t>{0xff}, "null"},
      {"cancel_operation", command_kit::Json("not an object"), "null"},
      // Records keep their declared field order; 32-bit floats are written
      // in their own width; an absent optional is null.
      {"get_entry", command_kit::Json::object(),
       R"({"title":"Zed","id":7,"volume":0.1,"note":null,"tone":"push_to_talk","levels":[0.1,0.25]})"},
      {"get_entry", command_kit::Json{{"note", "n\u00e9"}},
       R"({"title":"Zed","id":7,"volume":0.1,"note":")" "n\u00e9" R"(","tone":"push_to_talk","levels":[0.1,0.25]})"},
      {"find_entry", command_kit::Json{{"id", 7}},
       R"({"title":"Zed","id":7,"volume":0.1,"note":null,"tone":"push_to_talk","levels":[0.1,0.25]})"},
      {"find_entry", command_kit::Json{{"id", 8}}, "null"},
      {"list_entries", command_kit::Json::object(),
       R"([{"title":"Zed","id":7,"volume":0.1,"note":null,"tone":"push_to_talk","levels":[0.1,0.25]},)"
       R"({"title":"Abe","id":1,"volume":1.0,"note":"n","tone":"plain","levels":[]}])"},
      {"get_volume", command_kit::Json::object(), "0.1"},
      {"get_ratio", command_kit::Json::object(), "0.1"},
      {"get_tone", command_kit::Json::object(), R"("push_to_talk")"},
      {"get_label", command_kit::Json::object(), R"("plain text")"},
      {"take_entry", command_kit::Json{{"entry", {{"title", "t"}, {"volume", 2}}}, {"tone", "push_to_talk"}},
       R"("t/push_to_talk")"},
      // Text that is not UTF-8 is repaired, not refused.
      {"bad_text", command_kit::Json::object(), "\"ok \xef\xbf\xbd\xef\xbf\xbd\""},
  };
  for (const auto& c : cases) {
    auto recorder = std::make_shared<Recorder>();
    ASSERT_TRUE(dispatcher_.invoke_handler(make_call(c.name, c.payload, recorder)));
    ASSERT_EQ(recorder->count(), 1u) << c.name;
    EXPECT_TRUE(recorder->answers[0].ok) << c.name << ": " << recorder->answers[0].error;
    EXPECT_EQ(recorder->answers[0].json_text, c.expected) << c.name;
  }
}

TEST_F(Dispatcher, AsynchronousCommandsAcceptAtOnceAndAnswerFromTheirTask) {
  auto recorder = std::make_shared<Recorder>();
  // Bad arguments do not make invoke_handler return false: the name matched, so the call is
  // accepted and the error comes through the reply.
  ASSERT_TRUE(dispatcher_.invoke_handler(
      make_call("get_history_entries_paginated", command_kit::Json{{"limit", "10"}}, recorder)));
  // An ASSERT, because the lines below index the first answer.
  ASSERT_TRUE(recorder->wait_for_answer());
  ASSERT_EQ(recorder->count(), 1u);
  EXPECT_EQ(error_text(recorder->answers[0]),
            "invalid args `limit` for command `get_history_entries_paginated`: invalid type: string \"10\", "
            "expected u64");

  // The JSON number 0.1 is read into a float and written again as 0.1, and the fields the body
  // leaves alone keep their defaults, such as null for note.
  CommandAnswer good = call("float_and_list", command_kit::Json{{"volume", 0.1}, {"words", {"a", "b"}}, {"id", -7}});
  EXPECT_TRUE(good.ok);
  EXPECT_EQ(good.json_text, R"({"title":"a","id":-7,"volume":0.1,"note":null,"tone":"plain","levels":[]})");
}

TEST_F(Dispatcher, WindowStateAndBodyFailures) {
  // A call from no window and a call from a window other than main are refused with different
  // texts.
  EXPECT_EQ(error_text(call("get_secure_auth_token", command_kit::Json::object(), std::nullopt)), command_kit::NOT_A_WINDOW_MESSAGE);
  EXPECT_EQ(error_text(call("get_secure_auth_token", command_kit::Json::object(), "recording_overlay")),
            "Secure credential command is not available from this window");
  EXPECT_EQ(tracker_->runs, 0) << "a refused window reads no secret";
  // The first call that reaches the counter. It accounts for the 1 that get_tracker_runs reports
  // below, since that command does not raise the counter itself.
  EXPECT_EQ(call("get_secure_auth_token", command_kit::Json::object(), "main").json_text, R"("secret")");

  EXPECT_EQ(error_text(call("get_tracker_runs", command_kit::Json::object())),
            "state not managed for field `tracker` on command `get_tracker_runs`. You must call `.manage()` before "
            "using this command");
  // Registered after the dispatcher was built and after one failed call. The next call finds it,
  // so state is looked up at each call and not when the dispatcher is made.
  app_.manage(tracker_);
  EXPECT_EQ(call("get_tracker_runs", command_kit::Json::object()).json_text, "1");

  EXPECT_EQ(error_text(call("failing_body", command_kit::Json::object())), "Failed to read file: gone");
  EXPECT_EQ(error_text(call("find_entry", command_kit::Json{{"id", -1}})), "History entry not found");
  // An error text that is not UTF-8 still answers, repaired.
  EXPECT_EQ(error_text(call("bad_error", command_kit::Json::object())), "Failed to open \xef\xbf\xbd(: gone");
}

// Runs commands from the program's own list, which need nothing beyond the paths given here.
TEST(Registry, BuiltInCommandsAnswerTheirFixedValues) {
  auto shell = std::make_shared<shell::fake::FakeShell>();
  AsyncRuntime runtime(AsyncRuntime::Options{1, 1});
  AppPaths paths;
  // Only the data folder is set; the other paths stay empty, and get_log_dir_path therefore fails
  // while get_app_dir_path answers.
  paths.data_dir = "/home/u/.local/share/com.brindlow.desktop";
  command_kit::CommandDispatcher dispatcher(shell::AppHandle(shell), &runtime, registered_commands(paths));
  struct Case {
    const char* name;
    bool ok;
    std::string text;
  };
  const std::vector<Case> cases{
      {"get_available_typing_tools", true, R"(["auto"])"},
      {"check_apple_intelligence_available", true, "false"},
      {"get_app_dir_path", true, R"("/home/u/.local/share/com.brindlow.desktop")"},
      {"get_log_dir_path", false, "Failed to get log directory: no home folder is known"},
  };
  for (const auto& c : cases) {
    auto recorder = std::make_shared<Recorder>();
    ASSERT_TRUE(dispatcher.invoke_handler(make_call(c.name, command_kit::Json::object(), recorder))) << c.name;
    ASSERT_EQ(recorder->count(), 1u);
    EXPECT_EQ(recorder->answers[0].ok, c.ok) << c.name;
    // A success is compared by its JSON and a failure by its error text, as the case expects.
    EXPECT_EQ(c.ok ? recorder->answers[0].json_text : recorder->answers[0].error, c.text);
  }
}

// Makes the same call twice on one dispatcher, before and after the state is registered: first an
// error, then the stored record.
TEST(Registry, TheWarmUpStatusIsACopyOfTheStoredRecordOrAMissingStateError) {
  auto shell = std::make_shared<shell::fake::FakeShell>();
  AsyncRuntime runtime(AsyncRuntime::Options{1, 1});
  command_kit::CommandDispatcher dispatcher(shell::AppHandle(shell), &runtime, registered_commands(AppPaths{}));
  auto before = std::make_shared<Recorder>();
  ASSERT_TRUE(dispatcher.invoke_handler(make_call("get_startup_warmup_status", command_kit::Json::object(), before)));
  ASSERT_EQ(before->count(), 1u);
  EXPECT_FALSE(before->answers[0].ok);

  startup::StartupWarmupStatus stored;
  stored.phase = startup::StartupWarmupPhase::Ready;
  stored.reason = startup::StartupWarmupReason::Ready;
  // Sets three flags at once. model_ready, blocking_reason and updated_at_ms are left alone, so
  // the expected text shows their defaults: false, null and 0.
  stored.can_record = stored.microphone_checked = stored.microphone_ready = true;
  stored.message = "Dictation ready.";
  stored.detail = "d";
  // A second handle made from the same shell is enough to register the state for the dispatcher,
  // since the state belongs to the shell and not to one handle.
  shell::AppHandle(shell).manage(std::make_shared<startup::StartupWarmupState>(stored));
  auto after = std::make_shared<Recorder>();
  ASSERT_TRUE(dispatcher.invoke_handler(make_call("get_startup_warmup_status", command_kit::Json::object(), after)));
  ASSERT_EQ(after->count(), 1u);
  ASSERT_TRUE(after->answers[0].ok);
  // The record's own order, which the event carries too.
  const std::string expected =
      R"({"phase":"ready","reason":"ready","can_record":true,"microphone_checked":true,"microphone_ready":true,)"
      R"("model_ready":false,"blocking_reason":null,"message":"Dictation ready.","detail":"d","updated_at_ms":0})";
  EXPECT_EQ(after->answers[0].json_text, expected);
  // The record's own serialisation must match the command's answer character for character, so a
  // front end can read both with the same code.
  EXPECT_EQ(stored.to_json().dump(), expected);
}

// A reply can be used once: resolve() settles the call, and the later reject() returns false and
// adds no answer.
TEST(CommandReply, AnswersOnceAndADroppedReplyStillSettlesTheCall) {
  auto recorder = std::make_shared<Recorder>();
  {
    CommandCall call = make_call("x", command_kit::Json::object(), recorder);
    EXPECT_TRUE(call.reply.resolve("1"));
    EXPECT_FALSE(call.reply.reject("late"));
  }
  { CommandCall dropped = make_call("y", command_kit::Json::object(), recorder); }
  // One answer comes from resolve() and the other from the second call, destroyed without having
  // been answered. The destruction of the first call adds nothing, or there would be three.
  ASSERT_EQ(recorder->count(), 2u);
  EXPECT_TRUE(recorder->answers[0].ok);
  EXPECT_FALSE(recorder->answers[1].ok);
}


}  // namespace
}  // namespace brindlow::app

// Counts allocations on this thread so the name match can be shown to make none.
namespace {
// Counted per thread, so allocations made by runtime threads at the same moment do not disturb the
// measurement.
thread_local std::size_t ALLOCATIONS = 0;
}
// Replaces the global operator new for the whole test program, not only for the test below. It
// keeps the standard contract: a request for zero bytes still yields a pointer, which malloc(0)
// need not give, and failure throws std::bad_alloc.
void* operator new(std::size_t size) {
  ++ALLOCATIONS;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The memory comes from malloc, so it has to go back through free. The sized form below needs the
// same replacement, since the compiler may call either one.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace brindlow::app {
namespace {

// Looks up a name that exists, one of equal length that differs only in its last letter, and one
// of 200 characters, and checks that the allocation counter stays where it was.
TEST(DispatcherNameMatch, AllocatesNothing) {
  auto shell = std::make_shared<shell::fake::FakeShell>();
  AsyncRuntime runtime(AsyncRuntime::Options{1, 1});
  command_kit::CommandDispatcher dispatcher(shell::AppHandle(shell), &runtime, registered_commands(AppPaths{}));
  const std::string known = "get_available_typing_tools";
  const std::string unknown = "get_available_typing_toolz";
  const std::string very_long(200, 'x');
  // Read only after the strings exist, because building texts of this length allocates. Nothing
  // but the three lookups may stand between this line and the check of the counter.
  std::size_t before = ALLOCATIONS;
  const command_kit::CommandEntry* hit = dispatcher.find(known);
  const command_kit::CommandEntry* miss = dispatcher.find(unknown);
  const command_kit::CommandEntry* long_miss = dispatcher.find(very_long);
  EXPECT_EQ(ALLOCATIONS, before);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->name, known);
  EXPECT_EQ(miss, nullptr);
  EXPECT_EQ(long_miss, nullptr);
}

// The meeting AI commands and the meeting import wait on a language model,
// the speech model and a diariser download: their bodies run on the
// blocking pool, never on the short-task worker the stop of a dictation and
// every other command share.
TEST(BlockingPoolCommands, TheMeetingAiCommandsAndTheImportAnswerFromTheBlockingPool) {
  // Tells the pools apart by thread. The ids of the task worker and of the blocking thread are
  // noted first, then the thread that delivers each command's answer is compared with them.
  auto fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  // One thread in each pool is essential here: with a second blocking thread, an answer from the
  // right pool could still carry a different id.
  auto runtime = std::make_shared<AsyncRuntime>(AsyncRuntime::Options{1, 1});
  app.manage(runtime);
  const auto worker = runtime->run([] { return std::this_thread::get_id(); }).recv();
  const auto blocking = runtime->run_blocking([] { return std::this_thread::get_id(); }).recv();
  // Both results are optional and are dereferenced later, so the test stops here if either is
  // missing.
  ASSERT_TRUE(worker && blocking);
  std::vector<command_kit::CommandEntry> served = command_kit::entries_of(commands::meetings::declarations(), AppPaths{});
  for (auto& entry : command_kit::entries_of(commands::notes::declarations(), AppPaths{})) served.push_back(std::move(entry));
  command_kit::CommandDispatcher dispatcher(app, runtime.get(), std::move(served));
  const std::pair<const char*, command_kit::Json> calls[] = {
      {"transcribe_audio_to_meeting", command_kit::Json{{"path", "/nonexistent.wav"}}},
      {"generate_meeting_title", command_kit::Json{{"id", 1}}},
      {"summarize_meeting", command_kit::Json{{"id", 1}}},
      {"extract_meeting_actions", command_kit::Json{{"id", 1}}},
      {"generate_meeting_chapter_titles", command_kit::Json{{"id", 1}}},
      {"generate_note_title", command_kit::Json{{"id", 1}}},
      {"summarize_note", command_kit::Json{{"id", 1}}},
      {"extract_note_actions", command_kit::Json{{"id", 1}}},
  };
  for (const auto& [name, payload] : calls) {
    // Adds the command's name to any failure in this round, since all the commands share the same
    // checks.
    SCOPED_TRACE(name);
    std::promise<std::pair<std::thread::id, CommandAnswer>> answered;
    CommandCall call;
    call.name = name;
    call.payload = payload;
    call.window_label = "main";
    call.reply = shell::CommandReply([&answered](CommandAnswer answer) {
      // The thread id is taken inside the reply, so it names the thread that answers. A promise
      // can be set only once, so a second answer would throw here.
      answered.set_value({std::this_thread::get_id(), std::move(answer)});
    });
    ASSERT_TRUE(dispatcher.invoke_handler(std::move(call)));
    auto future = answered.get_future();
    // An ASSERT with a limit, because get() on an answer that does not come would block the whole
    // test run.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto [thread, answer] = future.get();
    // Without the managers registered the body answers at once, from
    // wherever it runs.
    EXPECT_FALSE(answer.ok);
    // On a mismatch the message tells whether the answer came from the task worker, which these
    // commands must leave free, or from some other thread.
    EXPECT_EQ(thread, *blocking) << (thread == *worker ? "answered on the short-task worker" : "another thread");
  }
  runtime->shutdown();
}


// An asynchronous command that keeps call order goes from the dispatcher
// straight to the ordered lane: a hop through the short-task pool first
// could let a later call reach the lane before an earlier one. Shown with
// that pool kept busy: the calls are still served, in the order made.
TEST(OrderedLaneCommands, AnAsynchronousOneSkipsTheTaskPoolAndKeepsCallOrder) {
  // Blocks the task pool, makes twenty calls, and expects all of them to be answered, in order,
  // while the pool is still blocked.
  auto fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  auto runtime = std::make_shared<AsyncRuntime>(AsyncRuntime::Options{1, 1});
  app.manage(runtime);
  std::promise<void> let_the_pool_go;
  auto pool_held = let_the_pool_go.get_future().share();
  // Occupies the pool's only worker until the promise is set. The future is a shared one, so the
  // task can hold its own copy of it.
  runtime->spawn([pool_held] { pool_held.wait(); });

  auto served = std::make_shared<std::vector<std::int64_t>>();  // only the lane's one thread writes it
  std::vector<command_kit::CommandEntry> entries;
  // in_call_order() wraps an ordinary asynchronous command and marks it for the ordered lane. The
  // body only appends its number, so the list shows the order in which the calls were served.
  entries.push_back(command_kit::in_call_order(command_kit::command(
      "set_thing", command_kit::CommandMode::Async, [served](std::int64_t n) { served->push_back(n); }, command_kit::arg<std::int64_t>("n"))));
  command_kit::CommandDispatcher dispatcher(app, runtime.get(), std::move(entries));
  constexpr int CALLS = 20;
  std::vector<std::future<CommandAnswer>> answers;
  for (int n = 0; n < CALLS; ++n) {
    // Held by a shared pointer because the reply outlives this round of the loop; the test keeps
    // only the future.
    auto answered = std::make_shared<std::promise<CommandAnswer>>();
    answers.push_back(answered->get_future());
    CommandCall call;
    call.name = "set_thing";
    call.payload = command_kit::Json{{"n", n}};
    call.reply = shell::CommandReply([answered](CommandAnswer a) { answered->set_value(std::move(a)); });
    ASSERT_TRUE(dispatcher.invoke_handler(std::move(call)));
  }
  bool all_answered = true;
  for (auto& answer : answers) {
    // Stops at the first answer that is not ready within ten seconds, so a blocked lane costs one
    // wait and not twenty, and get() is called only on a future that is ready.
    all_answered = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!all_answered) break;
    EXPECT_TRUE(answer.get().ok);
  }
  // The worker is released before the shutdown, so that the task holding it can finish. The loop
  // above notes a timeout in a flag instead of asserting, so a timeout does not skip this line.
  let_the_pool_go.set_value();
  runtime->shutdown();
  EXPECT_TRUE(all_answered) << "the calls waited for the task pool";
  std::vector<std::int64_t> in_order(CALLS);
  for (int n = 0; n < CALLS; ++n) in_order[n] = n;
  // The list is read only after the shutdown, when the lane no longer writes to it. It must hold 0
  // to 19 in sequence, so a lost, repeated or overtaken call fails here.
  EXPECT_EQ(*served, in_order);
}

}  // namespace
}  // namespace brindlow::app
