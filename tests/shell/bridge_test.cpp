// The page bridge's wire format: what a page's JavaScript can send reads
// back repaired, and every call that carries an id gets exactly one answer.
#include "shell/bridge.h"

#include <gtest/gtest.h>

#include <atomic>

#include "shell/fake/fake_shell.h"
#include "support/log_capture.h"

namespace brindlow::shell {
namespace {

using fake::FakeShell;

TEST(PageMessages, LoneSurrogatesAndBadBytesReadAsReplacementCharacters) {
  struct Case {
    std::string text;
    std::string expected;  // the string value read back
  };
  const std::string fffd = "\xef\xbf\xbd";
  const std::vector<Case> cases{
      {R"("a\ud800")", "a" + fffd},                     // a high half at the end
      {R"("\udc00b")", fffd + "b"},                     // a low half alone
      {R"("\ud800\u0041")", fffd + "A"},                // a high half before a letter
      {R"("\ud83d\ud83d\ude00")", fffd + "\xf0\x9f\x98\x80"},  // a lone half, then a pair
      {R"("\uD83D\uDE00")", "\xf0\x9f\x98\x80"},        // a pair stays one character
      {R"("\\ud800")", "\\ud800"},                      // an escaped backslash, no escape
      {R"("q\"\ud800")", "q\"" + fffd},                 // after an escaped quote, still inside
      {"\"caf\xc3\"", "caf" + fffd},                   // a cut UTF-8 sequence
      {"\"\xed\xa0\x80\"", fffd + fffd + fffd},        // a surrogate in UTF-8 form
  };
  for (const auto& c : cases) {
    auto read = parse_page_message(c.text);
    ASSERT_TRUE(read) << c.text << ": " << read.error();
    EXPECT_EQ(read->envelope.get<std::string>(), c.expected) << c.text;
  }
  auto keys = parse_page_message(R"({"args":{"\ud800":1,"b":"\udfff"},"\udc00":2})");
  ASSERT_TRUE(keys) << keys.error();
  ASSERT_TRUE(keys->args);
  EXPECT_EQ(keys->args->dump(), "{\"b\":\"" + fffd + "\",\"" + fffd + "\":1}");
  EXPECT_EQ(keys->envelope.dump(), "{\"" + fffd + "\":2}");

  // The reason names the place and the fault, never the text read there.
  struct Broken {
    std::string text;
    std::string reason;
  };
  const std::vector<Broken> broken{
      {R"({"kind":)",
       "parse error at line 1, column 9: syntax error while parsing value - unexpected end of input; expected '[', "
       "'{', or a literal"},
      {R"({"kind":"invoke","name":"note","args":{"text":"dear diary)",
       "parse error at line 1, column 58: syntax error while parsing value - invalid string: missing closing "
       "quote"},
      {R"({"text":"it's"x})",
       "parse error at line 1, column 15: syntax error while parsing object - invalid literal; expected '}'"},
      {"[\"secret\x01\"]",
       "parse error at line 1, column 9: syntax error while parsing value - invalid string: control character "
       "U+0001 (SOH) must be escaped to \\u0001"},
  };
  for (const auto& c : broken) {
    auto read = parse_page_message(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error(), c.reason) << c.text;
  }
}

// Objects of any size read with the same rules: the envelope keeps its
// members' order, a repeated name keeps its first place and takes the last
// value, and the arguments read into the commands' form. Many members once
// cost time in the square of their number.
TEST(PageMessages, ObjectsOfManyMembersKeepTheirOrderAndTheLastOfRepeatedNames) {
  for (const int members : {3, 40, 50000}) {
    std::string members_text;
    for (int i = members - 1; i >= 0; --i) members_text += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    // The first member again, and a middle one, with other values.
    members_text += "\"m" + std::to_string(members - 1) + "\":-1,\"m" + std::to_string(members / 2) + "\":-2";
    const std::string text = "{\"kind\":\"emit\"," + members_text + ",\"args\":{" + members_text + "}}";
    auto read = parse_page_message(text);
    ASSERT_TRUE(read) << members << ": " << read.error();
    const Json& envelope = read->envelope;
    ASSERT_EQ(envelope.size(), static_cast<std::size_t>(members) + 1) << members;
    auto at = envelope.begin();
    EXPECT_EQ(at.key(), "kind");
    for (int i = members - 1; i >= 0; --i) {
      ++at;
      ASSERT_EQ(at.key(), "m" + std::to_string(i)) << members;
      const int expected = i == members - 1 ? -1 : i == members / 2 ? -2 : i;
      ASSERT_EQ(at.value(), expected) << members << " m" << i;
    }
    ASSERT_TRUE(read->args);
    ASSERT_EQ(read->args->size(), static_cast<std::size_t>(members)) << members;
    EXPECT_EQ(read->args->at("m0"), 0);
    EXPECT_EQ(read->args->at("m" + std::to_string(members - 1)), -1);
    EXPECT_EQ(read->args->at("m" + std::to_string(members / 2)), -2);
  }
}

// Serves "echo" (the argument "text" back, or an error without one) and
// "bytes" (the length of a raw payload).
class Bridge : public ::testing::Test {
 protected:
  Bridge() {
    shell_->set_command_handler([this](CommandCall&& call) {
      if (call.name != "echo" && call.name != "bytes") return false;
      ++served_;
      CommandCall owned = std::move(call);
      if (owned.name == "bytes") {
        const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&owned.payload);
        owned.reply.resolve(bytes ? std::to_string(bytes->size()) : "-1");
        return true;
      }
      const auto& payload = std::get<nlohmann::json>(owned.payload);
      if (!payload.contains("text")) {
        owned.reply.reject("no text in " + payload.dump());
      } else {
        owned.reply.resolve(payload["text"].dump());
      }
      return true;
    });
  }

  std::shared_ptr<FakeShell> shell_ = std::make_shared<FakeShell>();
  std::atomic<int> served_{0};
};

TEST_F(Bridge, EveryCallWithAnIdIsAnsweredOnceWithTheReasonWhenItCannotBeDecoded) {
  struct Case {
    std::string message;
    bool ok;
    std::string answer;  // json_text or error
  };
  const std::vector<Case> cases{
      // Half an emoji, as JSON.stringify writes it, is served repaired.
      {R"({"kind":"invoke","id":1,"name":"echo","args":{"text":"ok \ud83d"}})", true, "\"ok \xef\xbf\xbd\""},
      {R"({"kind":"invoke","id":2,"name":"echo","args":{"text":"\ud83d\ude00"}})", true, "\"\xf0\x9f\x98\x80\""},
      {R"({"kind":"invoke","id":3,"name":"echo"})", false, "no text in {}"},
      {R"({"kind":"invoke","id":4,"name":"bytes","bytes":[0,255,7]})", true, "3"},
      {R"({"kind":"invoke","id":5,"name":"bytes","bytes":[1,256]})", false,
       "invalid command call: \"bytes\" holds 256, not a byte value"},
      {R"({"kind":"invoke","id":6,"name":"bytes","bytes":"AAE="})", false,
       "invalid command call: \"bytes\" is not an array"},
      // Arguments as text of their own come from a page of another build:
      // refused, not run with no arguments.
      {R"({"kind":"invoke","id":7,"name":"echo","payload":"{\"text\":\"x\"}"})", false,
       "invalid command call: the arguments go inline as \"args\", not as \"payload\""},
      // Only the message's own "args" are the arguments; nested ones are
      // values like any other, and the last of repeated names wins.
      {R"({"kind":"invoke","id":8,"name":"echo","args":{"text":{"args":[1,{"args":2}]}}})", true,
       R"({"args":[1,{"args":2}]})"},
      {R"({"kind":"invoke","id":9,"name":"echo","meta":{"args":{"text":"no"}}})", false, "no text in {}"},
      {R"({"kind":"invoke","id":10,"name":"echo","args":{"text":"first"},"args":{"text":"last","text":"end"}})",
       true, "\"end\""},
      {R"({"kind":"invoke","id":11,"name":"bytes","name":"echo","args":{"text":3}})", true, "3"},
      {R"({"kind":"invoke","id":12,"name":"echo","args":"text"})", false, "no text in \"text\""},
      {R"({"kind":"invoke","id":13,"name":7})", false, "invalid command call: \"name\" is not a string"},
      {R"({"kind":"invoke","id":14,"name":"no_such\ud800","args":{}})", false,
       "Command no_such\xef\xbf\xbd not found"},
  };
  for (const auto& c : cases) {
    auto answer = shell_->post_bridge_message(c.message);
    ASSERT_TRUE(answer) << c.message;
    EXPECT_EQ(answer->ok, c.ok) << c.message;
    EXPECT_EQ(answer->ok ? answer->json_text : answer->error, c.answer) << c.message;
  }
  EXPECT_EQ(served_, 9);

  // No id, or no message at all: nothing an answer could reach.
  EXPECT_FALSE(shell_->post_bridge_message(R"({"kind":"invoke","name":"echo","args":{}})"));
  EXPECT_FALSE(shell_->post_bridge_message(R"({"kind":"invoke","id":1,"name":"echo")"));
  EXPECT_EQ(served_, 9);
}

TEST_F(Bridge, AMessageBeyondTheBoundIsRefusedUnreadAndOneAtTheBoundIsServed) {
  const std::string head = R"({"kind":"invoke","id":1,"name":"echo","args":{"text":")";
  const std::string tail = R"("}})";
  const auto message_of = [&](std::size_t bytes) {
    return head + std::string(bytes - head.size() - tail.size(), 'a') + tail;
  };

  const std::string at_bound = message_of(MAX_PAGE_MESSAGE_BYTES);
  ASSERT_EQ(at_bound.size(), MAX_PAGE_MESSAGE_BYTES);
  auto served = shell_->post_bridge_message(at_bound);
  ASSERT_TRUE(served);
  EXPECT_TRUE(served->ok) << served->error;
  EXPECT_EQ(served->json_text.size(), MAX_PAGE_MESSAGE_BYTES - head.size() - tail.size() + 2);
  EXPECT_EQ(served_, 1);

  // One byte more is refused before anything is decoded, with the bound in
  // the reason; nobody is served.
  const std::string beyond = message_of(MAX_PAGE_MESSAGE_BYTES + 1);
  auto read = parse_page_message(beyond);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "the message is 16777217 bytes, more than the 16 MiB (16777216 bytes) a page message may "
                          "hold");
  EXPECT_FALSE(shell_->post_bridge_message(beyond));
  EXPECT_EQ(served_, 1);

  // Bad bytes inside the arguments are repaired once, with the message.
  auto repaired = shell_->post_bridge_message("{\"kind\":\"invoke\",\"id\":2,\"name\":\"echo\",\"args\":{\"text\":\"caf\xc3\"}}");
  ASSERT_TRUE(repaired);
  EXPECT_EQ(repaired->ok ? repaired->json_text : repaired->error, "\"caf\xef\xbf\xbd\"");
}

TEST_F(Bridge, EmittedMessagesReachTheListenersRepaired) {
  std::vector<std::string> heard;
  shell_->listen("note-draft", [&](const FrontendEvent& event) { heard.push_back(event.payload["text"].get<std::string>()); });
  EXPECT_FALSE(shell_->post_bridge_message(R"({"kind":"emit","event":"note-draft","payload":{"text":"x\udc00"}})"));
  EXPECT_EQ(heard, std::vector<std::string>{"x\xef\xbf\xbd"});
}

std::string nested(std::size_t levels, const std::string& inner = "1") {
  return std::string(levels, '[') + inner + std::string(levels, ']');
}

// Whatever copies a value recurses once per level: a page that nests a
// hundred thousand must find every kind of message refused, the core alive.
TEST_F(Bridge, AMessageNestedBeyondTheBoundIsRefusedWhateverItsKind) {
  const std::string too_deep = "invalid command call: " + too_deep_page_message_text();
  int heard = 0;
  shell_->listen("deep", [&](const FrontendEvent&) { ++heard; });
  const std::string deep = nested(100'000);
  struct Case {
    std::string message;
    bool answered;  // an invoke with its id is answered, and refused
  };
  const std::vector<Case> cases{
      {R"({"kind":"invoke","id":1,"name":"echo","args":{"text":)" + deep + "}}", true},
      {R"({"kind":"invoke","id":2,"name":"bytes","bytes":)" + deep + "}", true},
      {R"({"kind":"invoke","id":3,"name":"echo","meta":)" + deep + R"(,"args":{"text":1}})", true},
      {R"({"kind":"invoke","id":4,"name":)" + deep + "}", true},
      {R"({"kind":"emit","event":"deep","payload":)" + deep + "}", false},
      {R"({"kind":"emit","event":"deep","payload":{"a":)" + nested(50'000, R"({"b":[]})") + "}}", false},
      {R"({"kind":"other","x":)" + deep + "}", false},
      {deep, false},
  };
  testing::LogCapture logs;
  for (const auto& c : cases) {
    auto read = parse_page_message(c.message);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->refusal, too_deep_page_message_text());
    auto answer = shell_->post_bridge_message(c.message);
    ASSERT_EQ(answer.has_value(), c.answered) << c.message.substr(0, 60);
    if (answer) {
      EXPECT_FALSE(answer->ok);
      EXPECT_EQ(answer->error, too_deep);
    }
  }
  EXPECT_EQ(served_, 0);
  EXPECT_EQ(heard, 0);
  EXPECT_TRUE(logs.contains("[command] echo failed: the call could not be decoded"));

  // At the bound: the message, its arguments and 126 levels inside them.
  auto at_bound = shell_->post_bridge_message(R"({"kind":"invoke","id":5,"name":"echo","args":{"text":)" +
                                              nested(126) + "}}");
  ASSERT_TRUE(at_bound);
  EXPECT_TRUE(at_bound->ok) << at_bound->error;
  EXPECT_EQ(at_bound->json_text, nested(126));
  auto one_more = shell_->post_bridge_message(R"({"kind":"invoke","id":6,"name":"echo","args":{"text":)" +
                                              nested(127) + "}}");
  ASSERT_TRUE(one_more);
  EXPECT_EQ(one_more->error, too_deep);
  EXPECT_FALSE(shell_->post_bridge_message(R"({"kind":"emit","event":"deep","payload":)" + nested(127) + "}"));
  EXPECT_EQ(heard, 1);
}

// The page shows the person the whole failure; the log, which goes into the
// support package, names the command and the kind of failure only.
TEST_F(Bridge, AFailedCallIsLoggedWithoutThePersonsWords) {
  const std::string word = "Tante Hildegarde";
  shell_->set_command_handler([&](CommandCall&& call) {
    if (call.name != "add_word" && call.name != "get_note" && call.name != "drop") return false;
    CommandCall owned = std::move(call);
    if (owned.name == "add_word") owned.reply.reject("'" + word + "' est d\u00e9j\u00e0 dans le dictionnaire");
    if (owned.name == "get_note") owned.reply.reject("NOTE_NOT_FOUND");
    return true;  // "drop" goes unanswered
  });
  testing::LogCapture logs;
  const auto call = [&](const std::string& name, const std::string& args) {
    return shell_->post_bridge_message(R"({"kind":"invoke","id":1,"name":")" + name + R"(","args":)" + args + "}");
  };
  auto refused = call("add_word", R"({"word":"Tante Hildegarde"})");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->error, "'" + word + "' est d\u00e9j\u00e0 dans le dictionnaire");
  ASSERT_TRUE(call("get_note", "{}"));
  ASSERT_TRUE(call("drop", "{}"));
  ASSERT_TRUE(call("nothing_here", "{}"));
  const std::vector<std::string> expected{
      "[command] add_word failed: an error of " + std::to_string(word.size() + 32) + " characters",
      "[command] get_note failed: NOTE_NOT_FOUND",
      "[command] drop failed: the command ended without an answer",
      "[command] nothing_here failed: no such command",
  };
  for (const auto& line : expected) EXPECT_TRUE(logs.contains(line)) << line;
  for (const auto& message : logs.messages()) EXPECT_EQ(message.find("Hildegarde"), std::string::npos) << message;
}

TEST(SettleCall, CarriesTheIdTheOutcomeAndTheAnswerAsJsonText) {
  CommandAnswer answer;
  CommandReply([&answer](CommandAnswer a) { answer = std::move(a); }).reject("bad \xff \"path\"\n");
  EXPECT_EQ(settle_call_text(12, answer), "[12,false,\"bad \xef\xbf\xbd \\\"path\\\"\\n\"]");
  CommandReply([&answer](CommandAnswer a) { answer = std::move(a); }).resolve(R"({"b":1,"a":"\u00e9"})");
  EXPECT_EQ(settle_call_text(13, answer), R"([13,true,{"b":1,"a":"\u00e9"}])");
}

}  // namespace
}  // namespace brindlow::shell
