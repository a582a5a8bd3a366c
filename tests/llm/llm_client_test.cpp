/*
 * Drives the chat and model-list client against HTTP servers on the loopback interface, checking
 * both what was sent and how the answer became a text, an absent text or an error string. Tests
 * that talk to a server build a provider with stand_in_provider, usually queue a reply on an
 * LlmStandIn, send, and check the Result before reading it. Gemini calls take their host from the
 * shared endpoint settings and not from the provider, so tests that reach that service swap the
 * host through GeminiHostScope. The body builders, the excerpt redaction and the text cleaners are
 * also called directly, without a server. Many error checks use rfind(prefix, 0) == 0, which holds
 * when the message starts with the prefix.
 */
#include "llm/llm_client.h"

#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "llm/gemini_client.h"
#include "llm/request_body.h"
#include "support/llm_stand_in.h"

namespace brindlow::llm {
namespace {

using testing::LlmStandIn;
using testing::StandInCredential;

// The label is read from provider.id because the id parameter has already been moved from by then.
// Fields not set here keep their defaults.
settings::PostProcessProvider stand_in_provider(std::string id, std::string base_url) {
  settings::PostProcessProvider provider;
  provider.id = std::move(id);
  provider.label = provider.id;
  provider.base_url = std::move(base_url);
  return provider;
}

// Points the Gemini host at a stand-in for one test.
class GeminiHostScope {
 public:
  // Works on a copy of the current endpoints and changes one field, so the other addresses stay
  // valid while the scope lives. Declare the scope after the server it points at: locals are
  // destroyed in reverse order, so the setting is put back before that server goes away.
  explicit GeminiHostScope(const std::string& root) : saved_(llm_endpoints()) {
    LlmEndpoints endpoints = saved_;
    endpoints.gemini_api_base = root;
    set_llm_endpoints(endpoints);
  }
  // Runs on an early return from a failed ASSERT as well, so a failing test does not leave later
  // tests pointed at its server.
  ~GeminiHostScope() { set_llm_endpoints(saved_); }

 private:
  // Holds the full set of endpoints, so restoring also undoes changes made to the others during
  // the scope.
  LlmEndpoints saved_;
};

// Returns the plain json type, which sorts object members by name. The schema is therefore sent as
// additionalProperties, properties, required, type, whatever order the literal uses.
nlohmann::json structured_output_schema() {
  return nlohmann::json::parse(R"({"type":"object","properties":{"transcription":{"type":"string",
      "description":"The cleaned and processed transcription text"}},"required":["transcription"],
      "additionalProperties":false})");
}

// Takes ordered_json because that type keeps members in the order they were parsed, which is the
// order on the wire. The plain json type would sort them and hide a change of order.
std::vector<std::string> json_member_names(const nlohmann::ordered_json& object) {
  std::vector<std::string> names;
  for (auto it = object.begin(); it != object.end(); ++it) names.push_back(it.key());
  return names;
}

// Pairs the ollama provider with a qwen/ model so that members due to either one appear in a
// single body. The table further down sends the same model through another provider:
// reasoning_format stays, while keep_alive and stop are gone.
TEST(ChatRequestBody, MembersFollowTheProviderAndModelRules) {
  const auto body = nlohmann::ordered_json::parse(
      chat_completion_request_body("ollama", "qwen/qwen3-32b", "sys", "hello", structured_output_schema()).value());
  // Compares order as well as presence, so adding or moving a member in the builder fails here.
  EXPECT_EQ(json_member_names(body), (std::vector<std::string>{"model", "messages", "response_format", "keep_alive",
                                                          "max_tokens", "temperature", "reasoning_format", "stop"}));
  EXPECT_EQ(body["keep_alive"], 300);
  EXPECT_EQ(body["stop"], nlohmann::ordered_json::array({"<|im_end|>"}));
  // The wrapper keeps the builder's order (type, json_schema, name, strict, schema), while the
  // schema inside is sorted because it came in as plain json.
  EXPECT_EQ(body["response_format"].dump(),
            R"({"type":"json_schema","json_schema":{"name":"transcription_output","strict":true,"schema":)"
            R"({"additionalProperties":false,"properties":{"transcription":{"description":"The cleaned and )"
            R"(processed transcription text","type":"string"}},"required":["transcription"],"type":"object"}}})");

  // The whole wire text of a plain request: temperature written as 0.0.
  EXPECT_EQ(chat_completion_request_body("custom", "m", std::nullopt, "hi", std::nullopt).value(),
            R"({"model":"m","messages":[{"role":"user","content":"hi"}],"max_tokens":500,"temperature":0.0})");

  // Holds the expected presence of two optional members for a model name. The rows include near
  // misses: openai/gpt-oss gets no include_reasoning while openai/gpt-oss-20b does, and Qwen/qwen3
  // gets no reasoning_format while qwen/qwen3-32b does.
  struct Case {
    const char* model;
    bool include_reasoning;
    bool reasoning_format;
  };
  const Case cases[] = {
      {"openai/gpt-oss", false, false},
      {"openai/gpt-oss-20b", true, false},
      {"Qwen/qwen3", false, false},
      {"qwen/qwen3-32b", false, true},
  };
  for (const Case& c : cases) {
    const auto b =
        nlohmann::ordered_json::parse(chat_completion_request_body("brindlow-cloud", c.model, "s", "u", std::nullopt).value());
    EXPECT_EQ(b.contains("include_reasoning"), c.include_reasoning) << c.model;
    // Guarded because b is const, and operator[] on a const object requires the key to exist.
    if (c.include_reasoning) {
      EXPECT_EQ(b["include_reasoning"], false);
    }
    EXPECT_EQ(b.contains("reasoning_format"), c.reasoning_format) << c.model;
    EXPECT_FALSE(b.contains("keep_alive"));
    EXPECT_FALSE(b.contains("stop"));
  }
}

TEST(CreateClient, CredentialHeadersByProvider) {
  // The credential headers are listed in sending order as "name: value", and an empty list means
  // that none may be sent.
  struct Case {
    const char* provider;
    const char* key;
    std::vector<std::string> credential_headers;
  };
  // An empty key drops the credential header instead of sending an empty one. For the anthropic
  // provider the version header goes with it, so both appear or neither does.
  const Case cases[] = {
      {"anthropic", "", {}},
      {"anthropic", "k1", {"x-api-key: k1", "anthropic-version: 2023-06-01"}},
      {"custom", "", {}},
      {"custom", "k2", {"Authorization: Bearer k2"}},
      {"brindlow-cloud", "tok", {"Authorization: Bearer tok"}},
  };
  for (const Case& c : cases) {
    auto client = create_client(c.provider, c.key);
    ASSERT_TRUE(client.is_ok()) << client.error();
    std::vector<std::string> seen;
    for (const auto& h : client->default_headers) {
      // Skips the four headers that do not depend on the key. Any other header lands in seen, so a
      // newly added one fails the comparison until it is listed here or expected in the table.
      if (h.name == "Content-Type" || h.name == "Referer" || h.name == "User-Agent" || h.name == "X-Title") continue;
      seen.push_back(h.name + ": " + h.value);
    }
    EXPECT_EQ(seen, c.credential_headers) << c.provider << " " << c.key;
    EXPECT_EQ(client->timeout, std::chrono::milliseconds(30000));
  }
  // With no key there is no credential header to filter out, so the complete list can be compared,
  // order included. The site address is read from the endpoints so that the expectation follows
  // the configured value.
  auto client = create_client("custom", "");
  const std::string site = llm_endpoints().website_url;
  std::vector<std::string> identification;
  for (const auto& h : client->default_headers) identification.push_back(h.name + ": " + h.value);
  EXPECT_EQ(identification, (std::vector<std::string>{"Content-Type: application/json", "Referer: " + site,
                                                      "User-Agent: Brindlow/1.0 (+" + site + ")",
                                                      "X-Title: Brindlow"}));
}

// Covers a line feed, a carriage return and the delete character. A line break inside a value
// would end the header early and let the rest of the key pass as a header of its own, so the key
// is rejected while the client is still preparing the request.
TEST(ChatCompletion, KeysThatCannotBeHeadersFailBeforeAnyRequest) {
  LlmStandIn stand_in;
  for (const char* key : {"sk-\nInjected: yes", "sk-\r", "sk-\x7f"}) {
    auto bearer = send_chat_completion_with_schema(stand_in_provider("custom", stand_in.base_url()), key, "m", "s", "u",
                                                   std::nullopt);
    ASSERT_TRUE(bearer.is_err());
    EXPECT_EQ(bearer.error().rfind("Invalid authorization header value: ", 0), 0u) << bearer.error();
    auto anthropic = send_chat_completion_with_schema(stand_in_provider("anthropic", stand_in.base_url()), key, "m", "s",
                                                      "u", std::nullopt);
    ASSERT_TRUE(anthropic.is_err());
    EXPECT_EQ(anthropic.error().rfind("Invalid API key header value: ", 0), 0u) << anthropic.error();
    // No GeminiHostScope is needed, since the key is refused before the host is used. This calls
    // the Gemini client directly, so the message lacks the "Gemini API error: " prefix that
    // send_chat_completion_with_schema puts in front.
    auto gemini = gemini_client::generate_text(key, "gemini-stand-in", "s", "u");
    ASSERT_TRUE(gemini.is_err());
    EXPECT_EQ(gemini.error().rfind("Invalid API key: ", 0), 0u);
  }
  // Bytes from 128 up and tabs are allowed in a value.
  EXPECT_TRUE(create_client("custom", "k\t\xC3\xA9").is_ok());
  EXPECT_TRUE(stand_in.server().requests().empty());
}

TEST(ChatCompletion, StandInsAcceptTheRequestsOfEachCredentialStyle) {
  LlmStandIn bearer(StandInCredential::Bearer, "sk-b");
  LlmStandIn anthropic(StandInCredential::Anthropic, "sk-a");
  // Three trailing slashes go before the path is appended.
  auto plain = send_chat_completion_with_schema(stand_in_provider("custom", bearer.base_url() + "///"), "sk-b", "m",
                                                std::nullopt, "hello", std::nullopt);
  ASSERT_TRUE(plain.is_ok()) << plain.error();
  // Nothing was queued, so the server answers with the user text in capitals. Getting "HELLO" for
  // "hello" shows that the text came from the reply.
  EXPECT_EQ(plain->value_or("<none>"), "HELLO");
  ASSERT_EQ(bearer.chat_requests().size(), 1u);
  EXPECT_EQ(bearer.chat_requests()[0].raw.path, "/v1/chat/completions");
  // Without a system prompt the message is left out altogether, not sent with empty content.
  EXPECT_EQ(bearer.chat_requests()[0].body["messages"].size(), 1u);

  auto with_system = send_chat_completion_with_schema(stand_in_provider("anthropic", anthropic.base_url()), "sk-a",
                                                      "claude", std::string("be brief"), "hi", std::nullopt);
  ASSERT_TRUE(with_system.is_ok()) << with_system.error();
  // This provider differs in its headers but uses the same body shape, with the system prompt as
  // the first entry of messages.
  const auto sent = anthropic.chat_requests().at(0);
  EXPECT_FALSE(sent.raw.header("authorization"));
  EXPECT_EQ(sent.raw.header("anthropic-version"), "2023-06-01");
  EXPECT_EQ(sent.body["messages"][0]["role"], "system");
  EXPECT_EQ(sent.body["messages"][0]["content"], "be brief");

  // A wrong key is the service's 401, and the status is in the message.
  auto refused = send_chat_completion_with_schema(stand_in_provider("brindlow-cloud", bearer.base_url()), "expired", "m",
                                                  std::nullopt, "x", std::nullopt);
  ASSERT_TRUE(refused.is_err());
  EXPECT_EQ(refused.error().rfind("API request failed with status 401 Unauthorized: ", 0), 0u) << refused.error();
  EXPECT_NE(refused.error().find("Incorrect API key provided."), std::string::npos);
}

// Separates three outcomes: a text, success without a text, and an error. A well-formed reply with
// nothing usable in it is a success holding nullopt, while a reply that lacks the choices or
// message member, or is not JSON, is a parse error.
TEST(ChatCompletion, ReplyShapes) {
  LlmStandIn stand_in;
  const auto provider = stand_in_provider("custom", stand_in.base_url());
  struct Case {
    const char* name;
    // Queuing is deferred to a callable so that a reply is added just before the request that
    // consumes it. The lambdas capture stand_in by reference, so it must outlive the table.
    std::function<void()> queue;
    std::optional<std::string> text;  // expected on success
    const char* error_prefix;         // expected failure, or nullptr
  };
  // Two rows are easy to misread. A reply that stopped at the length limit yields no text even
  // though "Half a rewr" arrived, so a partial rewrite is not passed on. When the first choice has
  // null content the second is not tried, so "second" is not returned.
  const Case cases[] = {
      {"no choices", [&] { stand_in.queue_chat_raw(200, R"({"choices":[]})"); }, std::nullopt, nullptr},
      {"null content", [&] { stand_in.queue_chat_raw(200, R"({"choices":[{"message":{"content":null}}]})"); },
       std::nullopt, nullptr},
      {"choice without message", [&] { stand_in.queue_chat_raw(200, R"({"choices":[{"index":0}]})"); },
       std::nullopt, "Failed to parse API response: "},
      {"no choices member", [&] { stand_in.queue_chat_raw(200, R"({"data":[]})"); }, std::nullopt,
       "Failed to parse API response: "},
      {"not json", [&] { stand_in.queue_chat_raw(200, "<html>"); }, std::nullopt, "Failed to parse API response: "},
      {"reasoning cleaned", [&] { stand_in.queue_chat_content("  <think>x</think>  word  "); }, "word", nullptr},
      {"only reasoning", [&] { stand_in.queue_chat_content("<think>all</think>"); }, std::nullopt, nullptr},
      {"cut at the length limit", [&] { stand_in.queue_chat_content("Half a rewr", "length"); }, std::nullopt,
       nullptr},
      {"later choice ignored",
       [&] {
         stand_in.queue_chat_raw(200,
                                 R"({"choices":[{"message":{"content":null}},{"message":{"content":"second"}}]})");
       },
       std::nullopt, nullptr},
      {"server error", [&] { stand_in.queue_chat_raw(503, "overloaded"); }, std::nullopt,
       "API request failed with status 503 Service Unavailable: overloaded"},
  };
  // A row with an error prefix ignores its text field. Otherwise the optional itself is compared,
  // so nullopt and an empty string count as different results.
  for (const Case& c : cases) {
    c.queue();
    auto outcome = send_chat_completion_with_schema(provider, "sk-test", "m", "s", "u", std::nullopt);
    if (c.error_prefix) {
      ASSERT_TRUE(outcome.is_err()) << c.name;
      EXPECT_EQ(outcome.error().rfind(c.error_prefix, 0), 0u) << c.name << ": " << outcome.error();
    } else {
      ASSERT_TRUE(outcome.is_ok()) << c.name << ": " << outcome.error();
      EXPECT_EQ(*outcome, c.text) << c.name;
    }
  }
}

TEST(ChatCompletion, AnErrorBodyIsCutAndNeverRepeatsTheRequestOrTheKey) {
  LlmStandIn stand_in(StandInCredential::Bearer, "sk-secret-77");
  const auto provider = stand_in_provider("custom", stand_in.base_url());
  const std::string dictated = "The secret dictation about Zoltan's caf\xC3\xA9 plans";
  // The provider echoes the request, escaped as JSON writes it, and the key,
  // then pads its answer to 8 MB.
  std::string body = R"({"error":{"message":"content rejected: The secret dictation about Zoltan's caf\u00e9 plans",)"
                     R"("key":"sk-secret-77","type":"invalid_request_error"}})";
  body += std::string(8 * 1024 * 1024, ' ');
  stand_in.queue_chat_raw(400, body);
  auto outcome = send_chat_completion_with_schema(provider, "sk-secret-77", "m", "sys", dictated, std::nullopt);
  ASSERT_TRUE(outcome.is_err());
  const std::string& message = outcome.error();
  EXPECT_EQ(message.rfind("API request failed with status 400 Bad Request: ", 0), 0u) << message;
  // The body is more than 8 MB, so this bound holds only if the excerpt is cut and the padding is
  // not carried along.
  EXPECT_LT(message.size(), 1200u);
  // Looks for fragments as well as whole words: "caf" would survive if masking stopped at the
  // accented letter, and "77" would survive if just the front of the key were masked.
  for (const char* word : {"secret", "dictation", "Zoltan", "caf", "plans", "sk-secret-77", "77"}) {
    EXPECT_EQ(message.find(word), std::string::npos) << word << " in " << message;
  }
  // What the provider says of its own stays readable.
  EXPECT_NE(message.find("content rejected"), std::string::npos) << message;
  EXPECT_NE(message.find("invalid_request_error"), std::string::npos) << message;

  // The model list's error carries no key either.
  testing::LoopbackHttpServer listing;
  // Sends the received Authorization value back in the error text, so the key returns in the
  // position a real service might quote it.
  listing.handle("GET", "/v1/models", [](const testing::RecordedRequest& r) {
    return testing::ScriptedReply{401, "Incorrect API key provided: " + r.header("authorization").value_or("")};
  });
  auto refused = fetch_models(stand_in_provider("custom", listing.url("/v1")), "sk-wrong-7x");
  ASSERT_TRUE(refused.is_err());
  // The key alone is masked. The scheme word Bearer is not part of it and stays readable.
  EXPECT_EQ(refused.error(), "Model list request failed (401 Unauthorized): Incorrect API key provided: Bearer ***")
      << refused.error();
}

TEST(RequestBodies, TextsThatAreNotUtf8AreRefusedWithWhereTheyWere) {
  const std::string bad = "caf\xC3";  // a sequence cut short
  // The expected message is a path to the offending text, with array indexes counted from 0. With
  // the system prompt "s" as messages[0], the bad user text is reported at messages[1].
  struct Case {
    const char* name;
    std::function<Result<std::string>()> build;
    std::string message;
  } cases[] = {
      {"chat: user text", [&] { return chat_completion_request_body("custom", "m", "s", bad, std::nullopt); },
       "the request's `messages[1].content` is not valid UTF-8"},
      {"chat: model", [&] { return chat_completion_request_body("custom", bad, std::nullopt, "u", std::nullopt); },
       "the request's `model` is not valid UTF-8"},
      {"gemini: system prompt", [&] { return gemini_client::generate_content_request_body(bad, "u"); },
       "the request's `systemInstruction.parts[0].text` is not valid UTF-8"},
      {"member name", [&] { return json_request_body({{"ok", {{bad, 1}}}}); },
       "the request's `ok.<name>` is not valid UTF-8"},
      {"a body that is one bad text", [&] { return json_request_body(bad); }, "the request's body is not valid UTF-8"},
  };
  for (const auto& c : cases) {
    // Adds the row's name to any failure reported during this pass of the loop.
    SCOPED_TRACE(c.name);
    Result<std::string> body = c.build();
    ASSERT_TRUE(body.is_err());
    EXPECT_EQ(body.error(), c.message);
  }
  // Valid texts of every width pass unchanged.
  EXPECT_EQ(json_request_body({{"t", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"}}).value(),
            "{\"t\":\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"}");
}

TEST(ChatCompletion, ARequestWithATextThatIsNotUtf8IsNotSent) {
  LlmStandIn stand_in;
  // There is no system prompt, so the user text is messages[0] here. The sender puts "Invalid
  // request: " in front of the body builder's message and stops before connecting.
  const auto outcome = send_chat_completion_with_schema(stand_in_provider("custom", stand_in.base_url()), "sk-x",
                                                        "m", std::nullopt, "caf\xC3", std::nullopt);
  ASSERT_TRUE(outcome.is_err());
  EXPECT_EQ(outcome.error(), "Invalid request: the request's `messages[0].content` is not valid UTF-8");
  EXPECT_TRUE(stand_in.server().requests().empty());
}

TEST(RedactedExcerpt, MasksRequestWordsAndCutsLongBodies) {
  // The two lists behave differently. Texts in the first are masked word by word, so its key comes
  // out as `***-***`. The entry in the second is masked as a unit and gives one `***`, and its
  // long last part is masked alone too, in either case. Its short part "live" is not masked by
  // itself, while "sk" is, because it is also a word of the first list.
  const Redaction redaction{{"Hello there, Wörld 42", "sk-abc"}, {"sk-live-ABCDEFGHIJKLMNOP"}};
  // Matching ignores case and sees through JSON, percent and numeric HTML escapes, repeatedly if
  // needed: `%2520` becomes `%20` and then a space, so both words are found. The named entity
  // `&ouml;` stays as written and the pieces around it are masked. Malformed escapes such as `%zz`
  // and `&#;` are left alone. Runs of line breaks and tabs collapse to one space, and non-ASCII
  // words are masked even when the request did not contain them.
  const std::pair<std::string, std::string> cases[] = {
      {"plain failure", "plain failure"},
      {"echo: hello THERE!", "echo: *** ***!"},
      {R"({"m":"W\u00f6rld \"42\""})", R"({"m":"*** "***""})"},
      {"line\none\r\n\ttwo", "line one two"},
      {"key sk-abc rejected", "key ***-*** rejected"},
      {"non-ASCII \xE4\xBD\xA0\xE5\xA5\xBD run", "non-ASCII *** run"},
      {"bad surrogate \\ud800 kept", "bad surrogate *** kept"},
      {"key sk-live-ABCDEFGHIJKLMNOP bad", "key *** bad"},
      {"partial abcdefghijklmnop seen", "partial *** seen"},
      {"sk live words stay", "*** live words stay"},
      // Echoes of the request in other encodings glue words to escapes.
      {"q=hello%20there%2C%20W%C3%B6rld", "q=*** ***, ***"},
      {"q=hello%2520there", "q=*** ***"},
      {"<p>hello&nbsp;there&#44;&#x20;W&ouml;rld &amp;42</p>", "<p>*** ***, ***&ouml;*** &***</p>"},
      {"W&#246;rld&#x57;&#xF6;rld", "***"},
      {"100% sure, %zz and &#; stay", "100% sure, %zz and &#; stay"},
      {"key sk%2Dlive%2DABCDEFGHIJKLMNOP bad", "key *** bad"},
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(redacted_excerpt(body, redaction), expected) << body;
  // The ellipsis is added after the cut, so a shortened excerpt is three bytes longer than
  // ERROR_EXCERPT_MAX_BYTES.
  const std::string long_excerpt = redacted_excerpt(std::string(100'000, 'a') + " b", redaction);
  EXPECT_EQ(long_excerpt, std::string(ERROR_EXCERPT_MAX_BYTES, 'a') + "\xE2\x80\xA6");
}

TEST(ChatCompletion, AReplyFarBeyondTheAskedLengthIsRefused) {
  LlmStandIn stand_in;
  const auto provider = stand_in_provider("custom", stand_in.base_url());
  struct Case {
    std::size_t content_bytes;
    const char* error_prefix;  // nullptr: accepted
  };
  // The text limit is inclusive: exactly MAX_REPLY_TEXT_BYTES passes and one byte more fails. The
  // last row is 2,097,152 bytes, above the 262,144 byte body limit, so the transfer fails before
  // there is a text to measure and the message comes from the HTTP step.
  const Case cases[] = {
      {MAX_REPLY_TEXT_BYTES, nullptr},
      {MAX_REPLY_TEXT_BYTES + 1, "API response too long: "},
      {2 * 1024 * 1024, "HTTP request failed: response body exceeds the 262144 byte limit"},
  };
  for (const Case& c : cases) {
    stand_in.queue_chat_content(std::string(c.content_bytes, 'w'));
    auto outcome = send_chat_completion_with_schema(provider, "sk-test", "m", "s", "u", std::nullopt);
    if (!c.error_prefix) {
      ASSERT_TRUE(outcome.is_ok()) << outcome.error();
      EXPECT_EQ(outcome->value_or("").size(), c.content_bytes);
    } else {
      ASSERT_TRUE(outcome.is_err()) << c.content_bytes;
      EXPECT_EQ(outcome.error().rfind(c.error_prefix, 0), 0u) << outcome.error();
    }
  }

  // The Gemini path reports an overlong text with its own message, so it is tested separately. The
  // provider's base URL can be empty because the host comes from the scope.
  LlmStandIn gemini_stand_in(StandInCredential::Bearer, "g-key");
  GeminiHostScope host(gemini_stand_in.root_url());
  gemini_stand_in.queue_gemini_text(std::string(MAX_REPLY_TEXT_BYTES + 1, 'w'));
  auto gemini = send_chat_completion_with_schema(stand_in_provider("gemini", ""), "g-key", "gemini-stand-in",
                                                 std::nullopt, "x", std::nullopt);
  ASSERT_TRUE(gemini.is_err());
  EXPECT_EQ(gemini.error().rfind("Gemini API error: Gemini text generation response too long: ", 0), 0u)
      << gemini.error();
}

TEST(ChatCompletion, TransportFailureNamesTheStep) {
  int closed_port = 0;
  {
    // The server lives just for this block. Its port number is kept after it is destroyed, which
    // gives an address where nothing should be listening.
    LlmStandIn gone;
    closed_port = gone.server().port();
  }
  auto outcome = send_chat_completion_with_schema(
      stand_in_provider("custom", "http://127.0.0.1:" + std::to_string(closed_port) + "/v1"), "", "m", "s", "u",
      std::nullopt);
  ASSERT_TRUE(outcome.is_err());
  EXPECT_EQ(outcome.error().rfind("HTTP request failed: ", 0), 0u) << outcome.error();
  // An empty base URL leaves an address without a host. It is reported like a failed connection,
  // not as a separate configuration error.
  auto empty_url = send_chat_completion_with_schema(stand_in_provider("custom", ""), "", "m", "s", "u", std::nullopt);
  ASSERT_TRUE(empty_url.is_err());
  EXPECT_EQ(empty_url.error().rfind("HTTP request failed: ", 0), 0u) << empty_url.error();
}

TEST(StripReasoning, Cases) {
  // A closed block is removed and its neighbours are joined with no space added. An opening tag
  // with no end removes everything after it, as a reply cut off in mid-thought would need. A
  // closing tag with no opening stays, tags are matched in lower case only, and whitespace is
  // trimmed at the outer ends.
  const std::pair<const char*, const char*> cases[] = {
      {"  <think>plan</think>  word  ", "word"},
      {"one<think>a</think>two<think>b</think>three", "onetwothree"},
      {"word <think>unfinished thoughts", "word"},
      {"<think>only</think>", ""},
      {"\n<think>x</think>\nline\n", "line"},
      {"</think>kept<think>", "</think>kept"},
      {"<THINK>kept</THINK>", "<THINK>kept</THINK>"},
      {"ends<|im_end|>", "ends<|im_end|>"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(strip_reasoning_artifacts(in), out) << in;
}

TEST(Gemini, RequestShapeAndReplies) {
  LlmStandIn stand_in(StandInCredential::Bearer, "g-key");
  GeminiHostScope host(stand_in.root_url());
  // The .invalid domain is reserved and does not resolve, so the successful calls below prove that
  // this base URL is not used for Gemini.
  const auto gemini = stand_in_provider("gemini", "http://unused.invalid");

  stand_in.queue_gemini_text("  hello  ");
  // A schema is passed on purpose: the exact body comparison below shows that it is not sent on
  // this path.
  auto outcome = send_chat_completion_with_schema(gemini, "g-key", "gemini-stand-in", std::string("sys"), "user",
                                                  structured_output_schema());
  ASSERT_TRUE(outcome.is_ok()) << outcome.error();
  EXPECT_EQ(outcome->value_or("<none>"), "hello");
  const auto sent = stand_in.gemini_requests().at(0);
  EXPECT_EQ(sent.raw.path, "/v1beta/models/gemini-stand-in:generateContent");
  // The key travels in its own header, and the absence of Authorization is checked so that it is
  // not sent twice.
  EXPECT_EQ(sent.raw.header("x-goog-api-key"), "g-key");
  EXPECT_FALSE(sent.raw.header("authorization"));
  EXPECT_EQ(sent.body.dump(),
            R"({"contents":[{"parts":[{"text":"user"}]}],"systemInstruction":{"parts":[{"text":"sys"}]}})");

  // No system prompt: no instruction, which the service would refuse empty.
  auto bare = send_chat_completion_with_schema(gemini, "g-key", "gemini-stand-in", std::nullopt, "x", std::nullopt);
  ASSERT_TRUE(bare.is_ok()) << bare.error();
  EXPECT_FALSE(stand_in.gemini_requests().at(1).body.contains("systemInstruction"));
  EXPECT_TRUE(stand_in.refusals().empty());

  // A finish reason of MAX_TOKENS gives success without a text, the same treatment as "length" on
  // the chat path.
  stand_in.queue_gemini_text("Half", "MAX_TOKENS");
  auto cut = send_chat_completion_with_schema(gemini, "g-key", "gemini-stand-in", std::nullopt, "x", std::nullopt);
  ASSERT_TRUE(cut.is_ok());
  EXPECT_FALSE(cut->has_value());

  // Just the first part is read and then trimmed, so " a " and "b" give "a" and not "a b".
  stand_in.queue_gemini_raw(200, R"({"candidates":[{"content":{"parts":[{"text":" a "},{"text":"b"}]}}]})");
  auto first_part = send_chat_completion_with_schema(gemini, "g-key", "gemini-stand-in", std::nullopt, "x",
                                                     std::nullopt);
  EXPECT_EQ(first_part->value_or("<none>"), "a");

  // Differs from the chat path: an empty choices list there is success without a text, while an
  // empty candidates list here is an error.
  stand_in.queue_gemini_raw(200, R"({"candidates":[]})");
  auto missing = send_chat_completion_with_schema(gemini, "g-key", "gemini-stand-in", std::nullopt, "x",
                                                  std::nullopt);
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error(),
            "Gemini API error: Gemini text generation response missing text content (empty candidates or parts)");

  // A wrong key is answered with 400 here, not 401. The message carries two prefixes, one from the
  // sender and one from the Gemini client.
  auto wrong_key = send_chat_completion_with_schema(gemini, "bad", "gemini-stand-in", std::nullopt, "x",
                                                    std::nullopt);
  ASSERT_TRUE(wrong_key.is_err());
  EXPECT_EQ(wrong_key.error().rfind("Gemini API error: Gemini API error (400 Bad Request): ", 0), 0u)
      << wrong_key.error();
}

TEST(FetchModels, ListShapes) {
  LlmStandIn stand_in;
  const auto provider = stand_in_provider("custom", stand_in.base_url() + "///");
  // In a data array the string id wins, and name is used when id is missing or not a string, so
  // `{"id":5,"name":"c"}` gives "c". A bare string inside data is skipped, but in a top-level
  // array the strings are the names, with order and duplicates kept. Other valid JSON gives an
  // empty list, not an error.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {R"({"data":[{"id":"a"},{"name":"b"},{"id":5,"name":"c"},"d",{"x":1}]})", {"a", "b", "c"}},
      {R"(["x",1,"y","x"])", {"x", "y", "x"}},
      {R"({"object":"list"})", {}},
      {R"("text")", {}},
  };
  for (const auto& [body, expected] : cases) {
    stand_in.set_models_body(body);
    auto models = fetch_models(provider, "sk-test");
    ASSERT_TRUE(models.is_ok()) << models.error();
    EXPECT_EQ(*models, expected) << body;
  }
  // Shows that the trailing slashes were removed, since the four requests arrived at the exact
  // path. The count is taken before the later calls add to it.
  EXPECT_EQ(stand_in.server().request_count("/v1/models"), 4u);

  stand_in.set_models_body("secret words");
  auto broken = fetch_models(provider, "sk-test");
  ASSERT_TRUE(broken.is_err());
  // The parse error gives a position and no part of the body, so the reply's words do not reach
  // the message.
  EXPECT_EQ(broken.error(), "Failed to parse response: error decoding response body: invalid JSON at byte 1");

  auto refused = fetch_models(provider, "wrong");
  ASSERT_TRUE(refused.is_err());
  EXPECT_EQ(refused.error().rfind("Model list request failed (401 Unauthorized): ", 0), 0u) << refused.error();
}

TEST(FetchModels, ARedirectIsNotFollowedWithTheKey) {
  LlmStandIn service;
  testing::LoopbackHttpServer elsewhere;
  // Answers with a valid empty list, so a client that followed the redirect would succeed and fail
  // the is_err check below.
  elsewhere.respond_status("/v1/models", 200, "[]");
  service.server().redirect("/moved/models", elsewhere.url("/v1/models"));
  auto listed = fetch_models(stand_in_provider("custom", service.server().url("/moved")), "sk-test");
  ASSERT_TRUE(listed.is_err());
  EXPECT_EQ(listed.error().rfind("Model list request failed (302 Found): ", 0), 0u) << listed.error();
  // The error alone would not show that the second server was left uncontacted; its empty request
  // log does, and so the key did not reach it.
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST(FetchModels, GeminiListKeepsOnlyGeminiNames) {
  LlmStandIn stand_in(StandInCredential::Bearer, "g-key");
  GeminiHostScope host(stand_in.root_url());
  // The leading "models/" is stripped, and a name without it is accepted as it stands. The
  // embedding model is dropped for not being a gemini name, and the entry with no name member is
  // skipped without failing the list.
  stand_in.set_gemini_models_body(
      R"({"models":[{"name":"models/gemini-2.0-flash"},{"name":"models/text-embedding-004"},)"
      R"({"name":"gemini-exp"},{"displayName":"no name"}]})");
  auto models = fetch_models(stand_in_provider("gemini", "http://unused.invalid"), "g-key");
  ASSERT_TRUE(models.is_ok()) << models.error();
  EXPECT_EQ(*models, (std::vector<std::string>{"gemini-2.0-flash", "gemini-exp"}));
  auto refused = fetch_models(stand_in_provider("gemini", ""), "bad");
  ASSERT_TRUE(refused.is_err());
  EXPECT_EQ(refused.error().rfind("Gemini model list request failed (400 Bad Request): ", 0), 0u);
}

// A key can be part of a query string, so the URL is cut at the first `?` or `#` before it is
// logged. A URL with neither comes back unchanged.
TEST(LoggableUrl, DropsQueryAndFragment) {
  EXPECT_EQ(loggable_url("https://h/v1/models?key=secret"), "https://h/v1/models");
  EXPECT_EQ(loggable_url("https://h/v1#frag"), "https://h/v1");
  EXPECT_EQ(loggable_url("https://h/v1"), "https://h/v1");
}

}  // namespace
}  // namespace brindlow::llm
